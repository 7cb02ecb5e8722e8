// Ports, far memory and the video BIOS on a real PC. FS is free for far
// reads: the compiler itself assumes only DS = ES = SS.
#include "platform/hw.h"

#include <stdint.h>

#include "platform/interrupts.h"

extern "C" {
uint16_t dos_int10_block[9];
void dos_int10();
}

#include "platform/dos/port_io.inc"

uint8_t mem_read8(uint16_t segment, uint16_t offset) {
  uint8_t v;
  asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0" : "=q"(v) : "r"(segment), "r"(uint32_t(offset)) : "memory");
  return v;
}

uint16_t mem_read16(uint16_t segment, uint16_t offset) {
  return uint16_t(mem_read8(segment, offset) | (mem_read8(segment, uint16_t(offset + 1)) << 8));
}

void mem_write8(uint16_t segment, uint16_t offset, uint8_t value) {
  asm volatile("movw %w0, %%fs\n\tmovb %1, %%fs:(%2)" : : "r"(segment), "q"(value), "r"(uint32_t(offset)) : "memory");
}

static uint16_t data_segment() {
  uint16_t ds;
  asm volatile("movw %%ds, %0" : "=r"(ds));
  return ds;
}

void video_bios(Regs& regs) {
  uint16_t es = regs.es, di = regs.di;
  if (regs.buffer) {  // near pointer into our own segment
    es = data_segment();
    di = uint16_t(uintptr_t(regs.buffer));
  }
  uint16_t* b = dos_int10_block;
  b[0] = regs.ax;
  b[1] = regs.bx;
  b[2] = regs.cx;
  b[3] = regs.dx;
  b[4] = regs.si;
  b[5] = di;
  b[6] = es;
  b[7] = regs.bp;
  dos_int10();
  regs.ax = b[0];
  regs.bx = b[1];
  regs.cx = b[2];
  regs.dx = b[3];
  regs.si = b[4];
  regs.di = b[5];
  regs.es = b[6];
  regs.bp = b[7];
  regs.flags = b[8];
}

void interrupts_disable() { asm volatile("cli" : : : "memory"); }
void interrupts_enable() { asm volatile("sti" : : : "memory"); }
