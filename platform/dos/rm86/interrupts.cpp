// The program's own interrupt handlers of the real-mode back end: INT 24h
// and INT 23h are reached through the interrupt pieces after the DOS call
// that met them; the video BIOS, the keyboard BIOS and DOS pass on to the
// real vectors while the program set none of its own.
#include "platform/interrupts.h"

#include "platform/dos/rm86/rm86.h"

namespace {

InterruptHandler g_vectors[256];

void real_call(uint8_t number, Regs& regs) {
  cc86_regs r = {regs.ax, regs.bx, regs.cx, regs.dx, regs.si, regs.di, regs.es, 0, regs.bp};
  if (regs.buffer) r.dx = unsigned(uintptr_t(regs.buffer));  // DS:DX, our own data
  switch (number) {
    case 0x10: rm86_int10(&r); break;
    case 0x16: rm86_int16(&r); break;
    case 0x21: rm86::dos_call(r); break;
    default: return;
  }
  regs.ax = uint16_t(r.ax), regs.bx = uint16_t(r.bx), regs.cx = uint16_t(r.cx), regs.dx = uint16_t(r.dx);
  regs.si = uint16_t(r.si), regs.di = uint16_t(r.di), regs.bp = uint16_t(r.bp), regs.es = uint16_t(r.es);
  regs.flags = uint16_t(r.flags);
}

void real_video(Regs& regs) { real_call(0x10, regs); }
void real_keyboard(Regs& regs) { real_call(0x16, regs); }
void real_dos(Regs& regs) { real_call(0x21, regs); }

}  // namespace

InterruptHandler get_vector(uint8_t number) {
  if (g_vectors[number]) return g_vectors[number];
  switch (number) {
    case 0x10: return real_video;
    case 0x16: return real_keyboard;
    case 0x21: return real_dos;
    default: return nullptr;
  }
}

void set_vector(uint8_t number, InterruptHandler handler) { g_vectors[number] = handler; }

void call_interrupt(uint8_t number, Regs& regs) {
  InterruptHandler handler = get_vector(number);
  if (handler && number != 0x24)
    handler(regs);
  else
    real_call(number, regs);
}
