// Real numbers of the script (sizes, DOS versions, answers in a range) as
// exact decimals: sign, mantissa and power of ten. No floating point, so
// the DOS build needs no coprocessor, and 1.44M is 1440000 exactly.
#pragma once
#include <cstdint>

struct Decimal {
  bool negative = false;
  uint64_t mantissa = 0;  // at most 18 digits
  int32_t exponent = 0;   // value = mantissa * 10^exponent
};

// The decimal real number at the start of text (optional sign, digits,
// optional point and fraction, optional exponent); 0 when there is none.
// Digits beyond the 18th are cut, as they cannot change a 32-bit result.
Decimal parse_decimal(const char* text);
Decimal decimal_from_parts(uint32_t whole, uint32_t hundredths);
// Truncated toward zero, saturated to the 32-bit range.
int32_t decimal_to_int32(Decimal d);
// -1, 0 or 1.
int compare_decimal(Decimal a, Decimal b);

inline bool operator==(Decimal a, Decimal b) { return compare_decimal(a, b) == 0; }
inline bool operator!=(Decimal a, Decimal b) { return compare_decimal(a, b) != 0; }
inline bool operator<(Decimal a, Decimal b) { return compare_decimal(a, b) < 0; }
inline bool operator<=(Decimal a, Decimal b) { return compare_decimal(a, b) <= 0; }
inline bool operator>(Decimal a, Decimal b) { return compare_decimal(a, b) > 0; }
inline bool operator>=(Decimal a, Decimal b) { return compare_decimal(a, b) >= 0; }
