#include "install/base/decimal.h"

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

constexpr uint64_t kMaxDigits = 1000000000000000000ull;  // 10^18: room for one more digit
constexpr int32_t kExponentLimit = 100000;

int digit_count(uint64_t v) {
  int n = 1;
  while (v >= 10) v /= 10, ++n;
  return n;
}

}  // namespace

Decimal parse_decimal(const char* text) {
  const char* p = text;
  Decimal d;
  if (*p == '+' || *p == '-') d.negative = *p++ == '-';
  int64_t exponent = 0;
  auto take = [&](char c, bool fraction) {
    if (d.digits < kMaxDigits) {
      d.digits = d.digits * 10 + uint64_t(c - '0');
      if (fraction) --exponent;
    } else if (!fraction) {
      ++exponent;  // a digit too many still counts in the magnitude
    }
  };
  while (digit(*p)) take(*p++, false);
  if (*p == '.')
    for (++p; digit(*p); ++p) take(*p, true);
  if ((*p == 'e' || *p == 'E') && (digit(p[1]) || ((p[1] == '+' || p[1] == '-') && digit(p[2])))) {
    ++p;
    bool down = false;
    if (*p == '+' || *p == '-') down = *p++ == '-';
    int64_t e = 0;
    for (; digit(*p); ++p)
      if (e < kExponentLimit) e = e * 10 + (*p - '0');
    exponent += down ? -e : e;
  }
  if (d.digits == 0) return Decimal{};
  while (d.digits % 10 == 0) d.digits /= 10, ++exponent;
  d.exponent = int32_t(exponent > kExponentLimit ? kExponentLimit : exponent < -kExponentLimit ? -kExponentLimit : exponent);
  return d;
}

Decimal decimal_from_version(uint8_t major, uint8_t minor) {
  char text[8];
  int n = 0;
  if (major >= 100) text[n++] = char('0' + major / 100);
  if (major >= 10) text[n++] = char('0' + major / 10 % 10);
  text[n++] = char('0' + major % 10);
  text[n++] = '.';
  text[n++] = char('0' + minor / 10 % 10);
  text[n++] = char('0' + minor % 10);
  text[n] = 0;
  return parse_decimal(text);
}

int compare_decimal(const Decimal& a, const Decimal& b) {
  bool aNeg = a.digits != 0 && a.negative, bNeg = b.digits != 0 && b.negative;
  if (a.digits == 0 && b.digits == 0) return 0;
  if (aNeg != bNeg) return aNeg ? -1 : 1;
  int sign = aNeg ? -1 : 1;
  if (a.digits == 0) return -sign;
  if (b.digits == 0) return sign;
  // Orders of magnitude first, then the digits lined up.
  int64_t aTop = int64_t(a.exponent) + digit_count(a.digits);
  int64_t bTop = int64_t(b.exponent) + digit_count(b.digits);
  if (aTop != bTop) return aTop > bTop ? sign : -sign;
  uint64_t x = a.digits, y = b.digits;
  int dx = digit_count(x), dy = digit_count(y);
  for (; dx < dy; ++dx) x *= 10;
  for (; dy < dx; ++dy) y *= 10;
  if (x == y) return 0;
  return x > y ? sign : -sign;
}

int32_t decimal_to_int32(const Decimal& d, int shift) {
  constexpr uint64_t kCap = 1ull << 40;  // well above 2^31
  uint64_t v = d.digits;
  int64_t e = int64_t(d.exponent) + shift;
  for (; e < 0 && v; ++e) v /= 10;
  for (; e > 0 && v && v < kCap; --e) v *= 10;
  if (v > kCap) v = kCap;
  if (!d.negative) return v >= 2147483647ull ? INT32_MAX : int32_t(v);
  return v >= 2147483648ull ? INT32_MIN : int32_t(-int64_t(v));
}
