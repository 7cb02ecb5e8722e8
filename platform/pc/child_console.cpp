// The console window for child programs on the emulated PC: C++ handlers in
// its vector table that hand each call to the window's rules. The window's
// own BIOS calls go through the vector table too; `busy` sends them on to
// the BIOS.
#include "platform/child_console.h"

#include "platform/child_window.h"
#include "platform/interrupts.h"

namespace {

struct ChildConsole {
  InterruptHandler savedVideoVector;
  InterruptHandler savedDosVector;
  ChildWindow window;
  bool hooked;
};

const ChildConsole kStartConsole = {nullptr, nullptr, kChildWindowStart, false};
ChildConsole g_console = kStartConsole;

void pass_video(Regs& r) {
  if (g_console.savedVideoVector) g_console.savedVideoVector(r);
}

void pass_dos(Regs& r) {
  if (g_console.savedDosVector) g_console.savedDosVector(r);
}

void video_call(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
  Regs r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  call_interrupt(0x10, r);
}

// The services the window's rules ask for; buffer is what DS:DX points at.
struct PcBios {
  const uint8_t* buffer;
  void set_cursor(uint8_t column, uint8_t row) { video_call(0x0200, 0, 0, uint16_t(row << 8 | column)); }
  void write(uint8_t character, uint8_t attribute) { video_call(uint16_t(0x0900 | character), attribute, 1, 0); }
  void scroll_up(const ChildWindow& w) {
    video_call(0x0601, uint16_t(w.attribute << 8), uint16_t(w.windowTop << 8 | w.windowLeft),
               uint16_t(w.windowBottom << 8 | w.windowRight));
  }
  bool fetch(uint16_t offset, uint8_t& byte) {
    if (!buffer) return false;
    byte = buffer[offset];
    return true;
  }
};

void video_hook(Regs& r) {
  PcBios bios{nullptr};
  if (!child_window_video(g_console.window, bios, r)) pass_video(r);
}

void dos_hook(Regs& r) {
  PcBios bios{static_cast<const uint8_t*>(r.buffer)};
  if (!child_window_dos(g_console.window, bios, r)) pass_dos(r);
}

}  // namespace

void console_hook(uint8_t attribute, uint8_t left, uint8_t top, uint8_t right, uint8_t bottom) {
  ChildConsole& c = g_console;
  child_window_open(c.window, attribute, left, top, right, bottom);
  // Hooking twice would save our own hooks and lose the real handlers.
  if (!c.hooked || get_vector(0x21) != dos_hook || get_vector(0x10) != video_hook) {
    c.savedDosVector = get_vector(0x21);
    c.savedVideoVector = get_vector(0x10);
    set_vector(0x21, dos_hook);
    set_vector(0x10, video_hook);
    c.hooked = true;
  }
  // Through the video hook, as a child's request would go.
  video_call(0x0200, 0, 0, uint16_t(c.window.windowTop << 8 | c.window.windowLeft));
}

void console_unhook() {
  ChildConsole& c = g_console;
  if (!c.hooked) return;
  set_vector(0x21, c.savedDosVector);
  set_vector(0x10, c.savedVideoVector);
  c.hooked = false;
  c.window.busy = 0;
}

void console_set_cursor_mode(int on) { g_console.window.cursorMode = on != 0; }

uint16_t console_cursor() { return child_window_cursor(g_console.window); }

void reset_child_console() {
  console_unhook();
  g_console = kStartConsole;
}
