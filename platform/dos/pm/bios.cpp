// BIOS and processor services of the 32-bit image.
#include "platform/bios.h"

#include <string.h>

#include "platform/bios_data.h"
#include "platform/dos/pm/idle.h"
#include "platform/dos/pm/real.h"
#include "platform/hw.h"

namespace {

int pendingScan = -1;
constexpr uint32_t kTicksPerDay = 0x1800B0;

}  // namespace

int bios_read_key() {
  if (pendingScan >= 0) {
    int scan = pendingScan;
    pendingScan = -1;
    return scan;
  }
  DxRegs r{};
  r.eax = 0x0000;
  dosx::real_int(0x16, r);
  dosx::deliver_break();
  uint8_t ascii = uint8_t(r.eax), scan = uint8_t(r.eax >> 8);
  if (ascii == 0 || (ascii == 0xE0 && scan != 0)) pendingScan = scan;
  return ascii;
}

bool bios_key_waiting() {
  if (pendingScan >= 0) return true;
  DxRegs r{};
  r.eax = 0x0100;
  dosx::real_int(0x16, r);
  return !(r.flags & 0x40);  // ZF: nothing there
}

uint32_t bios_ticks() {
  DxRegs r{};
  r.eax = 0x0000;
  dosx::real_int(0x1A, r);
  return (r.ecx & 0xFFFF) << 16 | (r.edx & 0xFFFF);
}

long bios_time_seconds() { return long(uint64_t(bios_ticks()) * 65536u / 1193180u); }

void bios_wait_ticks(uint32_t ticks) {
  uint32_t start = bios_ticks();
  for (;;) {
    uint32_t now = bios_ticks();
    uint32_t elapsed = now >= start ? now - start : now + kTicksPerDay - start;
    if (elapsed >= ticks) return;
    dosx::give_time_back();
  }
}

uint16_t bios_conventional_kb() {
  DxRegs r{};
  dosx::real_int(0x12, r);
  return uint16_t(r.eax);
}

// The memory figures are the machine's before the extender took its part:
// the extender recorded them at the start.
uint16_t bios_extended_kb() { return __dx_header.biosKB; }

bool xms_present() {
  DxRegs r{};
  r.eax = 0x4300;
  dosx::real_int(0x2F, r);
  return uint8_t(r.eax) == 0x80;
}

// All free extended memory, not only the largest block.
uint16_t xms_free_kb() { return xms_present() ? uint16_t(__dx_header.xmsKB) : 0; }

uint16_t ems_unallocated_pages() { return __dx_header.emsPages; }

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

// A warm start through the BIOS restart entry, from real mode.
[[noreturn]] void bios_reboot() {
  *static_cast<uint16_t*>(dx_real_ptr(BDA_SEGMENT, BDA_RESET_FLAG)) = 0x1234;
  uint8_t* code = dosx::xfer(dosx::kThunk);
  const uint8_t jump[] = {0xEA, 0x00, 0x00, 0xFF, 0xFF};  // jmp far FFFF:0000
  memcpy(code, jump, sizeof jump);
  uint32_t* ivt = static_cast<uint32_t*>(dx_real_ptr(0, 0));
  ivt[0x66] = uint32_t(__dx_header.xferSeg) << 16 | dosx::kThunk;
  DxRegs r{};
  dx_int(0x66, &r);
  for (;;) {
  }
}

// In protected mode at privilege 0 the bits 12-15 behave as on a 386 in
// real mode (bit 15 stays clear, IOPL and NT can be set), so the test of
// the processor gives the same answer. Interrupts stay off while a
// written value (NT or AC set) is in force: the written IF is dropped.
uint32_t cpu_write_read_eflags(uint32_t value) {
  uint32_t out;
  asm volatile(
      "pushfl\n\t"
      "cli\n\t"
      "pushl %1\n\t"
      "popfl\n\t"
      "pushfl\n\t"
      "popl %0\n\t"
      "popfl"
      : "=r"(out)
      : "r"(value & ~0x200u)
      : "cc", "memory");
  return out;
}

// The upper half keeps what it holds, bar AC, which a 16-bit write cannot reach.
uint16_t cpu_write_read_flags(uint16_t value) {
  return uint16_t(cpu_write_read_eflags(uint32_t(value) | (cpu_read_eflags() & 0xFFFF0000u & ~0x40000u)));
}

uint16_t cpu_read_flags() { return uint16_t(cpu_read_eflags()); }

uint32_t cpu_read_eflags() {
  uint32_t out;
  asm volatile("pushfl\n\tpopl %0" : "=r"(out));
  return out;
}
