// Ctrl-Break and critical errors of a real-mode program: the handlers of
// interrupts.s count them; here the program's own handlers hear of them
// after the DOS call, outside DOS, where they may do as they like (draw a
// box, end the program).
#include <stdint.h>

#include "platform/dos/rm86/interrupts.h"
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
}  // namespace

void rm86_interrupts_start() {
  rm86_breaks_set();
  seenBreaks = rm86_break_count;
  rm86_drop_critical_errors();
}

void rm86_interrupts_end() {
  rm86_hooks_clear();
  rm86_breaks_clear();
}

void rm86_deliver_critical_errors() {
  if (rm86_crit_count == seenCriticalErrors) return;
  seenCriticalErrors = rm86_crit_count;
  if (InterruptHandler handler = get_vector(0x24)) {
    Regs regs;
    regs.ax = rm86_crit_ax;
    regs.di = rm86_crit_di;
    handler(regs);
  }
}

void rm86_drop_critical_errors() { seenCriticalErrors = rm86_crit_count; }

void rm86_deliver_break() {
  if (rm86_break_count == seenBreaks || inBreakHandler) return;
  seenBreaks = rm86_break_count;
  InterruptHandler handler = get_vector(0x23);
  if (!handler) end_process(1);
  inBreakHandler = true;
  Regs regs;
  handler(regs);
  inBreakHandler = false;
}
