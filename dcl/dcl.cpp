// Table-driven decoder. The bit stream is kept in a 64-bit buffer refilled
// eight bytes at a time, so one item (at most 30 bits) decodes without any
// further check of the input; the only per-item test is whether the bits it
// took were really there, which is how a truncated stream is detected.
#include "dcl/dcl.h"

#include <string.h>

#include <new>

#include "dcl/tables.h"

using namespace dcl_tables;

namespace {

constexpr size_t kHistory = 4096;      // farthest distance any stream can use
constexpr size_t kInputSize = 2048;
constexpr size_t kWindowSize = 10240;  // history plus the block handed to write
constexpr size_t kCopySlack = 8;       // match copies may run 7 bytes ahead
static_assert(kWindowSize > kHistory + MAX_MATCH, "a full window always holds the history");

// What the decoder needs from its caller in routine mode.
struct Stream {
  DclReadRoutine read;
  DclWriteRoutine write;
  void* param;
  bool ended;  // read answered 0
  uint8_t input[kInputSize];
  uint8_t window[kWindowSize + kCopySlack];
};

struct Core {
  uint64_t bits;        // stream bits, next one in bit 0
  unsigned avail;       // how many of them are real
  const uint8_t* in;    // next input byte not yet in bits
  const uint8_t* inEnd;
  uint64_t fetched;     // input bytes received so far
  uint8_t* out;
  size_t pos;           // output bytes in out
  size_t cap;           // out has room for this many
  size_t copyLimit;     // pos after a match may not exceed this for wide copies
  size_t flushed;       // out[0..flushed) already handed to write
  uint64_t discarded;   // output bytes dropped from the window
  unsigned distBits;
  bool binary;
  Stream* stream;       // null when decoding a buffer
};

inline uint64_t load_le64(const uint8_t* p) {
  return uint64_t{p[0]} | uint64_t{p[1]} << 8 | uint64_t{p[2]} << 16 | uint64_t{p[3]} << 24 |
         uint64_t{p[4]} << 32 | uint64_t{p[5]} << 40 | uint64_t{p[6]} << 48 | uint64_t{p[7]} << 56;
}

// Gets more input from the read routine; false when there is none.
bool fetch(Core& c, int& error) {
  Stream* s = c.stream;
  if (!s || s->ended) return false;
  unsigned n = s->read(s->input, kInputSize, s->param);
  if (n > kInputSize) {
    error = DCL_ERROR_READ;
    s->ended = true;
    return false;
  }
  if (n == 0) {
    s->ended = true;
    return false;
  }
  c.in = s->input;
  c.inEnd = s->input + n;
  c.fetched += n;
  return true;
}

// Byte-wise refill near the end of a buffer; leaves fewer than 32 bits
// only when the input has ended.
int refill_slow(Core& c) {
  int error = DCL_OK;
  while (c.avail <= 56) {
    if (c.in == c.inEnd && !fetch(c, error)) break;
    c.bits |= uint64_t{*c.in++} << c.avail;
    c.avail += 8;
  }
  return error;
}

void flush(Core& c) {
  if (c.stream && c.pos > c.flushed) {
    c.stream->write(c.out + c.flushed, static_cast<unsigned>(c.pos - c.flushed), c.stream->param);
    c.flushed = c.pos;
  }
}

// Makes room for n more output bytes: hands the window on and keeps its
// history. A caller's buffer cannot grow.
bool make_room(Core& c, size_t n) {
  if (!c.stream) return false;
  flush(c);
  size_t drop = c.pos - kHistory;
  memmove(c.out, c.out + drop, kHistory);
  c.discarded += drop;
  c.pos = kHistory;
  c.flushed = kHistory;
  return n <= c.cap - c.pos;
}

int decode_items(Core& c) {
  // Hot state lives in locals; it goes back to c around every call out.
  uint64_t bits = c.bits;
  unsigned avail = c.avail;
  const uint8_t* in = c.in;
  const uint8_t* inEnd = c.inEnd;
  uint8_t* out = c.out;
  size_t pos = c.pos;
  const unsigned distBits = c.distBits;
  const bool binary = c.binary;
  int result = DCL_OK;

  auto save = [&] {
    c.bits = bits;
    c.avail = avail;
    c.in = in;
    c.inEnd = inEnd;
    c.pos = pos;
  };
  auto load = [&] {
    bits = c.bits;
    avail = c.avail;
    in = c.in;
    inEnd = c.inEnd;
    out = c.out;
    pos = c.pos;
  };

  for (;;) {
    if (avail < 32) {
      if (inEnd - in >= 8) {
        bits |= load_le64(in) << avail;
        in += (63 - avail) >> 3;
        avail |= 56;
      } else {
        save();
        result = refill_slow(c);
        load();
        if (result != DCL_OK) break;
      }
    }

    if (!(bits & 1)) {
      unsigned literal, used;
      if (binary) {
        literal = static_cast<unsigned>(bits >> 1) & 0xff;
        used = 9;
      } else {
        unsigned e = kLiteralTable[(bits >> 1) & ((1u << LITERAL_BITS) - 1)];
        literal = e & 0xff;
        used = 1 + (e >> 8);
      }
      if (used > avail) {
        result = DCL_ERROR_TRUNCATED;
        break;
      }
      bits >>= used;
      avail -= used;
      if (pos == c.cap) {
        save();
        bool room = make_room(c, 1);
        load();
        if (!room) {
          result = DCL_ERROR_SIZE_MISMATCH;
          break;
        }
      }
      out[pos++] = static_cast<uint8_t>(literal);
      continue;
    }

    uint32_t le = kLengthTable[(bits >> 1) & ((1u << LENGTH_BITS) - 1)];
    unsigned codeBits = (le >> 10) & 15, extra = static_cast<unsigned>(le >> 14);
    unsigned n = (le & 0x3ff) + (static_cast<unsigned>(bits >> (1 + codeBits)) & ((1u << extra) - 1));
    unsigned used = 1 + codeBits + extra;
    if (n == END_LENGTH) {
      if (used > avail) {
        result = DCL_ERROR_TRUNCATED;
        break;
      }
      bits >>= used;
      avail -= used;
      break;
    }
    uint64_t rest = bits >> used;
    unsigned de = kDistanceTable[rest & ((1u << DISTANCE_BITS) - 1)];
    unsigned low = n == 2 ? 2 : distBits;
    size_t d = ((size_t{de & 0xff}) << low) + (static_cast<unsigned>(rest >> (de >> 8)) & ((1u << low) - 1)) + 1;
    used += (de >> 8) + low;
    if (used > avail) {
      result = DCL_ERROR_TRUNCATED;
      break;
    }
    bits >>= used;
    avail -= used;
    if (d > pos) {
      result = DCL_ERROR_DISTANCE;
      break;
    }
    if (n > c.cap - pos) {
      save();
      bool room = make_room(c, n);
      load();
      if (!room) {
        result = DCL_ERROR_SIZE_MISMATCH;
        break;
      }
    }
    uint8_t* dst = out + pos;
    const uint8_t* src = dst - d;
    pos += n;
    if (d >= 8 && pos <= c.copyLimit) {
      // Chunks of 8 never read bytes this copy has yet to write.
      uint8_t* end = dst + n;
      do {
        memcpy(dst, src, 8);
        dst += 8;
        src += 8;
      } while (dst < end);
    } else if (d == 1) {
      memset(dst, *src, n);
    } else {
      for (unsigned i = 0; i < n; ++i) dst[i] = src[i];
    }
  }
  save();
  return result;
}

void report(const Core& c, DclCounts* counts) {
  if (!counts) return;
  uint64_t bitsUsed = (c.fetched - static_cast<uint64_t>(c.inEnd - c.in)) * 8 - c.avail;
  counts->consumed = (bitsUsed + 7) / 8;
  counts->produced = c.discarded + c.pos;
}

int check_header(uint8_t mode, uint8_t dist) {
  if (mode > 1) return DCL_ERROR_BAD_MODE;
  if (dist < 4 || dist > 6) return DCL_ERROR_BAD_DICTIONARY;
  return DCL_OK;
}

// Takes the two header bytes and decodes the rest.
int run(Core& c, DclCounts* counts) {
  uint8_t header[2];
  int result = DCL_OK;
  for (int i = 0; i < 2; ++i) {
    if (c.in == c.inEnd && !fetch(c, result)) {
      if (result == DCL_OK) result = DCL_ERROR_SHORT_HEADER;
      report(c, counts);
      return result;
    }
    header[i] = *c.in++;
  }
  result = check_header(header[0], header[1]);
  if (result == DCL_OK) {
    c.binary = header[0] == 0;
    c.distBits = header[1];
    result = decode_items(c);
    flush(c);
  }
  report(c, counts);
  return result;
}

}  // namespace

