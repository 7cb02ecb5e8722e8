/*
 * Reads, converts and compares decimals using integer arithmetic alone. parse_decimal and
 * decimal_from_parts return values stripped of trailing zeros, and the other operations strip
 * their arguments again, so a hand-built Decimal works too. Keeping mantissas to 18 digits is what
 * lets the scaling by powers of ten fit 64 bits.
 */
#include "install/base/decimal.h"

namespace {

// A mantissa below this has at most 17 digits and can take one more.
constexpr uint64_t kMantissaLimit = 100000000000000000ULL;  // 10^17
constexpr int32_t kExponentLimit = 100000;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int digits_of(uint64_t m) {
  int n = 0;
  for (; m; m /= 10) ++n;
  return n;
}

// Fits 64 bits up to n = 19; callers must keep to that.
uint64_t power_of_ten(int32_t n) {
  uint64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

Decimal normalized(Decimal d) {
  // Zero needs its own exit, as the loop below would never end on it. The sign is dropped too, so
  // -0 equals 0.
  if (d.mantissa == 0) return Decimal{};
  while (d.mantissa % 10 == 0) {
    d.mantissa /= 10;
    ++d.exponent;
  }
  return d;
}

}  // namespace

Decimal parse_decimal(const char* p) {
  Decimal d;
  if (*p == '+' || *p == '-') d.negative = *p++ == '-';
  for (; is_digit(*p); ++p) {
    // A digit cut from the whole part still counts as a factor of ten; one cut from the fraction
    // changes nothing.
    if (d.mantissa < kMantissaLimit) d.mantissa = d.mantissa * 10 + uint64_t(*p - '0');
    else ++d.exponent;
  }
  if (*p == '.') {
    for (++p; is_digit(*p); ++p) {
      if (d.mantissa >= kMantissaLimit) continue;
      d.mantissa = d.mantissa * 10 + uint64_t(*p - '0');
      --d.exponent;
    }
  }
  // The letter counts only when digits follow. "1.44e6" gives mantissa 144 and exponent -2 + 6 =
  // 4, which is 1440000.
  if ((*p == 'e' || *p == 'E') && (is_digit(p[1]) || ((p[1] == '+' || p[1] == '-') && is_digit(p[2])))) {
    ++p;
    bool down = false;
    if (*p == '+' || *p == '-') down = *p++ == '-';
    int32_t e = 0;
    for (; is_digit(*p); ++p)
      if (e < kExponentLimit) e = e * 10 + (*p - '0');
    d.exponent += down ? -e : e;
  }
  return normalized(d);
}

Decimal decimal_from_parts(uint32_t whole, uint32_t hundredths) {
  return normalized(Decimal{false, uint64_t(whole) * 100 + hundredths, -2});
}

int32_t decimal_to_int32(Decimal d) {
  d = normalized(d);
  if (d.mantissa == 0) return 0;
  uint64_t magnitude;
  if (d.exponent >= 0) {
    // More than 10 digits is past the 32-bit range, and stopping here keeps the product below from
    // overflowing.
    if (digits_of(d.mantissa) + d.exponent > 10) return d.negative ? INT32_MIN : INT32_MAX;
    magnitude = d.mantissa * power_of_ten(d.exponent);
  } else {
    // A mantissa of 18 digits divided by 10^20 or more is 0, and that power would not fit.
    magnitude = -d.exponent > 19 ? 0 : d.mantissa / power_of_ten(-d.exponent);
  }
  if (d.negative) return magnitude >= 2147483648ULL ? INT32_MIN : -int32_t(magnitude);
  return magnitude >= 2147483647ULL ? INT32_MAX : int32_t(magnitude);
}

int compare_decimal(Decimal a, Decimal b) {
  a = normalized(a);
  b = normalized(b);
  bool aNeg = a.negative && a.mantissa, bNeg = b.negative && b.mantissa;
  if (aNeg != bNeg) return aNeg ? -1 : 1;
  int sign = aNeg ? -1 : 1;
  if (a.mantissa == 0 || b.mantissa == 0) {
    if (a.mantissa == b.mantissa) return 0;
    return a.mantissa ? sign : -sign;
  }
  // Order of magnitude first, then the digits aligned to the same length.
  int64_t aTop = int64_t(digits_of(a.mantissa)) + a.exponent;
  int64_t bTop = int64_t(digits_of(b.mantissa)) + b.exponent;
  if (aTop != bTop) return aTop < bTop ? -sign : sign;
  // For 1.5 and 1.44 both tops are 1; widened to 3 digits they compare as 150 and 144.
  int width = digits_of(a.mantissa) > digits_of(b.mantissa) ? digits_of(a.mantissa) : digits_of(b.mantissa);
  uint64_t x = a.mantissa * power_of_ten(width - digits_of(a.mantissa));
  uint64_t y = b.mantissa * power_of_ten(width - digits_of(b.mantissa));
  if (x == y) return 0;
  return x < y ? -sign : sign;
}
