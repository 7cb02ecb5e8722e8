// Shared by the dcl tests, the benchmark and the fuzz seed generator:
// deterministic sample data of several kinds, and buffer wrappers around
// StormLib's implode and explode (the independent implementation we check
// against; its shared library exports them without declaring them).
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "dcl/dcl.h"

extern "C" {
// Makes repeatable sample data from seeded generators and runs whole buffers through two codecs
// that work by callbacks. Each wrapper clears the output, points a ByteSource at the input and
// hands its address to the codec as param; the read callback then advances pos through the input
// while the write callback appends to out. The sample makers build past the wanted size where they
// work in pieces and then cut to it. The hex helpers turn streams into text and back for the
// tests. C linkage matches by name alone, so these two declarations must agree with the library's
// own signatures.
unsigned int implode(unsigned int (*read_buf)(char* buf, unsigned int* size, void* param),
                     void (*write_buf)(char* buf, unsigned int* size, void* param), char* work_buf, void* param,
                     unsigned int* type, unsigned int* dsize);
// Needs no mode or dictionary size, because the first two bytes of the stream carry them.
unsigned int explode(unsigned int (*read_buf)(char* buf, unsigned int* size, void* param),
                     void (*write_buf)(char* buf, unsigned int* size, void* param), char* work_buf, void* param);
}

