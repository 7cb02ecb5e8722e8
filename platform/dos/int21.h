// INT 21h with AX, BX, CX and DX for the small .COM programs (DS = ES = SS
// = their one segment): the four registers and the carry flag as DOS left
// them.
#pragma once
#include <stdint.h>

struct DosRegs {
  uint16_t ax, bx, cx, dx;
  bool carry;
};

inline DosRegs dos_int21(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  DosRegs r;
  bool c;
  asm volatile("int $0x21"
               : "=a"(r.ax), "=b"(r.bx), "=c"(r.cx), "=d"(r.dx), "=@ccc"(c)
               : "a"(ax), "b"(bx), "c"(cx), "d"(dx)
               : "memory");
  r.carry = c;
  return r;
}
