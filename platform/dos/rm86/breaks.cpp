// Ctrl-Break and critical errors of a real-mode program: the handlers of
// interrupts.s count them; here the program's own handlers hear of them
// after the DOS call, outside DOS, where they may do as they like (draw a
// box, end the program).
#include <dos86.h>

#include "platform/dos/rm86/interrupts.h"
#include "platform/hw.h"
#include "platform/interrupts.h"
#include "platform/process.h"

extern "C" {
void rm86_breaks_set();
void rm86_breaks_clear();
void rm86_hooks_clear();
extern volatile uint16_t rm86_break_count, rm86_crit_count, rm86_crit_ax, rm86_crit_di;
}

namespace {

uint16_t seenBreaks = 0, seenCriticalErrors = 0;
bool inBreakHandler = false;

// The program's handlers; only a few vectors are ever set.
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
    rm86::dos_call(r);
    regs.ax = uint16_t(r.ax), regs.bx = uint16_t(r.bx), regs.cx = uint16_t(r.cx), regs.dx = uint16_t(r.dx);
    regs.si = uint16_t(r.si), regs.di = uint16_t(r.di), regs.es = uint16_t(r.es), regs.flags = uint16_t(r.flags);
  }
}

namespace rm86 {

void interrupts_start() {
  rm86_breaks_set();
  drop_recorded();
}

void interrupts_end() {
  rm86_hooks_clear();
  rm86_breaks_clear();
}

int dos_call(cc86_regs& r) {
  int carry = __cc86_int21(&r);
  after_dos_call();
  return carry ? int(r.ax) : 0;
}

void after_dos_call() {
  if (rm86_crit_count != seenCriticalErrors) {
    seenCriticalErrors = rm86_crit_count;
    if (InterruptHandler handler = get_vector(0x24)) {
      Regs regs;
      regs.ax = rm86_crit_ax;
      regs.di = rm86_crit_di;
      handler(regs);
    }
  }
  if (rm86_break_count == seenBreaks || inBreakHandler) return;
  seenBreaks = rm86_break_count;
  InterruptHandler handler = get_vector(0x23);
  if (!handler) end_process(1);
  inBreakHandler = true;
  Regs regs;
  handler(regs);
  inBreakHandler = false;
}

void drop_recorded() {
  seenCriticalErrors = rm86_crit_count;
  seenBreaks = rm86_break_count;
}

}  // namespace rm86
