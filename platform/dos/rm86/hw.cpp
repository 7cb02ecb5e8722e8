// Ports, far memory and the video BIOS of a real-mode program built by the
// 16-bit toolchain (any PC from the 8086 on).
#include "platform/hw.h"

#include <dos86.h>
#include <stdint.h>

#include "platform/interrupts.h"

extern "C" {
uint8_t rm86_inb(uint16_t port);
void rm86_outb(uint16_t port, uint8_t value);
uint16_t rm86_inw(uint16_t port);
void rm86_outw(uint16_t port, uint16_t value);
void rm86_cli();
void rm86_sti();
int rm86_int10(cc86_regs* r);
}

uint8_t port_in(uint16_t port) { return rm86_inb(port); }
void port_out(uint16_t port, uint8_t value) { rm86_outb(port, value); }
uint16_t port_in16(uint16_t port) { return rm86_inw(port); }
void port_out16(uint16_t port, uint16_t value) { rm86_outw(port, value); }

uint8_t mem_read8(uint16_t segment, uint16_t offset) { return far_peek(segment, offset); }

uint16_t mem_read16(uint16_t segment, uint16_t offset) {
  return uint16_t(mem_read8(segment, offset) | (mem_read8(segment, uint16_t(offset + 1)) << 8));
}

void mem_write8(uint16_t segment, uint16_t offset, uint8_t value) { far_poke(segment, offset, value); }

void video_bios(Regs& regs) {
  cc86_regs r = {regs.ax, regs.bx, regs.cx, regs.dx, regs.si, regs.di, regs.es, 0, regs.bp};
  if (regs.buffer) {  // near pointer into our own segment: ES:DI, or ES:DX for the palette calls
    r.es = __cc86_ds();
    r.di = unsigned(uintptr_t(regs.buffer));
    if (regs.ax == 0x1002 || regs.ax == 0x1009 || regs.ax == 0x1012 || regs.ax == 0x1017) r.dx = r.di;
  }
  rm86_int10(&r);
  regs = {uint16_t(r.ax), uint16_t(r.bx), uint16_t(r.cx), uint16_t(r.dx),    uint16_t(r.si), uint16_t(r.di),
          uint16_t(r.bp), regs.ds,        uint16_t(r.es), uint16_t(r.flags), regs.buffer};
}

void interrupts_disable() { rm86_cli(); }
void interrupts_enable() { rm86_sti(); }
