/* 64-bit arithmetic: four words with carries; multiply, division and
   variable shifts through the runtime. */
#define MIX(x) mix64((u64)(x))
#include "t.h"

/* Runs 64-bit operators over pairs of the edge-case operands in A and folds the results into the
   hash H, which row prints and clears once per left operand. MIX is defined before t.h comes in,
   so ROWS and SHIFTS hash both halves of a result; the default there would drop the high 32 bits.
   The last loop covers shifts by constant counts and the one-operand forms. */
u64 A[N] = {0,
            1,
            2,
            0xffffffff,
            0x100000000,
            0x100000001,
            0x123456789abcdef0,
            0x7fffffffffffffff,
            0x8000000000000000,
            0x8000000000000001,
            0xfffffffeffffffff,
            0xffffffff00000000,
            0xfffffffffffffff9,
            0xfffffffffffffffe,
            0xffffffffffffffff,
            1000000000000};

int main(void) {
  ROWS("add64", u64, A, a + b);
  ROWS("sub64", u64, A, a - b);
  ROWS("mul64", u64, A, a * b);
  ROWS("logic64", u64, A, (a & b) ^ (a | b) * 3u ^ (a ^ b) * 5u);
  ROWS("udiv64", u64, A, b ? a / b : 0);
  ROWS("urem64", u64, A, b ? a % b : 0);
  /* INT64_MIN / -1 is left out along with zero divisors because its quotient, 2^63, does not fit
     in s64; such pairs mix 0. */
  ROWS("sdiv64", s64, A, b && !(a == INT64_MIN && b == -1) ? a / b : 0);
  ROWS("srem64", s64, A, b && !(a == INT64_MIN && b == -1) ? a % b : 0);
  ROWS("ucmp64", u64, A, CMPS(a, b));
  ROWS("scmp64", s64, A, CMPS(a, b));
  ROWS("sel64", s64, A, a > b ? a : b - 1);
  ROWS("const64", s64, A, a / 10 ^ (u64)a % 1000u ^ (u64)a * 10u);
  SHIFTS("shl64", u64, A, 64, a << n);
  SHIFTS("lshr64", u64, A, 64, a >> n);
  SHIFTS("ashr64", s64, A, 64, a >> n);
  for (unsigned i = 0; i < N; i++) {
    u64 u = A[i];
    s64 a = (s64)u;
    mix64(u << 1 ^ u << 8 ^ u << 16 ^ u << 31 ^ u << 32 ^ u << 33 ^ u << 48 ^ u << 63);
    mix64(u >> 1 ^ u >> 8 ^ u >> 16 ^ u >> 31 ^ u >> 32 ^ u >> 33 ^ u >> 48 ^ u >> 63);
    mix64((u64)(a >> 1) ^ (u64)(a >> 16) ^ (u64)(a >> 32) ^ (u64)(a >> 47) ^ (u64)(a >> 63));
    mix64((0u - u) ^ ~u ^ (u + 1) ^ (u - 1) ^ (u64)(s32)u ^ (u64)(u32)(u >> 32));
    row("cshift64", i);
  }
  return 0;
}
