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
