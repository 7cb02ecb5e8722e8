// Giving the processor back while the program only waits, so that a
// multitasking host (a DOS box under a windowing system) runs the others.
#include "platform/dos/rm86/rm86.h"

namespace {
enum Idle { IDLE_UNKNOWN, IDLE_RELEASE_SLICE, IDLE_BIOS_WAIT, IDLE_NONE };
Idle idle = IDLE_UNKNOWN;
}  // namespace

namespace rm86 {

// The caller keeps its own clock: the wait lasts as long as before.
void give_time_back() {
  if (idle == IDLE_UNKNOWN || idle == IDLE_RELEASE_SLICE) {
    cc86_regs r = {};
    r.ax = 0x1680;
    rm86_int2f(&r);
    // A host that releases the slice answers AL = 0; plain DOS leaves 80h.
    if (idle == IDLE_RELEASE_SLICE || (r.ax & 0xFF) == 0) {
      idle = IDLE_RELEASE_SLICE;
      return;
    }
  }
  if (idle == IDLE_UNKNOWN || idle == IDLE_BIOS_WAIT) {
    cc86_regs r = {};
    r.ax = 0x8600;
    r.cx = 0;
    r.dx = 1000;  // microseconds
    if (!rm86_int15(&r)) {
      idle = IDLE_BIOS_WAIT;
      return;
    }
  }
  idle = IDLE_NONE;
}

int dos_call(cc86_regs& r) {
  int carry = __cc86_int21(&r);
  rm86_deliver_critical_errors();
  rm86_deliver_break();
  return carry ? int(r.ax & 0xFFFF) : 0;
}

int dos_call_ds(cc86_regs& r, uint16_t ds) {
  int carry = rm86_int21_ds(&r, ds);
  rm86_deliver_critical_errors();
  rm86_deliver_break();
  return carry ? int(r.ax & 0xFFFF) : 0;
}

}  // namespace rm86
