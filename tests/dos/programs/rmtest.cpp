// RMTEST.EXE: the interrupt side of the real-mode back end on a real DOS
// machine, any PC from the 8086 on. It prints the processor type that
// MINCPUTYPE is checked against, meets a critical error and two Ctrl-Breaks as
// DOS and the BIOS raise them, and starts itself as a child (RMTEST.EXE
// CHILD) through the command interpreter inside a child window, with a
// far buffer let go for the child and one kept at the top. The child
// writes its memory to CHILD.TXT, prints through each way the window
// catches, and meets Ctrl-Breaks, which must end it alone. Last the
// window's rows of the screen. RMTEST.EXE VECTORS prints the vectors it
// takes over; RMTEST.EXE ABORT takes them and ends without giving them
// back, as when DOS aborts it.
#include <dos86.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "install/base/processor.h"
#include "platform/child_console.h"
#include "platform/dos.h"
#include "platform/dos/entry.h"
#include "platform/dos/rm86/interrupts.h"
#include "platform/interrupts.h"
#include "platform/process.h"

extern "C" {
void rmtest_int23();
void rmtest_int1b();
unsigned rmtest_int24(unsigned ax, unsigned di);
int rm86_int10(cc86_regs* r);
}

namespace {

void print(const char* format, unsigned a = 0, unsigned b = 0) {
  char line[100];
  snprintf(line, sizeof line, format, a, b);
  write_stdout(line);
}

void version_call() {
  cc86_regs r = {0x3000, 0, 0, 0, 0, 0, 0, 0, 0};
  __cc86_int21(&r);
  rm86_deliver_critical_errors();
  rm86_deliver_break();
}

void yes_no(const char* what, bool yes) {
  write_stdout(what);
  write_stdout(yes ? ": yes\n" : ": no\n");
}

unsigned breaksHandled = 0;
unsigned scratch = 0;

uint32_t vector(int n) {
  return uint32_t(far_peek(0, unsigned(n * 4)) | far_peek(0, unsigned(n * 4 + 1)) << 8) |
         uint32_t(far_peek(0, unsigned(n * 4 + 2)) | far_peek(0, unsigned(n * 4 + 3)) << 8) << 16;
}

// Straight into the text screen, past every hook.
void put_cells(unsigned row, unsigned column, const char* text) {
  for (unsigned i = 0; text[i]; ++i) far_poke(0xB800, (row * 80 + column + i) * 2, uint8_t(text[i]));
}

int child() {
  // What a program started now could have: our block and the largest free one.
  unsigned own = far_peek(__cc86_psp - 1, 3) | unsigned(far_peek(__cc86_psp - 1, 4)) << 8;
  cc86_regs r = {0x4800, 0xFFFF, 0, 0, 0, 0, 0, 0, 0};
  __cc86_int21(&r);
  char text[40];
  int n = snprintf(text, sizeof text, "memory: %u KB\r\n", (own + r.bx) / 64);
  int fd = open("CHILD.TXT", O_WRONLY | O_CREAT | O_TRUNC);
  write(fd, text, unsigned(n));

  static const char one[] = "one\r\n$";
  r = {0x0900, 0, 0, unsigned(uintptr_t(one)), 0, 0, 0, 0, 0};
  __cc86_int21(&r);
  write(1, "two\r\n", 5);
  for (const char* p = "three\r\n"; *p; ++p) {
    r = {0x0200, 0, 0, unsigned(uint8_t(*p)), 0, 0, 0, 0, 0};
    __cc86_int21(&r);
  }
  for (const char* p = "four"; *p; ++p) {
    r = {0x0E00u | uint8_t(*p), 0, 0, 0, 0, 0, 0, 0, 0};
    rm86_int10(&r);
  }
  // The window takes cursor placing as line breaks (to column 0) or
  // leaves it out; past its last row it scrolls, not the screen.
  static const unsigned kPlaces[] = {0x1507, 0x1500};
  for (unsigned dx : kPlaces) {
    r = {0x0200, 0, 0, dx, 0, 0, 0, 0, 0};
    rm86_int10(&r);
  }
  static const char last[] = "ABC\tD\r\nsix";
  write(2, last, sizeof last - 1);
  // The keyboard BIOS's Ctrl-Break goes to DOS's handler, not the
  // parent's count; DOS's own Ctrl-Break ends us.
  rmtest_int1b();
  rmtest_int23();
  write(fd, "not ended\r\n", 11);
  close(fd);
  return 7;
}

int parent() {
  rm86_interrupts_start();

  print("processor: %u\n", unsigned(processor_type()));

  set_vector(0x24, [](Regs& regs) { print("critical error: ax %04X di %04X\n", regs.ax, regs.di); });
  // A write to A:, write-protected; then a read of C:, not ready.
  unsigned answer = rmtest_int24(0x3900, 0x0000);
  version_call();
  version_call();
  print("answer: %u\n", answer);
  answer = rmtest_int24(0x1A02, 0x0002);
  version_call();
  print("answer: %u\n", answer);

  set_vector(0x23, [](Regs&) { print("break handled: %u\n", ++breaksHandled); });
  rmtest_int23();
  version_call();
  rmtest_int1b();
  version_call();
  version_call();

  unsigned kept = rm86_far_alloc_high(0x800);  // 32 KB
  scratch = far_alloc(0x4000);                 // 256 KB, only while no child runs
  yes_no("kept above scratch", kept > scratch && scratch);
  rm86_set_exec_hooks([] { far_free(scratch), scratch = 0; }, [] { scratch = far_alloc(0x4000); });

  uint32_t before10 = vector(0x10), before21 = vector(0x21);
  // Rows 16 to 22 cleared, as the installer draws its window there.
  cc86_regs clear = {0x0600, 0x0700, 16 << 8, 22 << 8 | 79, 0, 0, 0, 0, 0};
  rm86_int10(&clear);
  put_cells(16, 5, "above");
  put_cells(22, 5, "below");
  console_set_cursor_mode(1);
  console_hook(0x1E, 5, 17, 74, 21);
  int status = dos_run_command("RMTEST.EXE CHILD");
  console_unhook();
  console_set_cursor_mode(0);
  print("child status: %u\n", unsigned(status));
  // A console status check, where DOS raises a Ctrl-Break it still holds.
  cc86_regs check = {0x0B00, 0, 0, 0, 0, 0, 0, 0, 0};
  __cc86_int21(&check);
  version_call();
  print("breaks handled after the child: %u\n", breaksHandled);
  yes_no("scratch back", scratch != 0);
  yes_no("vectors back", vector(0x10) == before10 && vector(0x21) == before21);

  for (unsigned row = 16; row <= 22; ++row) {
    char text[81];
    for (unsigned column = 0; column < 80; ++column) text[column] = char(far_peek(0xB800, (row * 80 + column) * 2));
    text[80] = 0;
    print("row %u: ", row);
    write_stdout(text);
    write_stdout("\n");
  }
  rm86_interrupts_end();
  return 0;
}

}  // namespace

int dos_program_main(int argc, char** argv) {
  if (argc > 1 && strcmp(argv[1], "CHILD") == 0) return child();
  if (argc > 1 && strcmp(argv[1], "VECTORS") == 0) {
    static const int kTaken[] = {0x10, 0x1B, 0x21, 0x22, 0x23, 0x24};
    for (int n : kTaken) {
      uint32_t v = vector(n);
      print("%02X: %04X:", unsigned(n), unsigned(v >> 16));
      print("%04X\n", unsigned(v & 0xFFFF));
    }
    return 0;
  }
  if (argc > 1 && strcmp(argv[1], "ABORT") == 0) {
    // Ended as DOS ends a program on an abort: no way out of ours runs.
    rm86_interrupts_start();
    console_hook(0x07, 0, 0, 79, 24);
    _exit(2);
  }
  return parent();
}
