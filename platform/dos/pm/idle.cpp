#include "platform/dos/pm/idle.h"

#include "platform/dos/pm/real.h"

namespace dosx {

namespace {

enum Idle { IDLE_UNKNOWN, IDLE_RELEASE_SLICE, IDLE_BIOS_WAIT, IDLE_NONE };
Idle idle = IDLE_UNKNOWN;

constexpr uint32_t kCarry = 1;

}  // namespace

void give_time_back() {
  if (idle == IDLE_UNKNOWN || idle == IDLE_RELEASE_SLICE) {
    DxRegs r{};
    r.eax = 0x1680;
    real_int(0x2F, r);
    // A host that releases the slice answers AL = 0; plain DOS leaves 80h.
    if (idle == IDLE_RELEASE_SLICE || (r.eax & 0xFF) == 0) {
      idle = IDLE_RELEASE_SLICE;
      return;
    }
  }
  if (idle == IDLE_UNKNOWN || idle == IDLE_BIOS_WAIT) {
    DxRegs r{};
    r.eax = 0x8600;
    r.ecx = 0;
    r.edx = 1000;  // microseconds
    real_int(0x15, r);
    if (!(r.flags & kCarry)) {
      idle = IDLE_BIOS_WAIT;
      return;
    }
  }
  idle = IDLE_NONE;
}

}  // namespace dosx
