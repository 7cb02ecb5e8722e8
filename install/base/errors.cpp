// The three ways out of install after a failure or the user's quit. Each
// puts the screen back as DOS expects it: blinking on, cleared through the
// command interpreter, the start-up cursor shape.
#include "install/base/errors.h"

#include <stdio.h>

#include "install/base/state.h"
#include "platform/child_console.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/interrupts.h"
#include "platform/process.h"

namespace {

// The dialogs sit above the exits; they hand their error box down.
ErrorBox g_errorBox = nullptr;

// A child's console hooks would swallow the cls and the messages.
void unhook_child_console() {
  if (!g_state.childConsoleActive) return;
  console_unhook();
  g_state.childConsoleActive = 0;
}

void restore_screen() {
  console_set_blink(true);
  dos_run_command("cls");
  console_set_cursor_shape(uint16_t(g_state.savedCursorShape));
}

}  // namespace

void script_error() {
  // The head with its number and one whole script line.
  char message[40 + SCRIPT_LINE_SIZE];
  int n = snprintf(message, sizeof message, "Script error, line %d:\n", g_state.scriptLineNumber);
  if (n < 0) n = 0;
  copy_text(message + n, sizeof message - size_t(n), g_state.scriptCurrentLine.c_str());
  fatal_exit(message);
}

void set_error_box(ErrorBox show) { g_errorBox = show; }

void fatal_exit(const char* message) {
  unhook_child_console();
  if (g_state.scriptLoaded && g_errorBox) g_errorBox(message, true);
  restore_screen();
  if (!g_state.scriptLoaded) {
    // The screen has just been cleared: the message stands at its top.
    write_stdout("\n");
    write_stdout(message);
    write_stdout("\n");
  }
  end_process(1);
}

void quit_program() {
  unhook_child_console();
  restore_screen();
  end_process(1);
}

void table_out_of_memory() { fatal_exit("\n\nOUT OF MEMORY!\n\n"); }

void take_ctrl_break() {
  set_vector(0x23, [](Regs&) { quit_program(); });
}

void out_of_memory_exit() {
  write_stdout("\n\nOUT OF MEMORY!\n\n");
  end_process(1);
}
