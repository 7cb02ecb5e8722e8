// The script's real numbers, held as exact decimals, against the host's
// strtod where a double is exact enough to tell, and on the cases where
// binary floating point would have cut a digit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "install/base/decimal.h"

namespace {

const char* const kNumbers[] = {"0",     "-0",   "6.22",  "6.2", "6.3",   "3.30",  "3.3",    "10",
                                "9.99",  "-1.5", "-1.25", "1e3", "1000",  "1E+3",  "2.5e-1", "0.25",
                                "12abc", "+7",   ".5",    "5.",  "1e-30", "-1e30", "1e30",   "123456789012345678901"};

TEST(Decimal, OrdersAsTheHostsRealNumbers) {
  for (const char* a : kNumbers) {
    for (const char* b : kNumbers) {
      double x = std::strtod(a, nullptr), y = std::strtod(b, nullptr);
      int expected = x < y ? -1 : x > y ? 1 : 0;
      EXPECT_EQ(compare_decimal(parse_decimal(a), parse_decimal(b)), expected) << a << " vs " << b;
    }
  }
}

TEST(Decimal, TruncatesTowardZeroIntoThe32BitRange) {
  struct Case {
    const char* text;
    int exponent;  // added, as a size's K or M does
    int32_t value;
  };
  const Case cases[] = {
      {"1.44", 6, 1440000},
      {"2.3", 6, 2300000},
      {"0.3", 3, 300},
      {"4.35", 2, 435},
      {"-2.9", 0, -2},
      {"2.9", 0, 2},
      {"1.5e3", 3, 1500000},
      {"99999999999", 0, INT32_MAX},
      {"-99999999999", 0, INT32_MIN},
      {"2147483647", 0, INT32_MAX},
      {"-2147483648", 0, INT32_MIN},
      {"2147483646.9", 0, 2147483646},
      {"1e-30", 0, 0},
      {"abc", 6, 0},
      {"5000", 6, INT32_MAX},
      // Binary floating point gave 1000, 34 and 1002999 here.
      {"1.001", 3, 1001},
      {"0.035", 3, 35},
      {"1.003", 6, 1003000},
  };
  for (const Case& c : cases) {
    Decimal d = parse_decimal(c.text);
    d.exponent += c.exponent;
    EXPECT_EQ(decimal_to_int32(d), c.value) << c.text << " e" << c.exponent;
  }
}

TEST(Decimal, DosVersionsCompareWithTheirWrittenForms) {
  EXPECT_EQ(decimal_from_parts(6, 22), parse_decimal("6.22"));
  EXPECT_EQ(decimal_from_parts(3, 30), parse_decimal("3.3"));
  EXPECT_LT(decimal_from_parts(6, 0), parse_decimal("6.2"));
  EXPECT_GT(decimal_from_parts(7, 10), parse_decimal("7.09"));
}

}  // namespace
