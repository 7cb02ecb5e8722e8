// The program's own interrupt handlers (INT 23h and 24h, which
// breaks.cpp runs after the DOS call), not the machine's vector table:
// only a few are ever set.
#include <dos86.h>

#include "platform/dos/rm86/interrupts.h"
#include "platform/hw.h"
#include "platform/interrupts.h"

namespace {

struct Vector {
  uint8_t number;
  InterruptHandler handler;
};
constexpr int kVectors = 8;
Vector g_vectors[kVectors];

}  // namespace

InterruptHandler get_vector(uint8_t number) {
  for (const Vector& v : g_vectors)
    if (v.handler && v.number == number) return v.handler;
  return nullptr;
}

void set_vector(uint8_t number, InterruptHandler handler) {
  Vector* free = nullptr;
  for (Vector& v : g_vectors) {
    if (v.handler && v.number == number) {
      v.handler = handler;
      return;
    }
    if (!v.handler && !free) free = &v;
  }
  if (free && handler) *free = {number, handler};
}

// The program's handler, or the machine's own service for the video BIOS
// and DOS (registers only: no buffer crosses here).
void call_interrupt(uint8_t number, Regs& regs) {
  if (InterruptHandler handler = get_vector(number)) {
    handler(regs);
    return;
  }
  if (number == 0x10) {
    video_bios(regs);
  } else if (number == 0x21) {
    cc86_regs r = {regs.ax, regs.bx, regs.cx, regs.dx, regs.si, regs.di, regs.es, 0, regs.bp};
    __cc86_int21(&r);
    rm86_deliver_critical_errors();
    rm86_deliver_break();
    regs.ax = uint16_t(r.ax), regs.bx = uint16_t(r.bx), regs.cx = uint16_t(r.cx), regs.dx = uint16_t(r.dx);
    regs.si = uint16_t(r.si), regs.di = uint16_t(r.di), regs.es = uint16_t(r.es), regs.flags = uint16_t(r.flags);
  }
}
