// 64-bit division for the 32-bit image. Debian's libgcc has these routines
// with ENDBR32 at their entries, an instruction a 386 or 486 does not know
// (DOSBox stops on it with an invalid opcode); ours take their place.
#include <stdint.h>

namespace {

uint64_t divide(uint64_t n, uint64_t d, uint64_t* remainder) {
  if (d == 0) __builtin_trap();
  if ((n >> 32) == 0 && (d >> 32) == 0) {
    uint32_t a = uint32_t(n), b = uint32_t(d);
    if (remainder) *remainder = a % b;
    return a / b;
  }
  uint64_t q = 0, r = 0;
  for (int i = 63; i >= 0; --i) {
    r = (r << 1) | ((n >> i) & 1);
    if (r >= d) {
      r -= d;
      q |= uint64_t(1) << i;
    }
  }
  if (remainder) *remainder = r;
  return q;
}

}  // namespace

extern "C" {

uint64_t __udivmoddi4(uint64_t n, uint64_t d, uint64_t* remainder) { return divide(n, d, remainder); }
uint64_t __udivdi3(uint64_t n, uint64_t d) { return divide(n, d, nullptr); }

uint64_t __umoddi3(uint64_t n, uint64_t d) {
  uint64_t r;
  divide(n, d, &r);
  return r;
}

int64_t __divdi3(int64_t n, int64_t d) {
  bool negative = (n < 0) != (d < 0);
  uint64_t q = divide(n < 0 ? 0 - uint64_t(n) : uint64_t(n), d < 0 ? 0 - uint64_t(d) : uint64_t(d), nullptr);
  return negative ? int64_t(0 - q) : int64_t(q);
}

int64_t __moddi3(int64_t n, int64_t d) {
  uint64_t r;
  divide(n < 0 ? 0 - uint64_t(n) : uint64_t(n), d < 0 ? 0 - uint64_t(d) : uint64_t(d), &r);
  return n < 0 ? int64_t(0 - r) : int64_t(r);
}

}  // extern "C"