namespace dcltest {

using Bytes = std::vector<uint8_t>;

// splitmix64: the same data on every host and run.
struct Rng {
  uint64_t state;
  explicit Rng(uint64_t seed) : state(seed) {}
  uint64_t next() {
    // The constant is added before mixing, so even seed 0 gives useful values, and the mixing
    // works on a copy that never feeds back into state.
    uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1; n must not be 0, since it is the divisor.
  unsigned below(unsigned n) { return static_cast<unsigned>(next() % n); }
};

// English-like prose with CR LF lines, as in readme files and scripts.
inline Bytes make_text(size_t size, uint64_t seed = 1) {
  // Order matters: words nearer the front are picked more often.
  static const char* const words[] = {
      "the",      "of",        "and",           "to",           "in",         "is",       "you",
      "that",     "it",        "for",           "on",           "are",        "with",     "as",
      "be",       "this",      "file",          "files",        "disk",       "setup",    "install",
      "program",  "directory", "drive",         "copy",         "press",      "Enter",    "continue",
      "system",   "memory",    "configuration", "AUTOEXEC.BAT", "CONFIG.SYS", "please",   "insert",
      "diskette", "into",      "will",          "your",         "computer",   "graphics", "card",
      "display",  "choose",    "option",        "options",      "from",       "menu",     "README",
      "changes",  "not",       "can",           "or",           "by",         "all",      "have",
      "has",      "when",      "which",         "C:\\APP",      "version",    "2.1",      "1994",
      "support",  "hard",      "free",          "space",        "bytes"};
  const size_t nwords = sizeof(words) / sizeof(words[0]);
  Rng rng(seed);
  Bytes out;
  size_t column = 0;
  bool capital = true;
  while (out.size() < size) {
    // Zipf-like choice: common words much more often.
    unsigned a = rng.below(static_cast<unsigned>(nwords)), b = rng.below(static_cast<unsigned>(nwords));
    // Taking the smaller of two draws favours low indexes: with 68 words, "the" wins in 135 of
    // 4624 pairs and "bytes" in just 1.
    const char* w = words[a < b ? a : b];
    size_t len = strlen(w);
    // The sum leaves out the space before the word and a mark after it, so a line can reach 74
    // characters.
    if (column + len > 72) {
      out.push_back('\r');
      out.push_back('\n');
      column = 0;
    } else if (column) {
      out.push_back(' ');
      ++column;
    }
    for (size_t i = 0; i < len; ++i) {
      char ch = w[i];
      // Subtracting 32 turns an ASCII small letter into its capital; words that start with a digit
      // or a capital pass unchanged.
      if (i == 0 && capital && ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
      out.push_back(static_cast<uint8_t>(ch));
    }
    column += len;
    capital = false;
    // One word in twenty gets a full stop, which makes the next one start with a capital, and one
    // in twenty a comma.
    unsigned r = rng.below(20);
    if (r == 0) {
      out.push_back('.');
      capital = true;
      ++column;
    } else if (r == 1) {
      out.push_back(',');
      ++column;
    }
  }
  // The loop ends on a whole word, so this cut may fall inside a word or between CR and LF.
  out.resize(size);
  return out;
}

// Program-like binary: little-endian records with small and rising
// fields, opcode-like byte pairs, zero padding and some noise.
inline Bytes make_binary(size_t size, uint64_t seed = 2) {
  Rng rng(seed);
  Bytes out;
  uint32_t counter = 0x1000;
  static const uint8_t ops[][3] = {{0x8b, 0x46, 0xfe}, {0x89, 0x46, 0xfc}, {0xe8, 0, 0},       {0x55, 0x8b, 0xec},
                                   {0x5d, 0xc3, 0x90}, {0xff, 0x76, 0x04}, {0x83, 0xc4, 0x02}, {0xb8, 0x01, 0x00}};
  while (out.size() < size) {
    switch (rng.below(5)) {
      case 0:  // record
        for (int f = 0; f < 4; ++f) {
          // Field 0 is the rising counter, field 1 is below 16 and the last two are below 300, so
          // the upper bytes are mostly zero.
          uint32_t v = f == 0 ? counter : rng.below(f == 1 ? 16 : 300);
          // Lowest byte first: 0x1000 becomes 00 10 00 00.
          for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
        }
        counter += 1 + rng.below(40);
        break;
      case 1:
      case 2: {  // code
        unsigned n = 1 + rng.below(12);
        for (unsigned k = 0; k < n; ++k) {
          // The bound 8 must match the number of rows in ops.
          const uint8_t* op = ops[rng.below(8)];
          out.insert(out.end(), op, op + 3);
        }
        break;
      }
      case 3:  // padding
        // The draw may be 0 and add nothing; the outer loop simply draws another kind.
        out.insert(out.end(), rng.below(48), 0);
        break;
      default:  // noise
        for (unsigned k = rng.below(24); k > 0; --k) out.push_back(static_cast<uint8_t>(rng.next()));
    }
  }
  out.resize(size);
  return out;
}

inline Bytes make_random(size_t size, uint64_t seed = 3) {
  Rng rng(seed);
  Bytes out(size);
  for (auto& b : out) b = static_cast<uint8_t>(rng.next());
  return out;
}

// Runs of one byte (1 to 2000 long) and short periodic patterns.
inline Bytes make_runs(size_t size, uint64_t seed = 4) {
  Rng rng(seed);
  Bytes out;
  while (out.size() < size) {
    // One run in four may be up to 2000 long, the others up to 40; the 1 added keeps a run from
    // being empty.
    unsigned len = 1 + rng.below(rng.below(4) == 0 ? 2000 : 40);
    if (rng.below(3) == 0) {
      // Two separate declarations in order, so a always takes the earlier draw and the data stays
      // the same on every compiler.
      uint8_t a = static_cast<uint8_t>(rng.next()), b = static_cast<uint8_t>(rng.next());
      for (unsigned k = 0; k < len; ++k) out.push_back(k & 1 ? b : a);
    } else {
      out.insert(out.end(), len, static_cast<uint8_t>(rng.next()));
    }
  }
  out.resize(size);
  return out;
}

// A random block repeated at exactly the given period, so the only
// matches lie at that distance.
inline Bytes make_period(size_t size, size_t period, uint64_t seed = 5) {
  Bytes block = make_random(period, seed);
  Bytes out(size);
  // With period 3 the block indexes go 0, 1, 2, 0, 1, 2. A period of 0 is allowed only when size
  // is 0 too.
  for (size_t i = 0; i < size; ++i) out[i] = block[i % period];
  return out;
}

// Both callbacks get the same param, so one object holds the input cursor and the output target.
// It owns neither buffer, and pos must not pass size or the unsigned subtraction in the readers
// would wrap.
struct ByteSource {
  const uint8_t* data;
  size_t size;
  size_t pos;
  Bytes* out;
};

inline unsigned storm_read(char* buf, unsigned int* size, void* param) {
  auto* s = static_cast<ByteSource*>(param);
  size_t n = s->size - s->pos;
  if (n > *size) n = *size;
  // An empty vector may give a null data pointer, which memcpy must not be handed even for no
  // bytes.
  if (n) memcpy(buf, s->data + s->pos, n);
  s->pos += n;
  return static_cast<unsigned>(n);
}

inline void storm_write(char* buf, unsigned int* size, void* param) {
  auto* s = static_cast<ByteSource*>(param);
  s->out->insert(s->out->end(), reinterpret_cast<uint8_t*>(buf), reinterpret_cast<uint8_t*>(buf) + *size);
}

// The library's state is larger on 64-bit builds than the historic sizes.
constexpr size_t kStormWorkSize = 1 << 20;

// Returns StormLib's result code (0 = success).
inline unsigned storm_implode(const Bytes& in, unsigned mode, unsigned dict, Bytes& out) {
  std::vector<char> work(kStormWorkSize, 0);
  // Clearing comes before the input is looked at, so in and out must be different vectors.
  out.clear();
  ByteSource s{in.data(), in.size(), 0, &out};
  // The library takes pointers to mode and dict; these are the function's own copies, so the
  // caller's values cannot change.
  return implode(storm_read, storm_write, work.data(), &s, &mode, &dict);
}

inline unsigned storm_explode(const Bytes& in, Bytes& out) {
  std::vector<char> work(kStormWorkSize, 0);
  out.clear();
  ByteSource s{in.data(), in.size(), 0, &out};
  return explode(storm_read, storm_write, work.data(), &s);
}

// Our decoder through its routine interface, the way install calls it.
inline unsigned ours_read(uint8_t* buf, unsigned size, void* param) {
  // Same cursor as storm_read, but here the room is passed by value; an answer of 0 means the end
  // of the input.
  auto* s = static_cast<ByteSource*>(param);
  size_t n = s->size - s->pos;
  if (n > size) n = size;
  if (n) memcpy(buf, s->data + s->pos, n);
  s->pos += n;
  return static_cast<unsigned>(n);
}

inline void ours_write(const uint8_t* buf, unsigned size, void* param) {
  auto* s = static_cast<ByteSource*>(param);
  s->out->insert(s->out->end(), buf, buf + size);
}

// Returns the decoder's code, and on a fault out still holds what was written before it.
inline int ours_expand(const Bytes& in, Bytes& out, DclCounts* counts = nullptr) {
  std::vector<uint8_t> work(DCL_WORK_AREA_SIZE);
  out.clear();
  ByteSource s{in.data(), in.size(), 0, &out};
  return dcl_expand(ours_read, ours_write, work.data(), &s, counts);
}

// Two small digits per byte with single spaces, the form in which the tests write their streams,
// so results compare as plain text.
inline std::string hex(const Bytes& b) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < b.size(); ++i) {
    if (i) s += ' ';
    s += digits[b[i] >> 4];
    s += digits[b[i] & 15];
  }
  return s;
}

// "00 04 c2" -> bytes.
inline Bytes from_hex(const char* text) {
  Bytes out;
  int nibbles = 0;
  unsigned v = 0;
  for (const char* p = text; *p; ++p) {
    int d = *p >= '0' && *p <= '9' ? *p - '0' : *p >= 'a' && *p <= 'f' ? *p - 'a' + 10 : -1;
    // Anything but 0-9 and a-f is skipped, capital A-F included, without breaking a pair: "0490"
    // and "04 90" both give two bytes. A single digit left at the end is dropped.
    if (d < 0) continue;
    v = v << 4 | static_cast<unsigned>(d);
    if (++nibbles == 2) {
      out.push_back(static_cast<uint8_t>(v));
      nibbles = 0;
      v = 0;
    }
  }
  return out;
}

}  // namespace dcltest
