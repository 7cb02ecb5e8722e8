// The console window for child programs in a real-mode program: the
// window's rules of platform/child_window.h, run by the INT 10h and INT 21h
// hooks of interrupts.s while a child runs. The program stays in memory
// under its child, so the hooks and the record are simply ours.
#include <dos86.h>

#include "platform/child_console.h"
#include "platform/child_window.h"
#include "platform/dos/rm86/interrupts.h"

extern "C" {
// The caller's registers as the hook's entry keeps them; what the rules
// change of them goes back.
struct HookRegs {
  uint16_t ax, bx, cx, dx, flags, ds;
};
extern HookRegs rm86_hook_regs;
void rm86_hooks_set();
void rm86_hooks_clear();
void rm86_hook_video(unsigned ax, unsigned bx, unsigned cx, unsigned dx);
int rm86_hook_dispatch(int dos);
int rm86_int10(cc86_regs* r);
}

namespace {

ChildWindow g_window = kChildWindowStart;
bool hooked = false;

struct RealBios {
  void set_cursor(uint8_t column, uint8_t row) { rm86_hook_video(0x0200, 0, 0, unsigned(row << 8 | column)); }
  void write(uint8_t character, uint8_t attribute) { rm86_hook_video(0x0900u | character, attribute, 1, 0); }
  void scroll_up(const ChildWindow& w) {
    rm86_hook_video(0x0601, unsigned(w.attribute << 8), unsigned(w.windowTop << 8 | w.windowLeft),
                    unsigned(w.windowBottom << 8 | w.windowRight));
  }
  // DS:DX + offset of the caller, within its segment.
  bool fetch(uint16_t offset, uint8_t& byte) {
    byte = far_peek(rm86_hook_regs.ds, uint16_t(rm86_hook_regs.dx + offset));
    return true;
  }
};

}  // namespace

// 1 when the window took the call (rm86_hook_regs hold what goes back), 0
// when it goes on to the vector before.
int rm86_hook_dispatch(int dos) {
  RealBios bios;
  return dos ? child_window_dos(g_window, bios, rm86_hook_regs) : child_window_video(g_window, bios, rm86_hook_regs);
}

void rm86_child_window_busy(bool busy) {
  if (hooked) g_window.busy = busy ? 1 : 0;
}

void console_hook(uint8_t attribute, uint8_t left, uint8_t top, uint8_t right, uint8_t bottom) {
  child_window_open(g_window, attribute, left, top, right, bottom);
  rm86_hooks_set();
  hooked = true;
  // Through the video hook, as a child's request would go.
  cc86_regs r = {0x0200, 0, 0, unsigned(g_window.windowTop << 8 | g_window.windowLeft), 0, 0, 0, 0, 0};
  rm86_int10(&r);
}

void console_unhook() {
  if (!hooked) return;
  rm86_hooks_clear();
  hooked = false;
  g_window.busy = 0;
}

void console_set_cursor_mode(int on) { g_window.cursorMode = on != 0; }

uint16_t console_cursor() { return child_window_cursor(g_window); }

void reset_child_console() {
  console_unhook();
  g_window = kChildWindowStart;
}
