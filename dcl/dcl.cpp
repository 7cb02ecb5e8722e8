// Table-driven decoder. The bit buffer is as wide as the machine's
// registers: 64 bits on the host, 32 in the 32-bit DOS build, 16 on the
// 8086, where anything wider shifts one bit per step. A wide buffer is
// topped up a word at a time and holds a whole item (at most 30 bits) or
// its two halves; a 16-bit one takes a byte before each field, none of
// which needs more than 9 bits. Fields are taken without asking whether
// their bits were really there: avail goes below 0 when a stream cut short
// ran out, and each item is checked once before it changes the output.
#include "dcl/dcl.h"

#include <string.h>

#include <new>

#include "dcl/tables.h"

using namespace dcl_tables;

namespace {

// DCL_WORD_BITS may be set to build another machine's buffer on this one,
// for the tests.
#ifndef DCL_WORD_BITS
#if UINTPTR_MAX > 0xffffffffu
#define DCL_WORD_BITS 64
#elif UINTPTR_MAX > 0xffffu
#define DCL_WORD_BITS 32
#else
#define DCL_WORD_BITS 16
#endif
#endif
#if DCL_WORD_BITS == 64
using BitWord = uint64_t;
#elif DCL_WORD_BITS == 32
using BitWord = uint32_t;
#elif DCL_WORD_BITS == 16
using BitWord = uint16_t;
#else
#error "DCL_WORD_BITS is 16, 32 or 64"
#endif
constexpr int kWordBits = int(sizeof(BitWord) * 8);
constexpr bool kNarrow = kWordBits < 32;
// Bits a top-up leaves while the input lasts.
constexpr int kTopped = kNarrow ? 9 : kWordBits - 8;
// Room for a whole item; else one more top-up before the distance.
constexpr bool kWholeItem = kTopped >= 30;
static_assert(kNarrow || kTopped >= 16, "a wide buffer holds a match's length part");
// Fewer bits than this call for a top-up: what the next step may take.
constexpr int kNeeded = kNarrow ? 9 : kWholeItem ? 30 : 16;

constexpr size_t kHistory = 4096;  // farthest distance any stream can use
constexpr size_t kInputSize = 2048;
constexpr size_t kWindowSize = 10240;  // history plus the block handed to write
constexpr size_t kCopySlack = 8;       // match copies may run 7 bytes ahead
static_assert(kWindowSize > kHistory + MAX_MATCH, "a full window always holds the history");

#if defined(__GNUC__)
#define DCL_INLINE __attribute__((always_inline))
#define DCL_NOINLINE __attribute__((noinline))
#define DCL_RARELY(x) __builtin_expect(!!(x), 0)
// Fixed-size moves stay inline even where the DOS builds' -ffreestanding
// makes memcpy a call.
#define DCL_MOVE __builtin_memcpy
#else
#define DCL_INLINE
#define DCL_NOINLINE
#define DCL_RARELY(x) (x)
#define DCL_MOVE memcpy
#endif

// What the decoder needs from its caller in routine mode.
struct Stream {
  DclReadRoutine read;
  DclWriteRoutine write;
  void* param;
  bool ended;  // read answered 0, or more than it was asked
  int error;   // DCL_ERROR_READ once read misbehaved
  uint8_t input[kInputSize];
  uint8_t window[kWindowSize + kCopySlack];
};

struct Core {
  BitWord bits;       // stream bits, next one in bit 0
  int avail;          // how many of them are real; below 0 past the end
  const uint8_t* in;  // next input byte not yet in bits
  const uint8_t* inEnd;
  uint64_t fetched;  // input bytes received so far
  uint8_t* out;
  uint8_t* op;         // next output byte
  uint8_t* end;        // out's room ends here
  uint8_t* copyEnd;    // a match ending beyond this is copied byte by byte
  uint8_t* flushed;    // out up to here already handed to write
  uint64_t discarded;  // output bytes dropped from the window
  unsigned distBits;
  bool binary;
  Stream* stream;  // null when decoding a buffer
};

// Gets more input from the read routine; false when there is none.
bool fetch(Core& c) {
  Stream* s = c.stream;
  if (!s || s->ended) return false;
  unsigned n = s->read(s->input, kInputSize, s->param);
  if (n == 0 || n > kInputSize) {
    if (n) s->error = DCL_ERROR_READ;
    s->ended = true;
    return false;
  }
  c.in = s->input;
  c.inEnd = s->input + n;
  c.fetched += n;
  return true;
}

// Byte-wise top-up across the end of an input block; leaves fewer than
// kTopped bits only when the input has ended. Kept out of line: the hot
// loop has registers for its own state only.
DCL_NOINLINE void top_up_slow(Core& c) {
  while (c.avail >= 0 && c.avail < kTopped) {
    if (c.in == c.inEnd && !fetch(c)) break;
    c.bits |= BitWord(*c.in++) << c.avail;
    c.avail += 8;
  }
}

void flush(Core& c) {
  if (c.stream && c.op > c.flushed) {
    c.stream->write(c.flushed, static_cast<unsigned>(c.op - c.flushed), c.stream->param);
    c.flushed = c.op;
  }
}

// Makes room for n more output bytes: hands the window on and keeps its
// history. A caller's buffer cannot grow.
bool make_room(Core& c, size_t n) {
  if (!c.stream) return false;
  flush(c);
  size_t drop = static_cast<size_t>(c.op - c.out) - kHistory;
  memmove(c.out, c.out + drop, kHistory);
  c.discarded += drop;
  c.op = c.flushed = c.out + kHistory;
  return n <= static_cast<size_t>(c.end - c.op);
}

int decode_items(Core& c) {
  // Hot state lives in locals; it goes back to c around every call out.
  BitWord bits = c.bits;
  int avail = c.avail;
  const uint8_t* in = c.in;
  const uint8_t* inEnd = c.inEnd;
  uint8_t* op = c.op;
  uint8_t* const out = c.out;
  uint8_t* const end = c.end;
  const unsigned distBits = c.distBits, distMask = (1u << distBits) - 1;
  const bool binary = c.binary;
  const Code* const literals = binary ? kRawLiterals.data() : kLiteralTables.first.data();
  int result = DCL_OK;

  auto save = [&]() DCL_INLINE {
    c.bits = bits;
    c.avail = avail;
    c.in = in;
    c.inEnd = inEnd;
    c.op = op;
  };
  auto load = [&]() DCL_INLINE {
    bits = c.bits;
    avail = c.avail;
    in = c.in;
    inEnd = c.inEnd;
    op = c.op;
  };
  auto top_up = [&]() DCL_INLINE {
    if (avail >= kNeeded) return;
    if constexpr (kNarrow) {
      if (!DCL_RARELY(in == inEnd)) {
        bits |= BitWord(*in++) << avail;
        avail += 8;
        if (avail >= kNeeded) return;
      }
    } else if (inEnd - in >= static_cast<ptrdiff_t>(sizeof(BitWord))) {
      // Bits beyond avail are the true next ones, so loading them again
      // later changes nothing.
      BitWord next;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
      DCL_MOVE(&next, in, sizeof next);  // one load
#else
      next = 0;
      for (unsigned i = 0; i < sizeof(BitWord); ++i) next |= BitWord(in[i]) << (8 * i);
#endif
      bits |= next << avail;
      in += (kWordBits - 1 - avail) >> 3;
      avail |= kWordBits - 8;
      return;
    }
    save();
    top_up_slow(c);
    load();
  };
  // A narrow buffer drops each field's bits as it goes, to top up before
  // the next; a wide one reads the fields at their offsets and drops the
  // item's bits at once.
  unsigned used = 0;
  auto peek = [&]() DCL_INLINE { return static_cast<unsigned>(kNarrow ? bits : bits >> used); };
  auto take = [&](unsigned n) DCL_INLINE {
    if constexpr (kNarrow) {
      bits >>= n;
      avail -= static_cast<int>(n);
    } else {
      used += n;
    }
  };
  auto drop = [&]() DCL_INLINE {
    if constexpr (!kNarrow) {
      bits >>= used;
      avail -= static_cast<int>(used);
      used = 0;
    }
  };

  for (;;) {
    top_up();
    if (!(bits & 1)) {
      unsigned literal;
      if constexpr (kNarrow) {
        // Raw literals go through a table as well: one path, one test less.
        Code e = literals[peek() >> 1 & 0xff];
        if (DCL_RARELY(e.bits == 0)) {
          take(1 + LITERAL_FIRST_BITS);
          top_up();
          e = kLiteralTables
                  .second[(unsigned{e.value} << LITERAL_LONG_BITS) + (peek() & ((1u << LITERAL_LONG_BITS) - 1))];
        }
        literal = e.value;
        take(e.bits);
      } else if (binary) {
        literal = peek() >> 1 & 0xff;
        take(9);
      } else {
        unsigned e = kLiteralTable[peek() >> 1 & ((1u << LITERAL_BITS) - 1)];
        literal = e & 0xff;
        take(1 + (e >> 8));
      }
      drop();
      if (DCL_RARELY(avail < 0)) {
        result = DCL_ERROR_TRUNCATED;
        break;
      }
      if (DCL_RARELY(op == end)) {
        save();
        bool room = make_room(c, 1);
        load();
        if (!room) {
          result = DCL_ERROR_SIZE_MISMATCH;
          break;
        }
      }
      *op++ = static_cast<uint8_t>(literal);
      continue;
    }

    const LengthCode& le = kLengthTable[peek() >> 1 & ((1u << LENGTH_BITS) - 1)];
    take(le.bits);
    if constexpr (kNarrow) top_up();
    unsigned extra = le.extra;
    unsigned n = le.base + (peek() & ((1u << extra) - 1));
    take(extra);
    if (DCL_RARELY(n == END_LENGTH)) {
      drop();
      if (avail < 0) result = DCL_ERROR_TRUNCATED;
      break;
    }
    if constexpr (!kWholeItem) {
      drop();
      top_up();
    }
    Code de = kDistanceTable[peek() & ((1u << DISTANCE_BITS) - 1)];
    take(de.bits);
    if constexpr (kNarrow) top_up();
    unsigned low = distBits, mask = distMask;
    if (n == 2) low = 2, mask = 3;
    size_t d = (size_t{de.value} << low) + (peek() & mask) + 1;
    take(low);
    drop();
    if (DCL_RARELY(avail < 0)) {
      result = DCL_ERROR_TRUNCATED;
      break;
    }
    if (DCL_RARELY(d > static_cast<size_t>(op - out))) {
      result = DCL_ERROR_DISTANCE;
      break;
    }
    if (DCL_RARELY(n > static_cast<size_t>(end - op))) {
      save();
      bool room = make_room(c, n);
      load();
      if (!room) {
        result = DCL_ERROR_SIZE_MISMATCH;
        break;
      }
    }
    uint8_t* dst = op;
    const uint8_t* src = dst - d;
    op += n;
    if constexpr (kNarrow) {
      // Few, long block moves: a match that overlaps itself repeats its
      // first d bytes, so each move may take twice as many as the last.
      if (d == 1) {
        memset(dst, *src, n);
      } else {
        while (n > d) {
          memcpy(dst, src, d);
          dst += d;
          n -= static_cast<unsigned>(d);
          d += d;
        }
        memcpy(dst, src, n);
      }
    } else if (d >= 8 && op <= c.copyEnd) {
      // Chunks of 8 never read bytes this copy has yet to write.
      do {
        DCL_MOVE(dst, src, 8);
        dst += 8;
        src += 8;
      } while (dst < op);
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
  // A stream cut short used all there was.
  unsigned avail = c.avail > 0 ? static_cast<unsigned>(c.avail) : 0;
  uint64_t bitsUsed = (c.fetched - static_cast<uint64_t>(c.inEnd - c.in)) * 8 - avail;
  counts->consumed = (bitsUsed + 7) / 8;
  counts->produced = c.discarded + static_cast<uint64_t>(c.op - c.out);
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
  for (int i = 0; i < 2 && result == DCL_OK; ++i) {
    if (c.in == c.inEnd && !fetch(c)) result = DCL_ERROR_SHORT_HEADER;
    else header[i] = *c.in++;
  }
  if (result == DCL_OK) result = check_header(header[0], header[1]);
  if (result == DCL_OK) {
    c.binary = header[0] == 0;
    c.distBits = header[1];
    result = decode_items(c);
    flush(c);
  }
  // A read routine that misbehaved ended the input; that is the fault.
  if (c.stream && c.stream->error) result = c.stream->error;
  report(c, counts);
  return result;
}

}  // namespace

int dcl_expand(DclReadRoutine read, DclWriteRoutine write, void* workArea, void* param, DclCounts* counts) {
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
  s->error = DCL_OK;

  Core c{};
  c.in = c.inEnd = s->input;
  c.out = c.op = c.flushed = s->window;
  c.end = s->window + kWindowSize;
  c.copyEnd = s->window + kWindowSize + kCopySlack - 7;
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
  c.out = c.op = c.flushed = out;
  c.end = out + capacity;
  c.copyEnd = capacity >= 7 ? out + capacity - 7 : out;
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
