/* 8- and 16-bit arithmetic, shifts, comparisons and selects over a table
   of operands, each row hashed: rows are "op.i" over all b for a = A[i]. */
#include "t.h"

/* Runs 16-bit and then 8-bit operators over tables of edge values such as zero, the sign boundary
   and all ones. Signed and unsigned rows share a table, so 0xff9c serves as both 65436 and -100.
   The casts and guards keep each expression defined in C. */
u16 A[N] = {0, 1, 2, 3, 7, 100, 255, 256, 0x1234, 0x7fff, 0x8000, 0x8001, 0xfedc, 0xff9c, 0xfffe, 0xffff};
u8 C[N] = {0, 1, 2, 3, 7, 100, 127, 128, 129, 0x5a, 0xa5, 0xf0, 0x0f, 0xfe, 0xff, 0x80};

/* The mask turns the count 16, which arises for n = 0, into 0. For example, rotl16(0x8001, 1) is
   0x0002 | 0x0001 = 0x0003. */
NOINLINE u16 rotl16(u16 a, int n) { return (u16)((unsigned)a << n | a >> ((16 - n) & 15)); }
NOINLINE u16 rotr16(u16 a, int n) { return (u16)(a >> n | (unsigned)a << ((16 - n) & 15)); }
/* Unsigned subtraction makes -32768 wrap to itself instead of overflowing. */
NOINLINE s16 neg16(s16 a) { return (s16)(0u - (unsigned)a); }

int main(void) {
  ROWS("add16", u16, A, (u16)(a + b));
  ROWS("sub16", u16, A, (u16)(a - b));
  /* Where int has 32 bits, u16 operands would promote to signed int and 0xffff * 0xffff would
     overflow it. */
  ROWS("mul16", u16, A, (u16)((unsigned)a * (unsigned)b));
  ROWS("and16", u16, A, a & b);
  ROWS("or16", u16, A, a | b);
  ROWS("xor16", u16, A, a ^ b);
  ROWS("udiv16", u16, A, b ? (u16)(a / b) : 0);
  ROWS("urem16", u16, A, b ? (u16)(a % b) : 0);
  /* Skips division by zero and -32768 / -1, whose quotient 32768 does not fit. */
  ROWS("sdiv16", s16, A, b && !(a == -32768 && b == -1) ? (s16)(a / b) : 0);
  ROWS("srem16", s16, A, b && !(a == -32768 && b == -1) ? (s16)(a % b) : 0);
  ROWS("ucmp16", u16, A, CMPS(a, b));
  ROWS("scmp16", s16, A, CMPS(a, b));
  ROWS("umul32", u16, A, (u32)a * b);
  ROWS("smul32", s16, A, (u32)((s32)a * b));
  ROWS("umin16", u16, A, a < b ? a : b);
  ROWS("smax16", s16, A, a > b ? a : b);
  ROWS("sel16", s16, A, a >= 0 ? (u16)b : (u16)(b ^ 0x5555));
  ROWS("const16", s16, A,
       (u16)(a / 7) ^ (u16)((u16)a / 10u) ^ (u16)(a % 3) ^ (u16)((unsigned)a * 10u) ^ (u16)((unsigned)b * 3u));
  SHIFTS("shl16", u16, A, 16, (u16)((unsigned)a << n));
  SHIFTS("lshr16", u16, A, 16, a >> n);
  SHIFTS("ashr16", s16, A, 16, (s16)(a >> n));
  /* The left rotation fills the low word and the right one the high word. */
  SHIFTS("rot16", u16, A, 16, rotl16(a, n) ^ (u32)rotr16(a, n) << 16);
  for (unsigned i = 0; i < N; i++) {
    s16 a = (s16)A[i];
    u16 u = A[i];
    mix((u16)((unsigned)a << 1) ^ (u16)((unsigned)a << 2) ^ (u16)((unsigned)a << 3) ^ (u16)((unsigned)a << 8));
    mix((u16)(u >> 1) ^ (u16)(u >> 2) ^ (u16)(u >> 3) ^ (u16)(u >> 8) ^ (u16)(u >> 15));
    mix((u16)(a >> 1) ^ (u16)(a >> 2) ^ (u16)(a >> 3) ^ (u16)(a >> 8) ^ (u16)(a >> 15));
    mix((u16)neg16(a) ^ (u16)~u ^ (u16)(u + 1) ^ (u16)(u - 1));
    row("cshift16", i);
  }

  ROWS("add8", u8, C, (u8)(a + b));
  ROWS("sub8", u8, C, (u8)(a - b));
  ROWS("mul8", u8, C, (u8)(a * b));
  /* Each result gets a byte of its own, because a & b, a | b and a ^ b would cancel to 0 if xored
     in place. */
  ROWS("logic8", u8, C, (u8)(a & b) ^ (u32)(u8)(a | b) << 8 ^ (u32)(u8)(a ^ b) << 16);
  ROWS("udiv8", u8, C, b ? (u8)(a / b) | (u32)(u8)(a % b) << 8 : 0);
  /* Only zero needs a guard here: the operands promote to int, where -128 / -1 is 128. */
  ROWS("sdiv8", s8, C, b ? (u8)(s8)(a / b) | (u32)(u8)(s8)(a % b) << 8 : 0);
  ROWS("ucmp8", u8, C, CMPS(a, b));
  ROWS("scmp8", s8, C, CMPS(a, b));
  ROWS("ext8", s8, C, (u16)(s16)a ^ (u32)(u16)(u8)b << 16);
  SHIFTS("shl8", u8, C, 8, (u8)(a << n));
  SHIFTS("lshr8", u8, C, 8, (u8)(a >> n));
  SHIFTS("ashr8", s8, C, 8, (u8)(s8)(a >> n));
  return 0;
}
