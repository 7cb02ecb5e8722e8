/* 32-bit arithmetic: pairs of words with carries, the multiply inlined on
   MUL, division by a word on DIV, other division and variable shifts
   through the runtime. */
#include "t.h"

/* Runs 32-bit operators over values placed around the word boundary and the sign bit, where
   carries and borrows between the halves go wrong most easily. W feeds the rows that widen words
   to 32 bits. */
u32 A[N] = {0,          1,          2,          0xffff,     0x10000,    0x10001,    0x12345678, 0x7fffffff,
            0x80000000, 0x80000001, 0xfffeffff, 0xffff0000, 0xfffffff9, 0xfffffffe, 0xffffffff, 100000};
s16 W[N] = {0, 1, -1, 2, -2, 7, -7, 0x7fff, -0x8000, 0x1234, -0x1234, 255, -256, 1000, -1000, 3};

/* For -1 widen gives 0xffffffff, while uwiden gives 0x0000ffff for the same bits. */
NOINLINE s32 widen(s16 a) { return a; }
NOINLINE u32 uwiden(u16 a) { return a; }

int main(void) {
  ROWS("add32", u32, A, a + b);
  ROWS("sub32", u32, A, a - b);
  ROWS("mul32", u32, A, a * b);
  /* The factors 3 and 5 stop the three terms from cancelling, since (a & b) ^ (a | b) equals a ^
     b. */
  ROWS("logic32", u32, A, (a & b) ^ (a | b) * 3u ^ (a ^ b) * 5u);
  ROWS("udiv32", u32, A, b ? a / b : 0);
  ROWS("urem32", u32, A, b ? a % b : 0);
  /* The guard tests the low word, not b: 0x10000 is nonzero but would divide by 0. */
  ROWS("wdiv32", u32, A, (u16)b ? a / (u16)b ^ (a % (u16)b) * 3u : 0);
  ROWS("sdiv32", s32, A, b && !(a == INT32_MIN && b == -1) ? a / b : 0);
  ROWS("srem32", s32, A, b && !(a == INT32_MIN && b == -1) ? a % b : 0);
  ROWS("ucmp32", u32, A, CMPS(a, b));
  ROWS("scmp32", s32, A, CMPS(a, b));
  ROWS("sel32", s32, A, a < b ? a - b : b);
  ROWS("const32", s32, A, a / 10 ^ (u32)a / 1000u ^ a % 7 ^ (u32)a * 10u ^ (u32)a * 0x10001u ^ (u32)b * 3u);
  ROWS("ext32", s16, W, widen(a) ^ uwiden((u16)b) * 7u ^ (u32)((s32)a * b) ^ (u32)((u32)(u16)a * (u16)b));
  ROWS("mix32", s16, W, (s32)a * 100000 + b ^ (s32)(u16)b << 16);
  SHIFTS("shl32", u32, A, 32, a << n);
  SHIFTS("lshr32", u32, A, 32, a >> n);
  SHIFTS("ashr32", s32, A, 32, a >> n);
  for (unsigned i = 0; i < N; i++) {
    u32 u = A[i];
    s32 a = (s32)u;
    /* The counts sit on and beside 8 and 16, where whole bytes and words move. */
    mix(u << 1 ^ u << 2 ^ u << 7 ^ u << 8 ^ u << 15 ^ u << 16 ^ u << 17 ^ u << 24 ^ u << 31);
    mix(u >> 1 ^ u >> 2 ^ u >> 7 ^ u >> 8 ^ u >> 15 ^ u >> 16 ^ u >> 17 ^ u >> 24 ^ u >> 31);
    mix((u32)(a >> 1) ^ (u32)(a >> 8) ^ (u32)(a >> 15) ^ (u32)(a >> 16) ^ (u32)(a >> 17) ^ (u32)(a >> 31));
    mix((0u - u) ^ ~u ^ (u + 1) ^ (u - 1) ^ (u32)(u16)(u >> 16) ^ (u32)(s16)u);
    row("cshift32", i);
  }
  return 0;
}
