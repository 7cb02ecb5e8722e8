// BIOS services of the real-mode back end: keyboard, clock, memory
// figures, speaker and restart.
#include "platform/bios.h"

#include "platform/bios_data.h"
#include "platform/dos/rm86/rm86.h"
#include "platform/hw.h"

namespace {

int pendingScan = -1;
constexpr uint32_t kTicksPerDay = 0x1800B0;

// The XMS driver's entry (INT 2Fh 4310h), 0:0 when there is none.
bool xms_entry(uint16_t* segment, uint16_t* offset) {
  if (!xms_present()) return false;
  cc86_regs r = {};
  r.ax = 0x4310;
  rm86_int2f(&r);
  *segment = uint16_t(r.es);
  *offset = uint16_t(r.bx);
  return *segment || *offset;
}

}  // namespace

int bios_read_key() {
  if (pendingScan >= 0) {
    int scan = pendingScan;
    pendingScan = -1;
    return scan;
  }
  cc86_regs r = {};
  r.ax = 0x0000;
  rm86_int16(&r);
  rm86_deliver_break();
  uint8_t ascii = uint8_t(r.ax), scan = uint8_t(r.ax >> 8);
  if (ascii == 0 || (ascii == 0xE0 && scan != 0)) pendingScan = scan;
  return ascii;
}

bool bios_key_waiting() {
  if (pendingScan >= 0) return true;
  cc86_regs r = {};
  r.ax = 0x0100;
  rm86_int16(&r);
  return !(r.flags & 0x40);  // ZF: nothing there
}

uint32_t bios_ticks() {
  cc86_regs r = {};
  r.ax = 0x0000;
  rm86_int1a(&r);
  return uint32_t(r.cx) << 16 | r.dx;
}

long bios_time_seconds() { return long(uint64_t(bios_ticks()) * 65536u / 1193180u); }

void bios_wait_ticks(uint32_t ticks) {
  uint32_t start = bios_ticks();
  for (;;) {
    uint32_t now = bios_ticks();
    uint32_t elapsed = now >= start ? now - start : now + kTicksPerDay - start;
    if (elapsed >= ticks) return;
    rm86::give_time_back();
  }
}

uint16_t bios_conventional_kb() {
  cc86_regs r = {};
  rm86_int12(&r);
  return uint16_t(r.ax);
}

uint16_t bios_extended_kb() {
  cc86_regs r = {};
  r.ax = 0x8800;
  if (rm86_int15(&r)) return 0;  // an XT has none
  return uint16_t(r.ax);
}

bool xms_present() {
  cc86_regs r = {};
  r.ax = 0x4300;
  rm86_int2f(&r);
  return uint8_t(r.ax) == 0x80;
}

// All free extended memory, not only the largest block.
uint16_t xms_free_kb() {
  uint16_t segment, offset;
  if (!xms_entry(&segment, &offset)) return 0;
  cc86_regs r = {};
  r.ax = 0x0800;
  rm86_far_call(segment, offset, &r);
  return uint16_t(r.dx);
}

// Only where a driver holds the vector.
uint16_t ems_unallocated_pages() {
  if (!rm86::peek16(0, 0x67 * 4) && !rm86::peek16(0, 0x67 * 4 + 2)) return 0;
  cc86_regs r = {};
  r.ax = 0x4200;
  rm86_int67(&r);
  if (uint8_t(r.ax >> 8) != 0) return 0;
  return uint16_t(r.bx);
}

// About 1 kHz for a tick or two through timer channel 2.
void bios_beep() {
  constexpr uint16_t kDivisor = 1193;
  port_out(0x43, 0xB6);
  port_out(0x42, uint8_t(kDivisor));
  port_out(0x42, uint8_t(kDivisor >> 8));
  uint8_t gate = port_in(0x61);
  port_out(0x61, uint8_t(gate | 3));
  bios_wait_ticks(2);
  port_out(0x61, gate);
}

// A warm start through the BIOS restart entry.
[[noreturn]] void bios_reboot() {
  rm86::poke16(BDA_SEGMENT, BDA_RESET_FLAG, 0x1234);
  cc86_regs r = {};
  rm86_far_call(0xFFFF, 0x0000, &r);
  for (;;) {
  }
}