int dcl_expand(DclReadRoutine read, DclWriteRoutine write, void* workArea, void* param,
               DclCounts* counts) {
  if (counts) *counts = DclCounts{0, 0};
  if (!read || !write || !workArea) return DCL_ERROR_ARGUMENT;
  // The caller's block may sit at any address.
  uintptr_t base = reinterpret_cast<uintptr_t>(workArea);
  uintptr_t aligned = (base + alignof(Stream) - 1) & ~uintptr_t{alignof(Stream) - 1};
  static_assert(sizeof(Stream) + alignof(Stream) - 1 <= DCL_WORK_AREA_SIZE);
  Stream* s = new (reinterpret_cast<void*>(aligned)) Stream;
  s->read = read;
  s->write = write;
  s->param = param;
  s->ended = false;

  Core c{};
  c.in = c.inEnd = s->input;
  c.out = s->window;
  c.cap = kWindowSize;
  c.copyLimit = kWindowSize + kCopySlack - 7;
  c.stream = s;
  return run(c, counts);
}

int dcl_decode(const uint8_t* in, size_t inSize, uint8_t* out, size_t capacity, DclCounts* counts) {
  if (counts) *counts = DclCounts{0, 0};
  if ((!in && inSize) || (!out && capacity)) return DCL_ERROR_ARGUMENT;
  Core c{};
  c.in = in;
  c.inEnd = in + inSize;
  c.fetched = inSize;
  c.out = out;
  c.cap = capacity;
  c.copyLimit = capacity >= 7 ? capacity - 7 : 0;
  return run(c, counts);
}

int dcl_decode_exact(const uint8_t* in, size_t inSize, uint8_t* out, size_t size, DclCounts* counts) {
  DclCounts local;
  if (!counts) counts = &local;
  int result = dcl_decode(in, inSize, out, size, counts);
  if (result == DCL_OK && counts->produced != size) result = DCL_ERROR_SIZE_MISMATCH;
  return result;
}

const char* dcl_error_text(int code) {
  switch (code) {
    case DCL_OK: return "no error";
    case DCL_ERROR_SHORT_HEADER: return "stream shorter than its header";
    case DCL_ERROR_BAD_MODE: return "unknown literal mode";
    case DCL_ERROR_BAD_DICTIONARY: return "unknown dictionary size";
    case DCL_ERROR_TRUNCATED: return "stream ends before its end marker";
    case DCL_ERROR_DISTANCE: return "match reaches before the start of the output";
    case DCL_ERROR_SIZE_MISMATCH: return "expanded size differs from the size stated";
    case DCL_ERROR_ARGUMENT: return "missing work area, routine or buffer";
    case DCL_ERROR_READ: return "read routine delivered more than asked";
    default: return "unknown error";
  }
}
