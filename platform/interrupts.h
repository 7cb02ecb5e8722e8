// The interrupt vector table of the PC and the register set handed to
// interrupt handlers.
#pragma once
#include <stdint.h>

struct Regs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0;
  uint16_t ds = 0, es = 0;
  uint16_t flags = 0;      // bit 0 = carry
  void* buffer = nullptr;  // host memory that ES:DI (or DS:DX) points at
  uint8_t al() const { return uint8_t(ax); }
  uint8_t ah() const { return uint8_t(ax >> 8); }
  void set_al(uint8_t v) { ax = uint16_t((ax & 0xFF00) | v); }
  void set_ah(uint8_t v) { ax = uint16_t((ax & 0x00FF) | (v << 8)); }
  uint8_t bl() const { return uint8_t(bx); }
  uint8_t bh() const { return uint8_t(bx >> 8); }
};

using InterruptHandler = void (*)(Regs& regs);

// INT 21h 35h / 25h.
InterruptHandler get_vector(uint8_t number);
void set_vector(uint8_t number, InterruptHandler handler);

// Calls the handler currently in the vector table for this interrupt.
void call_interrupt(uint8_t number, Regs& regs);
