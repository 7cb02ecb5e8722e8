// The three fixed codes of the format and the tables derived from them at
// compile time, shared by the decoder and the encoder. Only the code
// lengths are typed in; everything else is computed, and a mistyped length
// fails the build through the completeness checks below.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <array>

namespace dcl_tables {

inline constexpr int LITERAL_BITS = 13;   // longest literal code
inline constexpr int LENGTH_BITS = 7;     // longest length code
inline constexpr int DISTANCE_BITS = 8;   // longest distance code
inline constexpr int END_LENGTH = 519;    // length value of the end marker
inline constexpr int MAX_MATCH = 518;

inline constexpr std::array<uint8_t, 256> kLiteralLengths = {
    11, 12, 12, 12, 12, 12, 12, 12, 12, 8,  7,  12, 12, 7,  12, 12,
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 13, 12, 12, 12, 12, 12,
    4,  10, 8,  12, 10, 12, 10, 8,  7,  7,  8,  9,  7,  6,  7,  8,
    7,  6,  7,  7,  7,  7,  8,  7,  7,  8,  8,  12, 11, 7,  9,  11,
    12, 6,  7,  6,  6,  5,  7,  8,  8,  6,  11, 9,  6,  7,  6,  6,
    7,  11, 6,  6,  6,  7,  9,  8,  9,  9,  11, 8,  11, 9,  12, 8,
    12, 5,  6,  6,  6,  5,  6,  6,  6,  5,  11, 7,  5,  6,  5,  5,
    6,  10, 5,  5,  5,  5,  8,  7,  8,  8,  10, 11, 11, 12, 12, 12,
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,
    13, 12, 13, 13, 13, 12, 13, 13, 13, 12, 13, 13, 13, 13, 12, 13,
    13, 13, 12, 12, 12, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,
};

inline constexpr std::array<uint8_t, 16> kLengthLengths = {
    3, 2, 3, 3, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 7, 7};
inline constexpr std::array<uint16_t, 16> kLengthBase = {
    2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 16, 24, 40, 72, 136, 264};
inline constexpr std::array<uint8_t, 16> kLengthExtra = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};

inline constexpr std::array<uint8_t, 64> kDistanceLengths = {
    2, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6,
    6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};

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

inline constexpr auto kLiteralTable = decode_table<256, LITERAL_BITS>(kLiteralLengths);
inline constexpr auto kDistanceTable = decode_table<64, DISTANCE_BITS>(kDistanceLengths);

// Length codes decode straight to what the decoder needs:
// base | code length << 10 | extra bits << 14.
constexpr std::array<uint32_t, (1u << LENGTH_BITS)> length_table() {
  std::array<uint32_t, (1u << LENGTH_BITS)> out{};
  auto t = decode_table<16, LENGTH_BITS>(kLengthLengths);
  for (size_t i = 0; i < out.size(); ++i) {
    size_t s = t[i] & 0xff;
    uint32_t l = t[i] >> 8;
    out[i] = kLengthBase[s] | (l << 10) | (uint32_t{kLengthExtra[s]} << 14);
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
