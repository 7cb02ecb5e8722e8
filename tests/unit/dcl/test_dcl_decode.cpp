// The decoder on published streams, on every kind of broken stream, and
// through both of its interfaces (read/write routines and buffers).
#include <gtest/gtest.h>

#include <array>

#include "dcl/dcl.h"
#include "dcl/encode.h"
#include "dcl/tables.h"
#include "tests/unit/dcl/dcl_testkit.h"

using namespace dcltest;

namespace {

// Checks the decoder by sending each stream down several paths that must agree: through read and
// write routines with reads of 1, 3 and up to 65536 bytes, and through the buffer call. all_ways
// gathers one Outcome per path, and the tests compare result code, output and byte counts with
// known values. Streams come from hex text, from the encoder, or from bits put together by hand
// where a test needs a distance the encoder would not produce. Other tests pin the code tables,
// the encoder's output and the refusal of bad arguments. Text given as a C string loses its final
// zero on the way to bytes.
Bytes text_bytes(const char* s) { return Bytes(s, s + strlen(s)); }

// The tail adds line ends, control bytes and values above 0x7f, so the ASCII mode stream must also
// code bytes that are not text.
Bytes tv2_output() {
  Bytes b = text_bytes("Setup copies the files. Setup checks the files. Setup is done.");
  Bytes tail = from_hex("0d 0a 00 01 1a 7f 80 a0 e0 fe ff");
  b.insert(b.end(), tail.begin(), tail.end());
  return b;
}

Bytes tv3_output() {
  Bytes b(1000, 0);
  b.insert(b.end(), {'E', 'N', 'D'});
  return b;
}

// The second ABCDEFGH starts at offset 2008, exactly 2008 bytes after the first, which needs a
// dictionary larger than 1024.
Bytes tv4_output() {
  Bytes b = text_bytes("ABCDEFGH");
  b.insert(b.end(), 2000, '.');
  Bytes e = text_bytes("ABCDEFGH");
  b.insert(b.end(), e.begin(), e.end());
  return b;
}

struct Vector {
  const char* name;
  const char* stream;
  Bytes output;
};

std::vector<Vector> vectors() {
  // Byte 0 of a stream is the mode (00 binary, 01 ASCII) and byte 1 the dictionary: 04, 05 or 06
  // for 1024, 2048 or 4096. An empty output is just the end marker: a 1 bit, seven 0 bits and
  // eight 1 bits, which read from the lowest bit up are 01 ff.
  return {
      {"abc", "00 04 c2 88 19 4b 97 80 7f", text_bytes("abcabcabcabc")},
      {"banana", "01 04 4c c7 f8 e1 bf d1 ff 05 fc 03", text_bytes("banana bandana")},
      {"tv1", "00 04 82 08 89 d9 25 b3 6b 66 17 4d c0 3f", text_bytes("AB1AB2AB3AB4")},
      {"tv2",
       "01 05 6c 5b 91 49 9e a1 93 2c 5b f5 0a c5 f6 34 cb dc 0a cf 97 ef 26 18 08 d1 be d6 a6 e9 "
       "ba 61 e3 11 11 83 24 f0 07 24 81 0e 20 01 50 00 18 00 20 00 10 f0 0f",
       tv2_output()},
      {"tv3", "00 06 00 00 04 f0 1f 04 68 1f 28 e2 84 28 e0 1f", tv3_output()},
      {"tv4", "01 06 62 54 91 d0 45 81 0a 05 0f 2f 80 ff 20 80 df 2b 02 f8 b5 24 40 f7 20 33 ae 80 7f", tv4_output()},
      {"empty0", "00 06 01 ff", {}},
      {"empty1", "01 06 01 ff", {}},
      {"nearest", "00 04 c2 88 fd 08 f8 07", text_bytes("ababa")},
      // Eight raw literals and the marker fill exactly 11 bytes: the last
      // bit of the stream is the marker's last bit.
      {"flush", "00 04 c2 88 19 43 a6 8c 99 33 68 01 ff", text_bytes("abcdefgh")},
  };
}

// A read routine that hands out at most `chunk` bytes per call, to show
// the decoder does not depend on how its input arrives.
struct Trickle {
  // Borrowed, so the stream must outlive the Trickle.
  const Bytes* in;
  size_t pos;
  // Must not be 0, or the first read would already look like the end of the input.
  unsigned chunk;
  Bytes out;
  unsigned calls_after_end;
};

unsigned trickle_read(uint8_t* buf, unsigned size, void* param) {
  auto* t = static_cast<Trickle*>(param);
  size_t n = t->in->size() - t->pos;
  // Counted before n is capped, so only a call made with nothing left adds to it.
  if (n == 0) ++t->calls_after_end;
  if (n > size) n = size;
  if (n > t->chunk) n = t->chunk;
  if (n) memcpy(buf, t->in->data() + t->pos, n);
  t->pos += n;
  return static_cast<unsigned>(n);
}

void trickle_write(const uint8_t* buf, unsigned size, void* param) {
  auto* t = static_cast<Trickle*>(param);
  t->out.insert(t->out.end(), buf, buf + size);
}

// Both interfaces on one stream; the routine one with tiny and large reads.
struct Outcome {
  int result;
  Bytes output;
  DclCounts counts;
};

Outcome expand_routines(const Bytes& stream, unsigned chunk) {
  std::vector<uint8_t> work(DCL_WORK_AREA_SIZE);
  Trickle t{&stream, 0, chunk, {}, 0};
  Outcome o;
  o.result = dcl_expand(trickle_read, trickle_write, work.data(), &t, &o.counts);
  o.output = t.out;
  // One answer of 0 must be enough for the decoder to know the input is over. EXPECT is used
  // because ASSERT cannot stand in a function that returns a value.
  EXPECT_LE(t.calls_after_end, 1u) << "read again after it answered 0";
  return o;
}

Outcome decode_buffer(const Bytes& stream, size_t capacity) {
  Outcome o;
  o.output.resize(capacity);
  o.result = dcl_decode(stream.data(), stream.size(), o.output.data(), capacity, &o.counts);
  // Cut to what was really decoded; the cap keeps a count beyond the buffer from growing the
  // vector with zeros.
  o.output.resize(o.counts.produced < capacity ? o.counts.produced : capacity);
  return o;
}

// Only the buffer path uses capacity. It must hold the full output, or that path ends with a size
// mismatch while the others succeed.
std::vector<Outcome> all_ways(const Bytes& stream, size_t capacity) {
  return {expand_routines(stream, 1), expand_routines(stream, 3), expand_routines(stream, 1 << 16),
          decode_buffer(stream, capacity)};
}

TEST(DclTables, FieldValuesAreThePublishedOnes) {
  // The field values the format lists, typed independently of the code
  // lengths the tables are built from.
  static const char* literal =
      "0490 0fe0 07e0 0be0 03e0 0de0 05e0 09e0 01e0 00b8 0062 0ee0 06e0 0022 0ae0 02e0 "
      "0ce0 04e0 08e0 00e0 0f60 0760 0b60 0360 0d60 0560 1240 0960 0160 0e60 0660 0a60 "
      "000f 0250 0038 0260 0050 0c60 0390 00d8 0042 0002 0058 01b0 007c 0029 003c 0098 "
      "005c 0009 001c 006c 002c 004c 0018 000c 0074 00e8 0068 0460 0090 0034 00b0 0710 "
      "0860 0031 0054 0011 0021 0017 0014 00a8 0028 0001 0310 0130 003e 0064 001e 002e "
      "0024 0510 000e 0036 0016 0044 0030 00c8 01d0 00d0 0110 0048 0610 0150 0060 0088 "
      "0fa0 0007 0026 0006 003a 001b 001a 002a 000a 000b 0210 0004 0013 0032 0003 001d "
      "0012 0190 000d 0015 0005 0019 0008 0078 00f0 0070 0290 0410 0010 07a0 0ba0 03a0 "
      "0240 1c40 0c40 1440 0440 1840 0840 1040 0040 1f80 0f80 1780 0780 1b80 0b80 1380 "
      "0380 1d80 0d80 1580 0580 1980 0980 1180 0180 1e80 0e80 1680 0680 1a80 0a80 1280 "
      "0280 1c80 0c80 1480 0480 1880 0880 1080 0080 1f00 0f00 1700 0700 1b00 0b00 1300 "
      "0da0 05a0 09a0 01a0 0ea0 06a0 0aa0 02a0 0ca0 04a0 08a0 00a0 0f20 0720 0b20 0320 "
      "0d20 0520 0920 0120 0e20 0620 0a20 0220 0c20 0420 0820 0020 0fc0 07c0 0bc0 03c0 "
      "0dc0 05c0 09c0 01c0 0ec0 06c0 0ac0 02c0 0cc0 04c0 08c0 00c0 0f40 0740 0b40 0340 "
      "0300 0d40 1d00 0d00 1500 0540 0500 1900 0900 0940 1100 0100 1e00 0e00 0140 1600 "
      "0600 1a00 0e40 0640 0a40 0a00 1200 0200 1c00 0c00 1400 0400 1800 0800 1000 0000";
  Bytes lit = from_hex(literal);
  // Each literal code is written as four hex digits, high byte first, so 256 codes make 512 bytes;
  // the loop below would read past the end of a shorter list.
  ASSERT_EQ(lit.size(), 512u);
  for (int s = 0; s < 256; ++s)
    EXPECT_EQ(dcl_tables::kLiteralCodes[s], lit[2 * s] << 8 | lit[2 * s + 1]) << "literal " << s;

  // Symbol 15 has code 00, which is why the end marker begins its length with zero bits.
  Bytes len = from_hex("05 03 01 06 0a 02 0c 14 04 18 08 30 10 20 40 00");
  for (int s = 0; s < 16; ++s) EXPECT_EQ(dcl_tables::kLengthCodes[s], len[s]) << "length " << s;

  Bytes dist = from_hex(
      "03 0d 05 19 09 11 01 3e 1e 2e 0e 36 16 26 06 3a 1a 2a 0a 32 12 22 42 02 7c 3c 5c 1c 6c 2c 4c 0c "
      "74 34 54 14 64 24 44 04 78 38 58 18 68 28 48 08 f0 70 b0 30 d0 50 90 10 e0 60 a0 20 c0 40 80 00");
  for (int s = 0; s < 64; ++s) EXPECT_EQ(dcl_tables::kDistanceCodes[s], dist[s]) << "distance " << s;
}

TEST(DclDecode, PublishedStreamsDecodeEveryWay) {
  for (const Vector& v : vectors()) {
    SCOPED_TRACE(v.name);
    Bytes stream = from_hex(v.stream);
    // The capacity is exactly the output size, so the decoder must still read the end marker once
    // the buffer is full.
    for (const Outcome& o : all_ways(stream, v.output.size())) {
      EXPECT_EQ(o.result, DCL_OK);
      EXPECT_EQ(o.output, v.output);
      EXPECT_EQ(o.counts.consumed, stream.size());
      EXPECT_EQ(o.counts.produced, v.output.size());
    }
    // dcl_decode_exact accepts a stream only if it fills the buffer exactly. For the empty vectors
    // the size is 0 and data() may be null, which must still succeed.
    Bytes exact(v.output.size());
    EXPECT_EQ(dcl_decode_exact(stream.data(), stream.size(), exact.data(), exact.size()), DCL_OK);
  }
}

TEST(DclEncode, ReproducesTheWorkedExamples) {
  // These streams have a single shortest form; any difference means a
  // fault in bit order or in the codes.
  struct Case {
    // Measured with strlen, so an input here cannot contain a zero byte.
    const char* input;
    unsigned mode, dict;
    const char* stream;
  } cases[] = {
      {"abcabcabcabc", DCL_MODE_BINARY, 1024, "00 04 c2 88 19 4b 97 80 7f"},
      {"banana bandana", DCL_MODE_ASCII, 1024, "01 04 4c c7 f8 e1 bf d1 ff 05 fc 03"},
      {"AB1AB2AB3AB4", DCL_MODE_BINARY, 1024, "00 04 82 08 89 d9 25 b3 6b 66 17 4d c0 3f"},
      {"", DCL_MODE_BINARY, 4096, "00 06 01 ff"},
      {"", DCL_MODE_ASCII, 4096, "01 06 01 ff"},
  };
  for (const Case& c : cases) {
    Bytes out;
    ASSERT_EQ(dcl_implode(reinterpret_cast<const uint8_t*>(c.input), strlen(c.input), c.mode, c.dict, out), DCL_OK);
    EXPECT_EQ(hex(out), c.stream) << c.input;
  }
}

TEST(DclEncode, RefusesBadSettings) {
  const uint8_t data[4] = {1, 2, 3, 4};
  // Starts with one byte in it, to show that a refused call empties the output.
  Bytes out{9};
  EXPECT_EQ(dcl_implode(data, 4, 2, 4096, out), DCL_ERROR_BAD_MODE);
  EXPECT_TRUE(out.empty());
  // One below the range, one inside it that is no power of two, and one above it, besides 0.
  for (unsigned dict : {0u, 512u, 1000u, 8192u})
    EXPECT_EQ(dcl_implode(data, 4, 0, dict, out), DCL_ERROR_BAD_DICTIONARY);
  // A null input is refused only with a length: the same pointer with length 0 gives the empty
  // stream.
  EXPECT_EQ(dcl_implode(nullptr, 4, 0, 4096, out), DCL_ERROR_ARGUMENT);
  EXPECT_EQ(dcl_implode(nullptr, 0, 0, 4096, out), DCL_OK);
  EXPECT_EQ(hex(out), "00 06 01 ff");
}

TEST(DclDecode, BrokenStreamsGetTheirOwnCode) {
  struct Case {
    const char* name;
    const char* stream;
    int result;
    const char* produced;  // output delivered before the fault
  } cases[] = {
      {"nothing", "", DCL_ERROR_SHORT_HEADER, ""},
      {"one byte", "00", DCL_ERROR_SHORT_HEADER, ""},
      {"mode 2", "02 04 82 08 89 d9 25 b3 6b 66 17 4d c0 3f", DCL_ERROR_BAD_MODE, ""},
      {"mode ff", "ff 04 01 ff", DCL_ERROR_BAD_MODE, ""},
      {"dictionary 3", "00 03 82 08 89 d9 25 b3 6b 66 17 4d c0 3f", DCL_ERROR_BAD_DICTIONARY, ""},
      {"dictionary 7", "00 07 82 08 89 d9 25 b3 6b 66 17 4d c0 3f", DCL_ERROR_BAD_DICTIONARY, ""},
      {"mode checked first", "05 09", DCL_ERROR_BAD_MODE, ""},
      {"header alone", "00 04", DCL_ERROR_TRUNCATED, ""},
      {"tv1 cut", "00 04 82 08 89 d9 25 b3 6b 66 17 4d c0", DCL_ERROR_TRUNCATED, "AB1AB2AB3AB4"},
      // The marker's last bit 0 makes a long match whose distance is missing.
      {"marker cut", "00 06 01 7f", DCL_ERROR_TRUNCATED, ""},
      {"too far", "00 04 c2 7e 04 fc 03", DCL_ERROR_DISTANCE, "a"},
      // Length-2 match with d = 1 as the very first item.
      {"nothing to copy", "00 04 3b 00 ff", DCL_ERROR_DISTANCE, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes stream = from_hex(c.stream);
    // 4096 is far more than any of these outputs, so the buffer path must fail for the stream's
    // own fault and not for lack of room. In "too far" the literal a is followed by a match of
    // length 3 at distance 2, while only one byte exists.
    for (const Outcome& o : all_ways(stream, 4096)) {
      EXPECT_EQ(o.result, c.result) << dcl_error_text(o.result);
      EXPECT_EQ(o.output, text_bytes(c.produced));
      EXPECT_EQ(o.counts.produced, strlen(c.produced));
      EXPECT_LE(o.counts.consumed, stream.size());
    }
  }
}

TEST(DclDecode, EveryCutStreamIsTruncated) {
  // Cuts at every byte of the published streams and of larger ones that
  // slide the decoder's window; the output before the cut must be a true
  // prefix of the real output.
  std::vector<std::pair<Bytes, Bytes>> streams;
  for (const Vector& v : vectors()) streams.push_back({from_hex(v.stream), v.output});
  for (unsigned mode : {0u, 1u}) {
    // 30000 bytes pass through a 4096 byte dictionary several times over, and each mode gets its
    // own text.
    Bytes data = make_text(30000, 7 + mode);
    Bytes packed;
    ASSERT_EQ(dcl_implode(data.data(), data.size(), mode, 4096, packed), DCL_OK);
    streams.push_back({packed, data});
  }
  for (const auto& [stream, output] : streams) {
    size_t step = stream.size() > 200 ? 37 : 1;
    // Long streams are cut every 37 bytes, then at each byte near the end, where the marker lies.
    // With 10000 bytes the cuts are 0, 37 and so on to 9953 and 9990, then 9991 to 9999. The whole
    // stream is never tried.
    for (size_t cut = 0; cut < stream.size(); cut += (cut + 20 >= stream.size() ? 1 : step)) {
      SCOPED_TRACE(cut);
      Bytes part(stream.begin(), stream.begin() + static_cast<ptrdiff_t>(cut));
      for (const Outcome& o : all_ways(part, output.size())) {
        // Below two bytes even the header is incomplete, which has a code of its own.
        EXPECT_EQ(o.result, cut < 2 ? DCL_ERROR_SHORT_HEADER : DCL_ERROR_TRUNCATED);
        // Must be fatal: std::equal below walks the full length of o.output and would run past a
        // shorter output.
        ASSERT_LE(o.output.size(), output.size());
        EXPECT_TRUE(std::equal(o.output.begin(), o.output.end(), output.begin()));
      }
    }
  }
}

TEST(DclDecode, DistanceReachesExactlyTheOutputSoFar) {
  // After n literals a match may reach back n bytes, not n + 1; checked for
  // both distance fields (length 2 and longer) and every dictionary size.
  for (unsigned dict : {1024u, 2048u, 4096u}) {
    for (unsigned len : {2u, 3u, 10u}) {
      for (unsigned lits : {1u, 5u, 200u}) {
        SCOPED_TRACE(testing::Message() << dict << " " << len << " " << lits);
        // Build the stream by hand with the encoder's tables.
        unsigned distBits = dict == 1024 ? 4 : dict == 2048 ? 5 : 6;
        // The first distance reaches the very first output byte, the second one byte before it.
        for (unsigned d : {lits, lits + 1}) {
          Bytes stream{0, static_cast<uint8_t>(distBits)};
          uint64_t acc = 0;
          unsigned count = 0;
          // Appends the low n bits of v, lowest first, and moves out each full byte. v must fit in
          // n bits, or the excess would mix with the next field. For A, put(0x82, 9) emits 82 and
          // keeps one 0 bit.
          auto put = [&](uint32_t v, unsigned n) {
            acc |= uint64_t{v} << count;
            count += n;
            while (count >= 8) {
              stream.push_back(static_cast<uint8_t>(acc));
              acc >>= 8;
              count -= 8;
            }
          };
          // A literal is a 0 flag bit followed by eight raw bits, so the shift by one leaves the
          // flag in the lowest place.
          for (unsigned i = 0; i < lits; ++i) put(static_cast<uint32_t>('A' + i % 26) << 1, 9);
          unsigned s = dcl_tables::kLengthSymbol[len];
          // Length 2 always has two low distance bits, whatever the dictionary. With 64 distance
          // symbols it reaches 256 bytes at most, so lits + 1 must stay within that.
          unsigned low = len == 2 ? 2 : distBits;
          put(1, 1);
          put(dcl_tables::kLengthCodes[s], dcl_tables::kLengthLengths[s]);
          put(len - dcl_tables::kLengthBase[s], dcl_tables::kLengthExtra[s]);
          // d - 1 is split into a coded high part and raw low bits. For d = 201 and a 1024
          // dictionary, length 3 gives 200 >> 4 = symbol 12 and low bits 8; length 2 gives 200 >>
          // 2 = symbol 50 and low bits 0.
          put(dcl_tables::kDistanceCodes[(d - 1) >> low], dcl_tables::kDistanceLengths[(d - 1) >> low]);
          put((d - 1) & ((1u << low) - 1), low);
          // From here comes the end marker: flag 1, seven zero bits of length code and eight one
          // bits.
          put(1, 1);
          put(0, 7);
          put(0xff, 8);
          // Seven filler bits push out a byte that is only partly full; if none is pending they
          // stay in acc and add nothing.
          put(0, 7);
          for (const Outcome& o : all_ways(stream, 4096)) {
            if (d == lits) {
              EXPECT_EQ(o.result, DCL_OK);
              // With one literal and length 10 the match overlaps its own output, so the copy must
              // repeat bytes it has just written.
              EXPECT_EQ(o.counts.produced, lits + len);
            } else {
              EXPECT_EQ(o.result, DCL_ERROR_DISTANCE);
              // The distance is checked before copying, so no byte of the bad match is delivered.
              EXPECT_EQ(o.counts.produced, lits);
            }
          }
        }
      }
    }
  }
}

TEST(DclDecode, TrailingBytesAreLeftAndCounted) {
  Bytes stream = from_hex("00 04 c2 88 19 4b 97 80 7f");
  Bytes padded = stream;
  padded.insert(padded.end(), {0xde, 0xad, 0xbe, 0xef, 0, 0, 0, 0, 0, 0, 0, 0});
  for (const Outcome& o : all_ways(padded, 64)) {
    EXPECT_EQ(o.result, DCL_OK);
    EXPECT_EQ(o.output, text_bytes("abcabcabcabc"));
    // The count is 9, not the 21 bytes on offer, even when a single large read could hand over all
    // of them.
    EXPECT_EQ(o.counts.consumed, stream.size());
  }
}

TEST(DclDecode, BufferNeverWrittenPastItsSize) {
  Bytes stream = from_hex("00 06 00 00 04 f0 1f 04 68 1f 28 e2 84 28 e0 1f");  // 1003 bytes out
  const Bytes full = tv3_output();
  for (size_t cap :
       {size_t{0}, size_t{1}, size_t{2}, size_t{500}, size_t{1000}, size_t{1002}, size_t{1003}, size_t{1004}}) {
    SCOPED_TRACE(cap);
    // 32 guard bytes follow the usable part. The stream produces only zeros and the letters E, N
    // and D, so a stray write cannot look like 0xcc.
    std::vector<uint8_t> out(cap + 32, 0xcc);
    DclCounts counts;
    // Capacity 0 is tried with a null buffer, which must report the size mismatch and not a bad
    // argument.
    int r = dcl_decode(stream.data(), stream.size(), cap ? out.data() : nullptr, cap, &counts);
    EXPECT_EQ(r, cap >= full.size() ? DCL_OK : DCL_ERROR_SIZE_MISMATCH);
    for (size_t i = cap; i < out.size(); ++i) ASSERT_EQ(out[i], 0xcc) << "written at " << i;
    size_t good = counts.produced;
    ASSERT_LE(good, cap);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + static_cast<ptrdiff_t>(good), full.begin()));
    // One spare byte keeps data() from being null when cap is 0; the call is still told cap.
    std::vector<uint8_t> exact(cap + 1);
    // At 1004 the two calls differ: dcl_decode accepts the spare room, dcl_decode_exact refuses
    // it.
    EXPECT_EQ(dcl_decode_exact(stream.data(), stream.size(), exact.data(), cap),
              cap == full.size() ? DCL_OK : DCL_ERROR_SIZE_MISMATCH);
  }
}

