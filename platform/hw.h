// Direct hardware access: I/O ports, memory reads (video BIOS ROM at C000h,
// BIOS data area) and the video BIOS. Freestanding: the DOS build of
// vgaprobe uses it too.
#pragma once
#include <stdint.h>

uint8_t port_in(uint16_t port);
void port_out(uint16_t port, uint8_t value);
uint16_t port_in16(uint16_t port);
void port_out16(uint16_t port, uint16_t value);

// Reads of real-mode memory segment:offset.
uint8_t mem_read8(uint16_t segment, uint16_t offset);
uint16_t mem_read16(uint16_t segment, uint16_t offset);
void mem_write8(uint16_t segment, uint16_t offset, uint8_t value);

// Video BIOS (INT 10h) with the registers given; results come back in regs.
// ES:DI buffers are passed as regs.buffer (host memory on the emulated PC,
// the program's own data segment on DOS).
struct Regs;
void video_bios(Regs& regs);

// The processor's interrupt flag (CLI / STI) around timing-sensitive port
// sequences.
void interrupts_disable();
void interrupts_enable();
