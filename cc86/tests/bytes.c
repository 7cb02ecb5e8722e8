/* Drives the functions of ops.ll over tables of operands. */
#include "ops.h"

/* Calls the 8- and 16-bit functions of ops.h over the operand tables C and A, shifting several
   results into one word before it is hashed into H. */
u8 C[N] = {0, 1, 2, 3, 7, 100, 127, 128, 129, 0x5a, 0xa5, 0xf0, 0x0f, 0xfe, 0xff, 0x80};
u16 A[N] = {0, 1, 2, 3, 7, 100, 255, 256, 0x1234, 0x7fff, 0x8000, 0x8001, 0xfedc, 0xff9c, 0xfffe, 0xffff};

int main(void) {
  SHIFTS("shl8", u8, C, 8, shl8(a, (u8)n) ^ (u32)lshr8(a, (u8)n) << 8 ^ (u32)ashr8(a, (u8)n) << 16);
  SHIFTS("rot8", u8, C, 8, rotl8(a, (u8)n) ^ (u32)rotr8(a, (u8)n) << 8);
  SHIFTS("rot16", u16, A, 16, rotl16(a, (u16)n));
  ROWS("ops8", u8, C, cshift8(a) ^ (u32)unary8(b) << 16 ^ (u32)sel8(a, b, (u8)(a + 1), (u8)(b - 1)) << 24);
  /* As signed bytes 0x80 / 0xff is -128 / -1, and 128 does not fit in a signed byte. */
  ROWS("div8", u8, C, b && !(a == 0x80 && b == 0xff) ? div8(a, b) : 0);
  for (unsigned i = 0; i < N; i++) {
    for (unsigned j = 0; j < N; j++) {
      /* Copied afresh for each pair, as mem8 and mem16 write through their pointer. */
      u8 m[2] = {C[i], C[j]};
      u16 w[2] = {A[i], A[j]};
      mix(mem8(m, C[(i + j) % N]) ^ (u32)m[0] << 16 ^ (u32)m[1] << 24);
      mix(mem16(w, A[(i + j) % N]) ^ (u32)w[1] << 16);
    }
    row("mem", i);
  }
  ROWS("word", u16, A, crot16(a) ^ (u32)bits16(b) << 16 ^ mulh16(a, b));
  return 0;
}
