// Port bus, CMOS, real-mode memory reads, processor flags and the BIOS
// memory figures of the emulated PC.
#include <cstring>

#include "platform/bios.h"
#include "platform/hw.h"
#include "platform/pc/machine.h"
#include "platform/pc/video/graphics/graphics.h"

uint8_t port_in(uint16_t port) {
  pc::Machine& m = pc::current();
  if (port == 0x71) {
    // CMOS: only the extended memory size is modelled.
    uint16_t ext = uint16_t(m.desc.extendedKB);
    if (m.cmosIndex == 0x17 || m.cmosIndex == 0x30) return uint8_t(ext);
    if (m.cmosIndex == 0x18 || m.cmosIndex == 0x31) return uint8_t(ext >> 8);
    return 0;
  }
  uint8_t v = 0xFF;
  for (pc::PortDevice* dev : m.ports)
    if (dev->port_in(port, v)) return v;
  return 0xFF;  // nothing answers: the bus floats
}

void port_out(uint16_t port, uint8_t value) {
  pc::Machine& m = pc::current();
  if (port == 0x70) {
    m.cmosIndex = value & 0x7F;
    return;
  }
  for (pc::PortDevice* dev : m.ports)
    if (dev->port_out(port, value)) return;
}

uint16_t port_in16(uint16_t port) {
  uint8_t lo = port_in(port);
  uint8_t hi = port_in(uint16_t(port + 1));
  return uint16_t(lo | (hi << 8));
}

void port_out16(uint16_t port, uint16_t value) {
  port_out(port, uint8_t(value));
  port_out(uint16_t(port + 1), uint8_t(value >> 8));
}

static uint32_t linear(uint16_t seg, uint16_t off) { return ((uint32_t(seg) << 4) + off) & 0xFFFFF; }

// The planar graphics modes put the planes behind A000h.
uint8_t mem_read8(uint16_t segment, uint16_t offset) {
  pc::Machine& m = pc::current();
  uint32_t at = linear(segment, offset);
  uint8_t v;
  if (pc::graphics_memory_read(m, at, &v)) return v;
  return m.memory[at];
}

uint16_t mem_read16(uint16_t segment, uint16_t offset) {
  return uint16_t(mem_read8(segment, offset) | (mem_read8(segment, uint16_t(offset + 1)) << 8));
}

void mem_write8(uint16_t segment, uint16_t offset, uint8_t value) {
  pc::Machine& m = pc::current();
  uint32_t at = linear(segment, offset);
  if (!pc::graphics_memory_write(m, at, value)) m.memory[at] = value;
}

// FLAGS behave like the configured processor: an 8086 keeps bits 12-15 set,
// a 286 in real mode keeps them clear, a 386 cannot toggle the alignment
// check bit (18), a 486 can.
uint16_t cpu_write_read_flags(uint16_t value) {
  pc::Machine& m = pc::current();
  uint16_t v = uint16_t((value & 0x0FD5) | 0x0002);
  if (m.desc.cpu < 286) v |= 0xF000;
  else if (m.desc.cpu == 286) v &= 0x0FFF;
  else v = uint16_t((v & 0x0FFF) | (value & 0x7000));
  m.eflags = (m.eflags & 0xFFFF0000u) | v;
  return v;
}

uint32_t cpu_write_read_eflags(uint32_t value) {
  pc::Machine& m = pc::current();
  uint16_t low = cpu_write_read_flags(uint16_t(value));
  uint32_t high = 0;
  if (m.desc.cpu >= 486) high = value & 0x00240000u;  // AC and ID toggle
  m.eflags = high | low;
  return m.eflags;
}

uint16_t cpu_read_flags() { return uint16_t(pc::current().eflags); }
uint32_t cpu_read_eflags() {
  pc::Machine& m = pc::current();
  return m.desc.cpu >= 386 ? m.eflags : (m.eflags & 0xFFFF);
}

uint16_t bios_conventional_kb() { return uint16_t(pc::current().desc.conventionalKB); }
uint16_t bios_extended_kb() { return uint16_t(pc::current().desc.extendedKB); }
bool xms_present() { return pc::current().desc.xmsKB > 0; }
uint16_t xms_free_kb() { return uint16_t(pc::current().desc.xmsKB); }
uint16_t ems_unallocated_pages() { return uint16_t(pc::current().desc.emsKB / 16); }
