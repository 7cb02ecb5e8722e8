// The three fixed codes of the format and the tables derived from them at
// compile time, shared by the decoder and the encoder. Only the code
// lengths are typed in; everything else is computed, and a mistyped length
// fails the build through the completeness checks below.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <array>

namespace dcl_tables {

inline constexpr int LITERAL_BITS = 13;  // longest literal code
inline constexpr int LENGTH_BITS = 7;    // longest length code
inline constexpr int DISTANCE_BITS = 8;  // longest distance code
inline constexpr int END_LENGTH = 519;   // length value of the end marker
inline constexpr int MAX_MATCH = 518;

inline constexpr std::array<uint8_t, 256> kLiteralLengths = {
    11, 12, 12, 12, 12, 12, 12, 12, 12, 8,  7,  12, 12, 7,  12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 13, 12, 12,
    12, 12, 12, 4,  10, 8,  12, 10, 12, 10, 8,  7,  7,  8,  9,  7,  6,  7,  8,  7,  6,  7,  7,  7,  7,  8,  7,  7,  8,
    8,  12, 11, 7,  9,  11, 12, 6,  7,  6,  6,  5,  7,  8,  8,  6,  11, 9,  6,  7,  6,  6,  7,  11, 6,  6,  6,  7,  9,
    8,  9,  9,  11, 8,  11, 9,  12, 8,  12, 5,  6,  6,  6,  5,  6,  6,  6,  5,  11, 7,  5,  6,  5,  5,  6,  10, 5,  5,
    5,  5,  8,  7,  8,  8,  10, 11, 11, 12, 12, 12, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,
    13, 13, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 13, 12, 13, 13, 13, 12, 13, 13,
    13, 12, 13, 13, 13, 13, 12, 13, 13, 13, 12, 12, 12, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,
};

inline constexpr std::array<uint8_t, 16> kLengthLengths = {3, 2, 3, 3, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 7, 7};
inline constexpr std::array<uint16_t, 16> kLengthBase = {2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 16, 24, 40, 72, 136, 264};
inline constexpr std::array<uint8_t, 16> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};

inline constexpr std::array<uint8_t, 64> kDistanceLengths = {
    2, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};

// Sum of 2^(maxBits - l): equals 2^maxBits exactly for a complete code.
template <size_t N>
constexpr bool is_complete(const std::array<uint8_t, N>& lengths, int maxBits) {
  uint32_t sum = 0;
  for (uint8_t l : lengths) {
    if (l == 0 || l > maxBits) return false;
    sum += 1u << (maxBits - l);
  }
  return sum == (1u << maxBits);
}
static_assert(is_complete(kLiteralLengths, LITERAL_BITS));
static_assert(is_complete(kLengthLengths, LENGTH_BITS));
static_assert(is_complete(kDistanceLengths, DISTANCE_BITS));

constexpr bool length_bases_consistent() {
  for (int s = 1; s < 16; ++s)
    if (kLengthBase[s] != kLengthBase[s - 1] + (1 << kLengthExtra[s - 1])) return false;
  return kLengthBase[0] == 2 && kLengthBase[15] + (1 << kLengthExtra[15]) - 1 == END_LENGTH;
}
static_assert(length_bases_consistent());

// Field values of a code: the value to write as an l-bit field (lowest bit
// first) so that the stream carries the code's bits as the format orders
// them: canonical value, complemented, most significant bit first.
template <size_t N>
constexpr std::array<uint16_t, N> field_values(const std::array<uint8_t, N>& lengths) {
  std::array<uint16_t, N> out{};
  uint32_t count[17] = {};
  for (uint8_t l : lengths) ++count[l];
  uint32_t first[18] = {};
  for (int l = 1; l <= 16; ++l) first[l + 1] = (first[l] + count[l]) << 1;
  uint32_t next[17] = {};
  for (int l = 1; l <= 16; ++l) next[l] = first[l];
  for (size_t s = 0; s < N; ++s) {
    int l = lengths[s];
    uint32_t c = next[l]++;
    uint32_t p = ((1u << l) - 1) - c;
    uint32_t v = 0;
    for (int i = 0; i < l; ++i)
      if (p & (1u << i)) v |= 1u << (l - 1 - i);
    out[s] = static_cast<uint16_t>(v);
  }
  return out;
}

inline constexpr std::array<uint16_t, 256> kLiteralCodes = field_values(kLiteralLengths);
inline constexpr std::array<uint16_t, 16> kLengthCodes = field_values(kLengthLengths);
inline constexpr std::array<uint16_t, 64> kDistanceCodes = field_values(kDistanceLengths);

// Decoding table indexed by the next maxBits stream bits taken as a field:
// entry = symbol | code length << 8.
template <size_t N, int MaxBits>
constexpr std::array<uint16_t, (1u << MaxBits)> decode_table(const std::array<uint8_t, N>& lengths) {
  std::array<uint16_t, (1u << MaxBits)> table{};
  std::array<uint16_t, N> codes = field_values(lengths);
  for (size_t s = 0; s < N; ++s) {
    uint32_t l = lengths[s];
    for (size_t i = codes[s]; i < (size_t{1} << MaxBits); i += size_t{1} << l)
      table[i] = static_cast<uint16_t>(s | (l << 8));
  }
  return table;
}

// Literal codes in one step, for a machine with room for 16 KB of table.
inline constexpr auto kLiteralTable = decode_table<256, LITERAL_BITS>(kLiteralLengths);

