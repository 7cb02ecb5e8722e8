// Decimal real numbers as the script writes them ("6.22", "1.5e3"), kept
// exact instead of in floating point: the DOS build runs on a 386 without
// a coprocessor. Equal values compare equal whatever their spelling
// ("6.2" and "6.20").
#pragma once
#include <stdint.h>

struct Decimal {
  bool negative = false;
  uint64_t digits = 0;   // significant digits, no trailing zeros; 0 for zero
  int32_t exponent = 0;  // value = digits * 10^exponent
};

// The number at the start of text (optional sign, digits, fraction,
// exponent); zero when there is none. Digits beyond the nineteenth count
// only in the magnitude.
Decimal parse_decimal(const char* text);
Decimal decimal_from_version(uint8_t major, uint8_t minor);
// -1, 0 or 1.
int compare_decimal(const Decimal& a, const Decimal& b);
// The whole part of d * 10^shift, toward zero, saturated to 32 bits.
int32_t decimal_to_int32(const Decimal& d, int shift = 0);

inline bool operator==(const Decimal& a, const Decimal& b) { return compare_decimal(a, b) == 0; }
inline bool operator!=(const Decimal& a, const Decimal& b) { return compare_decimal(a, b) != 0; }
inline bool operator<(const Decimal& a, const Decimal& b) { return compare_decimal(a, b) < 0; }
inline bool operator<=(const Decimal& a, const Decimal& b) { return compare_decimal(a, b) <= 0; }
inline bool operator>(const Decimal& a, const Decimal& b) { return compare_decimal(a, b) > 0; }
inline bool operator>=(const Decimal& a, const Decimal& b) { return compare_decimal(a, b) >= 0; }
