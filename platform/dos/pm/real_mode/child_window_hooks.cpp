// The real-mode side of a child window on DOS: the window's rules of
// platform/child_window.h over the video BIOS in place before the hook.
// Compiled with g++ -m16 and linked at offset 0 of its block; entered
// from child_window_entry.S with DS = ES = SS = CS and FS = the caller's DS.
#include <stdint.h>

#include "platform/child_window.h"
#include "platform/dos/pm/child_window.h"

// The caller's registers as the entry saved them (32 bits each, the 16-bit
// half first), and the flags it gets back.
struct CallRegs {
  uint16_t ax, axHigh, bx, bxHigh, cx, cxHigh, dx, dxHigh;
  uint16_t flags;
};

extern "C" {
extern ChildWindowBlock child_window_block;
CallRegs child_window_regs;
int child_window_dispatch(int dos);
}

namespace {

// Straight to the saved vector: a child that hooked INT 10h after us does
// not see the window's own calls. Some BIOSes do not keep BP.
void video(uint32_t ax, uint32_t bx, uint32_t cx, uint32_t dx) {
  asm volatile("pushl %%ebp\n\tpushfw\n\tlcallw *%4\n\tpopl %%ebp"
               : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx)
               : "m"(child_window_block.saved10)
               : "esi", "edi", "cc", "memory");
}

struct RealBios {
  void set_cursor(uint8_t column, uint8_t row) { video(0x0200, 0, 0, uint32_t(row << 8 | column)); }
  void write(uint8_t character, uint8_t attribute) { video(0x0900u | character, attribute, 1, 0); }
  void scroll_up(const ChildWindow& w) {
    video(0x0601, uint32_t(w.attribute << 8), uint32_t(w.windowTop << 8 | w.windowLeft),
          uint32_t(w.windowBottom << 8 | w.windowRight));
  }
  // DS:DX + offset of the caller, within its segment.
  bool fetch(uint16_t offset, uint8_t& byte) {
    uint32_t at = uint16_t(child_window_regs.dx + offset);
    asm volatile("movb %%fs:(%1), %0" : "=q"(byte) : "r"(at) : "memory");
    return true;
  }
};

}  // namespace

// 1 when the window took the call (child_window_regs hold what goes
// back), 0 when it goes on to the vector before.
int child_window_dispatch(int dos) {
  RealBios bios;
  ChildWindow& w = child_window_block.window;
  return dos ? child_window_dos(w, bios, child_window_regs) : child_window_video(w, bios, child_window_regs);
}