// The tables below give their two parts as separate bytes, so that a
// 16-bit machine loads each without a shift.
struct Code {
  uint8_t value;  // the symbol
  uint8_t bits;   // the stream bits it takes
};

// Distance codes: symbol and code length.
constexpr std::array<Code, (1u << DISTANCE_BITS)> distance_table() {
  std::array<Code, (1u << DISTANCE_BITS)> out{};
  auto t = decode_table<64, DISTANCE_BITS>(kDistanceLengths);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = Code{static_cast<uint8_t>(t[i] & 0xff), static_cast<uint8_t>(t[i] >> 8)};
  return out;
}
inline constexpr auto kDistanceTable = distance_table();

// Literal codes in two steps, so that the tables stay small enough for a
// 16-bit data segment. The flag bit and the next 8 bits index
// kLiteralTables.first: a code of up to 8 bits gives its symbol and, as
// bits, 1 + its length (the flag's bit with the code's); a longer code's
// 8-bit prefix gives bits 0 and the number of its group of rows in second,
// which the 5 bits after the prefix index: symbol and length - 8.
inline constexpr int LITERAL_FIRST_BITS = 8;
inline constexpr int LITERAL_LONG_BITS = LITERAL_BITS - LITERAL_FIRST_BITS;

constexpr size_t long_literal_prefixes() {
  bool seen[1u << LITERAL_FIRST_BITS] = {};
  size_t n = 0;
  auto codes = field_values(kLiteralLengths);
  for (size_t s = 0; s < 256; ++s) {
    unsigned prefix = codes[s] & ((1u << LITERAL_FIRST_BITS) - 1);
    if (kLiteralLengths[s] > LITERAL_FIRST_BITS && !seen[prefix]) {
      seen[prefix] = true;
      ++n;
    }
  }
  return n;
}

struct LiteralTables {
  std::array<Code, (1u << LITERAL_FIRST_BITS)> first{};
  std::array<Code, long_literal_prefixes() << LITERAL_LONG_BITS> second{};
};

constexpr LiteralTables literal_tables() {
  LiteralTables t;
  auto codes = field_values(kLiteralLengths);
  constexpr size_t firstSize = size_t{1} << LITERAL_FIRST_BITS, longSize = size_t{1} << LITERAL_LONG_BITS;
  bool isLong[firstSize] = {};
  uint8_t groups = 0;
  for (size_t s = 0; s < 256; ++s) {
    size_t l = kLiteralLengths[s], v = codes[s];
    if (l <= LITERAL_FIRST_BITS) {
      for (size_t i = v; i < firstSize; i += size_t{1} << l)
        t.first[i] = Code{static_cast<uint8_t>(s), static_cast<uint8_t>(1 + l)};
      continue;
    }
    size_t prefix = v & (firstSize - 1);
    if (!isLong[prefix]) {
      isLong[prefix] = true;
      t.first[prefix] = Code{groups++, 0};
    }
    size_t base = size_t{t.first[prefix].value} * longSize, rest = l - LITERAL_FIRST_BITS;
    for (size_t i = v >> LITERAL_FIRST_BITS; i < longSize; i += size_t{1} << rest)
      t.second[base + i] = Code{static_cast<uint8_t>(s), static_cast<uint8_t>(rest)};
  }
  return t;
}
inline constexpr LiteralTables kLiteralTables = literal_tables();

// Every row of both steps is filled: no bit pattern is left undecodable.
constexpr bool literal_tables_full() {
  size_t longRows = 0;
  for (Code e : kLiteralTables.first)
    if (e.bits == 0) ++longRows;
  for (Code e : kLiteralTables.second)
    if (e.bits == 0) return false;
  return longRows == long_literal_prefixes();
}
static_assert(literal_tables_full());

// Raw literals in the same form as kLiteralTables.first: 9 bits each.
constexpr std::array<Code, 256> raw_literals() {
  std::array<Code, 256> out{};
  for (size_t i = 0; i < 256; ++i) out[i] = Code{static_cast<uint8_t>(i), 9};
  return out;
}
inline constexpr auto kRawLiterals = raw_literals();

// Length codes, indexed by the 7 bits after the flag bit.
struct LengthCode {
  uint16_t base;
  uint8_t bits;   // the flag's bit and the code's
  uint8_t extra;  // extra bits that follow
};
constexpr std::array<LengthCode, (1u << LENGTH_BITS)> length_table() {
  std::array<LengthCode, (1u << LENGTH_BITS)> out{};
  auto t = decode_table<16, LENGTH_BITS>(kLengthLengths);
  for (size_t i = 0; i < out.size(); ++i) {
    size_t s = t[i] & 0xff, l = t[i] >> 8;
    out[i] = LengthCode{kLengthBase[s], static_cast<uint8_t>(1 + l), kLengthExtra[s]};
  }
  return out;
}
inline constexpr auto kLengthTable = length_table();

// Length symbol of each match length 2..518 (index = length).
constexpr std::array<uint8_t, END_LENGTH + 1> length_symbols() {
  std::array<uint8_t, END_LENGTH + 1> out{};
  for (int s = 0; s < 16; ++s)
    for (unsigned n = kLengthBase[s]; n < kLengthBase[s] + (1u << kLengthExtra[s]) && n <= END_LENGTH; ++n)
      out[n] = static_cast<uint8_t>(s);
  return out;
}
inline constexpr auto kLengthSymbol = length_symbols();

}  // namespace dcl_tables
