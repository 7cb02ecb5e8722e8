/* The small programs' DOS calls in C++: INT 21h with AX BX CX DX (DS = ES
   = the program's data), and the command tail of the PSP cut into words
   in place. The forms of platform/dos/int21.h and command_tail.h, whose
   inline assembly the 16-bit front end cannot take. */
#ifndef CC86_DOS86CALL_H
#define CC86_DOS86CALL_H
#include <dos86.h>
#include <stdint.h>
#include <tail_words.h>

#ifdef __cplusplus
struct DosRegs {
  uint16_t ax, bx, cx, dx, es;
  bool carry;
};

inline DosRegs dos_int21(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  cc86_regs r = {ax, bx, cx, dx, 0, 0, __cc86_ds(), 0, 0};
  bool carry = __cc86_int21(&r) != 0;
  return {uint16_t(r.ax), uint16_t(r.bx), uint16_t(r.cx), uint16_t(r.dx), uint16_t(r.es), carry};
}

/* The tail without its length byte, NUL-terminated; out holds 128. */
inline void dos_command_tail(char* out) {
  unsigned n = far_peek(__cc86_psp, 0x80);
  if (n > 127) n = 127;
  far_read(out, __cc86_psp, 0x81, n);
  out[n] = 0;
}

#endif
#endif