// Claims one byte more than the room it was given, an answer the decoder must reject before using
// it as a length.
unsigned greedy_read(uint8_t* buf, unsigned size, void*) {
  memset(buf, 0, size);
  return size + 1;
}
void ignore_write(const uint8_t*, unsigned, void*) {}

TEST(DclDecode, RoutineMisuseIsRefused) {
  std::vector<uint8_t> work(DCL_WORK_AREA_SIZE + 1);
  // Both start at 5, so the zero checked below shows that the decoder resets the count even when
  // it fails.
  DclCounts counts{5, 5};
  EXPECT_EQ(dcl_expand(greedy_read, ignore_write, work.data(), nullptr, &counts), DCL_ERROR_READ);
  EXPECT_EQ(counts.produced, 0u);
  // greedy_read would cause DCL_ERROR_READ if called, so the argument code in the next checks also
  // shows that nothing was read first.
  EXPECT_EQ(dcl_expand(nullptr, ignore_write, work.data()), DCL_ERROR_ARGUMENT);
  EXPECT_EQ(dcl_expand(greedy_read, nullptr, work.data()), DCL_ERROR_ARGUMENT);
  EXPECT_EQ(dcl_expand(greedy_read, ignore_write, nullptr), DCL_ERROR_ARGUMENT);
  uint8_t out[4];
  EXPECT_EQ(dcl_decode(nullptr, 3, out, 4), DCL_ERROR_ARGUMENT);
  Bytes s = from_hex("00 04 c2 88 19 4b 97 80 7f");
  EXPECT_EQ(dcl_decode(s.data(), s.size(), nullptr, 12), DCL_ERROR_ARGUMENT);

  // A work area at an odd address, exactly DCL_WORK_AREA_SIZE long
  // (the sanitizer build checks nothing outside it is touched).
  Bytes big = make_binary(50000);
  Bytes packed;
  ASSERT_EQ(dcl_implode(big.data(), big.size(), 0, 4096, packed), DCL_OK);
  Trickle t{&packed, 0, 1000, {}, 0};
  // Moving one byte into the area, which has one byte extra, leaves exactly DCL_WORK_AREA_SIZE.
  // The 50000 bytes of output are far beyond the 4096 byte dictionary, so the window has to slide
  // at this address too.
  EXPECT_EQ(dcl_expand(trickle_read, trickle_write, work.data() + 1, &t), DCL_OK);
  EXPECT_EQ(t.out, big);
}

}  // namespace
