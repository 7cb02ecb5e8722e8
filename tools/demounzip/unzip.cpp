// Zip reading and inflating for PKUNZIP.COM (see unzip.h).
#include "tools/demounzip/unzip.h"

namespace demounzip {
namespace {

constexpr uint32_t kEndSignature = 0x06054B50, kCentralSignature = 0x02014B50, kLocalSignature = 0x04034B50;
constexpr int kPathSize = 128;
constexpr uint16_t kWindowSize = 32768;

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return uint32_t(le16(p)) | uint32_t(le16(p + 2)) << 16; }

// n is the length without the closing NUL, so at most 127 characters fit. On false the text may
// have lost its NUL, and the caller must give it up.
bool append(char* dest, int& n, const char* text) {
  for (; *text; ++text) {
    if (n + 1 >= kPathSize) return false;
    dest[n++] = *text;
  }
  dest[n] = 0;
  return true;
}

uint32_t crcTable[256];

// Builds the table for the bit-reversed CRC-32 that zip uses. It must run before the first
// flush_window, which looks up one entry per output byte.
void make_crc_table() {
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    crcTable[i] = c;
  }
}

// The archive's messages name the problem; the caller adds nothing.
struct Run {
  const Io* io;
  // Holds the last failure, so that unzip_archive can return it whichever helper failed.
  Status status;
  void say(const char* a, const char* b = "", const char* c = "") {
    io->say(io->context, a);
    io->say(io->context, b);
    io->say(io->context, c);
    io->say(io->context, "\n");
  }
  Status fail(Status s, const char* a, const char* b = "", const char* c = "") {
    say(a, b, c);
    status = s;
    return s;
  }
};

// --- inflate (RFC 1951) ---

struct Huffman {
  uint16_t count[16];    // codes of each length
  uint16_t symbol[288];  // symbols in code order
};

// The member's compressed bytes, read in pieces, and its output through
// the 32 KB window, which is written out each time it fills.
struct Inflater {
  const Io* io;
  // Offsets in the archive: pos is the next byte to fetch, end lies just past the member's
  // compressed data.
  uint32_t pos, end;
  uint8_t buffer[512];
  uint16_t have, next;
  // Bits fetched but not yet used, the next one lowest; bitCount tells how many of them are valid.
  uint32_t bits;
  int bitCount;
  // Set when input runs out or output passes the limit, and not cleared until the next member.
  // Reading then goes on with zero bytes, so loops must check it to come to an end.
  bool broken;
  int handle;
  // Kept apart from broken, so that a failed write is reported as such and not as a damaged
  // archive.
  bool writeFailed;
  uint8_t window[kWindowSize];
  // Both the place of the next byte and the number of bytes not yet written out. It goes back to 0
  // as soon as the window is full.
  uint16_t windowPos;
  uint32_t total, limit, crc;
  Huffman lit, dist;
};

Inflater inf;

// Refills the buffer with up to 512 bytes when it is used up, never past the member's end. No
// bytes left and a short read are both treated as damage.
uint8_t next_byte() {
  if (inf.next == inf.have) {
    uint32_t left = inf.end - inf.pos;
    uint16_t n = left > sizeof inf.buffer ? uint16_t(sizeof inf.buffer) : uint16_t(left);
    if (n == 0 || inf.io->read_at(inf.io->context, inf.pos, inf.buffer, n) != n) {
      inf.broken = true;
      return 0;
    }
    inf.pos += n;
    inf.have = n;
    inf.next = 0;
  }
  return inf.buffer[inf.next++];
}

// Deflate packs its fields from the lowest bit up. With the byte B5h fetched, take_bits(3) returns
// 5 and leaves the five bits 10110. Fewer than 8 bits remain after a call that asked for any, and
// no caller asks for more than 13, so 32 bits are ample. A request for 0 bits returns 0 and reads
// nothing.
uint32_t take_bits(int n) {
  while (inf.bitCount < n) {
    inf.bits |= uint32_t(next_byte()) << inf.bitCount;
    inf.bitCount += 8;
  }
  uint32_t v = inf.bits & ((uint32_t(1) << n) - 1);
  inf.bits >>= n;
  inf.bitCount -= n;
  return v;
}

// The CRC is brought up to date here and not in put, so it is complete only after the last flush.
// A failed write just sets the flag; extract looks at it once the data has been worked through.
void flush_window() {
  if (inf.windowPos == 0) return;
  uint32_t c = inf.crc;
  for (uint16_t i = 0; i < inf.windowPos; ++i) c = crcTable[(c ^ inf.window[i]) & 0xFF] ^ (c >> 8);
  inf.crc = c;
  if (inf.io->write(inf.io->context, inf.handle, inf.window, inf.windowPos) < 0) inf.writeFailed = true;
  inf.windowPos = 0;
}

void put(uint8_t b) {
  if (inf.total == inf.limit) {
    inf.broken = true;  // more data than the directory says
    return;
  }
  ++inf.total;
  // The window keeps its bytes after a flush: back references read them.
  inf.window[inf.windowPos++] = b;
  if (inf.windowPos == kWindowSize) flush_window();
}

// Turns code lengths into the two tables decode uses. Lengths 2, 1, 3, 3 for symbols 0 to 3 give
// counts of 1, 1 and 2 for lengths 1 to 3, and the symbol order 1, 0, 2, 3. Length 0 means that
// the symbol has no code. A set that leaves codes unused is accepted, as the fixed distance code
// needs.
bool build(Huffman& h, const uint8_t* lengths, int n) {
  uint16_t offsets[16];
  for (int i = 0; i < 16; ++i) h.count[i] = 0;
  for (int i = 0; i < n; ++i) ++h.count[lengths[i]];
  h.count[0] = 0;
  int32_t left = 1;  // up to 2^15 for an empty code: past a 16-bit int
  for (int len = 1; len < 16; ++len) {
    left = left * 2 - h.count[len];
    if (left < 0) return false;  // more codes than the lengths allow
  }
  // offsets[len] is where the symbols of that length begin in symbol. Filling in rising symbol
  // order gives the order in which deflate assigns codes of equal length.
  offsets[1] = 0;
  for (int len = 1; len < 15; ++len) offsets[len + 1] = uint16_t(offsets[len] + h.count[len]);
  for (int i = 0; i < n; ++i)
    if (lengths[i]) h.symbol[offsets[lengths[i]]++] = uint16_t(i);
  return true;
}

// Codes are read bit by bit, first bit the highest; codes of one length
// are consecutive numbers, after the shorter ones' range doubled.
int decode(const Huffman& h) {
  // first is the lowest code of the current length and index the place of its symbol. With the
  // code 2, 1, 3, 3 from build, the bits 1, 1, 0 go as follows: 1 is past the one code of length
  // 1, 3 is past the one of length 2, and then code 6 equals first, so symbol[2], which is 2, is
  // returned.
  int code = 0, first = 0, index = 0;
  for (int len = 1; len < 16; ++len) {
    code |= int(take_bits(1));
    int count = h.count[len];
    if (code - first < count) return h.symbol[index + code - first];
    index += count;
    first = (first + count) << 1;
    code <<= 1;
    // The match is tested before this, so a symbol made from missing input can still be returned;
    // callers check broken as well.
    if (inf.broken) return -1;
  }
  return -1;
}

const uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const uint16_t kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

bool codes() {
  for (;;) {
    int sym = decode(inf.lit);
    if (sym < 0 || inf.broken) return false;
    if (sym < 256) {
      put(uint8_t(sym));
      continue;
    }
    if (sym == 256) return true;
    sym -= 257;
    // Symbols 286 and 287 have codes in the fixed table but stand for no length.
    if (sym >= 29) return false;
    // Symbol 266 is index 9: base 13 and one extra bit, so a length of 13 or 14.
    uint32_t length = kLengthBase[sym] + take_bits(kLengthExtra[sym]);
    int d = decode(inf.dist);
    if (d < 0 || d >= 30) return false;
    uint32_t distance = kDistBase[d] + take_bits(kDistExtra[d]);
    // Without this check, bytes left in the window by an earlier member could be copied. The copy
    // below goes byte by byte, because a distance shorter than the length reads bytes it has just
    // put: distance 1 and length 5 repeat the last byte five times. The mask wraps the place
    // around, so that position 2 less distance 5 becomes 32765.
    if (distance > inf.total) return false;  // before the member's start
    while (length--) put(inf.window[uint16_t(inf.windowPos - distance) & (kWindowSize - 1)]);
    if (inf.broken) return false;
  }
}

bool stored_block() {
  // Fewer than 8 bits are held at this point, all of them from the byte already begun, so dropping
  // them loses nothing of the block's data.
  inf.bits = 0, inf.bitCount = 0;  // to the byte boundary
  uint8_t h[4];
  for (uint8_t& b : h) b = next_byte();
  uint16_t len = le16(h), nlen = le16(h + 2);
  // The length is followed by its complement: 5 must come with FFFAh.
  if (inf.broken || len != uint16_t(~nlen)) return false;
  while (len--) put(next_byte());
  return !inf.broken;
}

bool fixed_block() {
  uint8_t lengths[288];
  // The fixed code is rebuilt for each such block, because a dynamic block overwrites the same
  // tables. Its lengths are constants that fit, so build cannot fail.
  for (int i = 0; i < 288; ++i) lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
  build(inf.lit, lengths, 288);
  for (int i = 0; i < 30; ++i) lengths[i] = 5;
  build(inf.dist, lengths, 30);
  return codes();
}

bool dynamic_block() {
  static const uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  uint8_t lengths[320];
  int nlit = int(take_bits(5)) + 257, ndist = int(take_bits(5)) + 1, ncode = int(take_bits(4)) + 4;
  // The 5-bit fields could give 288 and 32, more than deflate has symbols for. Within these limits
  // the two sets need at most 316 places in lengths.
  if (nlit > 286 || ndist > 30) return false;
  // Lengths come in the order of kOrder, and those not sent must be set to 0, as the array starts
  // out unset.
  for (int i = 0; i < 19; ++i) lengths[kOrder[i]] = i < ncode ? uint8_t(take_bits(3)) : 0;
  // inf.lit holds the code for the lengths for now; it is rebuilt below, after the last length has
  // been decoded.
  if (inf.broken || !build(inf.lit, lengths, 19)) return false;
  // Literal and distance lengths form one sequence, and a repeat may run from the first set into
  // the second. They are split only when the tables are built.
  for (int i = 0; i < nlit + ndist;) {
    int sym = decode(inf.lit);
    if (sym < 0 || inf.broken) return false;
    if (sym < 16) {
      lengths[i++] = uint8_t(sym);
      continue;
    }
    uint8_t value = 0;
    int repeat;
    if (sym == 16) {
      // Symbol 16 repeats the length before it, and at the start there is none.
      if (i == 0) return false;
      value = lengths[i - 1];
      repeat = 3 + int(take_bits(2));
    } else if (sym == 17) {
      repeat = 3 + int(take_bits(3));
    } else {
      repeat = 11 + int(take_bits(7));
    }
    if (i + repeat > nlit + ndist) return false;
    while (repeat--) lengths[i++] = value;
  }
  if (lengths[256] == 0) return false;  // no end of block
  if (!build(inf.lit, lengths, nlit) || !build(inf.dist, lengths + nlit, ndist)) return false;
  return codes();
}

// Window, total and leftover bits carry over from block to block, so a back reference may reach
// into an earlier block. Block type 3 is not defined and fails.
bool inflate() {
  for (;;) {
    int last = int(take_bits(1));
    int type = int(take_bits(2));
    bool ok = type == 0 ? stored_block() : type == 1 ? fixed_block() : type == 2 ? dynamic_block() : false;
    if (!ok || inf.broken) return false;
    if (last) return true;
  }
}

// --- names and paths ---

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Refusing the colon also keeps out drive letters. The cast lets bytes from 80h up pass where char
// is signed.
bool allowed_in_name(char c) {
  if (uint8_t(c) <= 0x20 || c == 0x7F) return false;
  for (const char* bad = "\"*+,:;<=>?[]|"; *bad; ++bad)
    if (c == *bad) return false;
  return true;
}

// The member's path below the target: its directories only with -d.
bool member_path(char* out, const char* target, const char* name, bool paths) {
  // With target C:\DEMO and name SUB/A.TXT the result is C:\DEMO\SUB\A.TXT with paths and
  // C:\DEMO\A.TXT without. An empty target gets no backslash, so the path stays relative to the
  // current directory.
  int n = 0;
  out[0] = 0;
  if (!append(out, n, target)) return false;
  if (n > 0 && !is_separator(out[n - 1]) && !append(out, n, "\\")) return false;
  const char* start = name;
  if (!paths)
    for (const char* p = name; *p; ++p)
      if (is_separator(*p)) start = p + 1;
  for (const char* p = start; *p; ++p) {
    char c[2] = {is_separator(*p) ? '\\' : *p, 0};
    if (!append(out, n, c)) return false;
  }
  return true;
}

// Makes each directory of the path below its root, up to its last '\'.
void make_parents(const Io& io, char* path) {
  // For C:\A\B\F.TXT this makes C:\A and then C:\A\B, cutting the path at each backslash for the
  // call and putting it back. The result is not looked at, since a directory that exists also
  // gives an error; one that is really missing shows when the file is created.
  int root = path[0] && path[1] == ':' ? 2 : 0;
  if (path[root] == '\\') ++root;
  for (int i = root + 1; path[i]; ++i) {
    if (path[i] != '\\') continue;
    path[i] = 0;
    io.make_dir(io.context, path);
    path[i] = '\\';
  }
}

// --- the archive ---

struct Entry {
  uint16_t flags, method, time, date;
  // These come from the central directory. The local header is not asked for sizes or CRC, as
  // archives written in one pass may leave them 0 there.
  uint32_t crc, packed, size, local;
  char name[kPathSize];
  bool directory;
};

// The central directory entry at *offset, advancing it.
Status read_entry(Run& run, uint32_t& offset, uint32_t end, Entry& e) {
  uint8_t h[46];
  if (offset + 46 > end || run.io->read_at(run.io->context, offset, h, 46) != 46 || le32(h) != kCentralSignature)
    return run.fail(UNZIP_DAMAGED, "PKUNZIP: damaged archive: bad central directory");
  e.flags = le16(h + 8), e.method = le16(h + 10), e.time = le16(h + 12), e.date = le16(h + 14);
  e.crc = le32(h + 16), e.packed = le32(h + 20), e.size = le32(h + 24), e.local = le32(h + 42);
  uint16_t nameLength = le16(h + 28);
  // The name, an extra field and a comment follow the 46 fixed bytes. With a name of 9 characters
  // and nothing else, the next entry is 55 bytes on.
  uint32_t next = offset + 46 + nameLength + le16(h + 30) + le16(h + 32);
  if (next > end) return run.fail(UNZIP_DAMAGED, "PKUNZIP: damaged archive: bad central directory");
  if (nameLength >= kPathSize) return run.fail(UNZIP_UNSAFE_NAME, "PKUNZIP: member name too long");
  if (run.io->read_at(run.io->context, offset + 46, reinterpret_cast<uint8_t*>(e.name), nameLength) != nameLength)
    return run.fail(UNZIP_CANNOT_READ, "PKUNZIP: cannot read the archive");
  e.name[nameLength] = 0;
  // The later checks stop at the first NUL, so text behind one would escape them.
  for (int i = 0; i < nameLength; ++i)
    if (e.name[i] == 0) return run.fail(UNZIP_UNSAFE_NAME, "PKUNZIP: unsafe member name");
  e.directory = nameLength > 0 && is_separator(e.name[nameLength - 1]);
  offset = next;
  return UNZIP_OK;
}

Status check_entry(Run& run, const Entry& e) {
  if (!is_safe_name(e.name)) return run.fail(UNZIP_UNSAFE_NAME, "PKUNZIP: unsafe member name refused: ", e.name);
  if (e.flags & 1) return run.fail(UNZIP_UNSUPPORTED, "PKUNZIP: encrypted member: ", e.name);
  if (e.method != 0 && e.method != 8) return run.fail(UNZIP_UNSUPPORTED, "PKUNZIP: unknown method: ", e.name);
  // In zip, all bits set means that the real value stands in a Zip64 field.
  if (e.packed == 0xFFFFFFFF || e.size == 0xFFFFFFFF || e.local == 0xFFFFFFFF)
    return run.fail(UNZIP_UNSUPPORTED, "PKUNZIP: member too large: ", e.name);
  // Compared by subtraction, since the sum of two 32-bit values could wrap; the first test keeps
  // the difference from going below zero.
  if (e.local >= run.io->archiveSize || e.packed > run.io->archiveSize - e.local)
    return run.fail(UNZIP_DAMAGED, "PKUNZIP: damaged archive: ", e.name);
  return UNZIP_OK;
}

// Whether an existing file at path is to be replaced by the member.
bool replaces(Run& run, const Options& o, const Entry& e, const char* path) {
  // A path with no file is always free to write, and overwrite goes before newer. With newer, the
  // date forms the high half, so the time decides only between equal dates; a file with the same
  // stamp stays, without a message.
  uint16_t date, time;
  if (!run.io->file_time(run.io->context, path, &date, &time)) return true;
  if (o.overwrite) return true;
  if (o.newer) return (uint32_t(e.date) << 16 | e.time) > (uint32_t(date) << 16 | time);
  run.say(" Exists, not replaced: ", path);
  return false;
}

Status extract(Run& run, const Options& o, const Entry& e, char* path) {
  const Io& io = *run.io;
  make_parents(io, path);  // a directory member's path ends in '\'
  if (e.directory) return UNZIP_OK;
  if (!replaces(run, o, e, path)) return UNZIP_OK;

  uint8_t h[30];
  if (io.read_at(io.context, e.local, h, 30) != 30 || le32(h) != kLocalSignature)
    return run.fail(UNZIP_DAMAGED, "PKUNZIP: damaged archive: ", e.name);
  // The name and extra lengths are taken from the local header, because its extra field may differ
  // from the one in the central directory.
  uint32_t data = e.local + 30 + le16(h + 26) + le16(h + 28);
  if (data > io.archiveSize || e.packed > io.archiveSize - data)
    return run.fail(UNZIP_DAMAGED, "PKUNZIP: damaged archive: ", e.name);

  // The temporary file lies beside the member, so the rename stays on
  // its drive and directory.
  char temp[kPathSize];
  // For C:\DEMO\A.TXT, cut is 8 and the temporary file is C:\DEMO\~UNZIP~.TMP. A file already at
  // the member's path is left alone until the new data has proved good.
  int n = 0, cut = 0;
  temp[0] = 0;
  append(temp, n, path);
  for (int i = 0; temp[i]; ++i)
    if (temp[i] == '\\') cut = i + 1;
  temp[cut] = 0;
  n = cut;
  if (!append(temp, n, "~UNZIP~.TMP")) return run.fail(UNZIP_CANNOT_WRITE, "PKUNZIP: path too long: ", path);

  run.say(e.method == 8 ? " Inflating: " : " Extracting: ", path);
  // The state is shared by all members, so each field is set anew. The window is not cleared: with
  // total at 0, codes refuses references to its old bytes.
  inf.io = &io;
  inf.pos = data, inf.end = data + e.packed;
  inf.have = inf.next = 0;
  inf.bits = 0, inf.bitCount = 0;
  inf.broken = false, inf.writeFailed = false;
  inf.windowPos = 0;
  inf.total = 0, inf.limit = e.size, inf.crc = 0xFFFFFFFF;
  inf.handle = io.create(io.context, temp);
  if (inf.handle < 0) return run.fail(UNZIP_CANNOT_WRITE, "PKUNZIP: cannot create ", temp);
  bool ok;
  if (e.method == 8) {
    ok = inflate();
  } else {
    // Stored data goes through put as well, so it gets the same limit and CRC. Fewer bytes than
    // the directory says are caught by the comparison of totals below.
    for (uint32_t i = 0; i < e.packed && !inf.broken; ++i) put(next_byte());
    ok = !inf.broken;
  }
  // Writes what is left in the window. It must come before the CRC is compared and the file is
  // closed.
  flush_window();
  ok = ok && inf.total == e.size && (inf.crc ^ 0xFFFFFFFF) == e.crc;
  bool written = !inf.writeFailed && io.close(io.context, inf.handle, e.date, e.time) >= 0;
  if (!ok || !written) {
    io.remove(io.context, temp);
    if (!written) return run.fail(UNZIP_CANNOT_WRITE, "PKUNZIP: cannot write ", path);
    return run.fail(UNZIP_DAMAGED, "PKUNZIP: damaged archive (bad data or CRC): ", e.name);
  }
  uint16_t date, time;
  // DOS does not rename onto an existing name, so the old file has to go first.
  if (io.file_time(io.context, path, &date, &time)) io.remove(io.context, path);
  if (io.rename(io.context, temp, path) < 0) {
    io.remove(io.context, temp);
    return run.fail(UNZIP_CANNOT_WRITE, "PKUNZIP: cannot write ", path);
  }
  return UNZIP_OK;
}

// The end of central directory record: within the last 64 KB + 22 bytes.
Status find_directory(Run& run, uint32_t& start, uint32_t& end, uint16_t& count) {
  const Io& io = *run.io;
  uint8_t piece[256 + 4];
  uint32_t size = io.archiveSize;
  if (size < 22) return run.fail(UNZIP_DAMAGED, "PKUNZIP: damaged archive: not a zip file");
  // A comment of up to 65535 bytes may follow the 22-byte record, so the signature cannot lie
  // further back than this.
  uint32_t lowest = size > 65535 + 22 ? size - 65535 - 22 : 0;
  uint32_t at = size - 22;
  for (;;) {
    uint32_t from = at >= 256 ? at - 256 : 0;
    if (from < lowest) from = lowest;
    // The 4 extra bytes let a signature that crosses two pieces be found whole. For a size of
    // 1000, at is 978 and from is 722, so 260 bytes are read and the offsets 978 down to 722 are
    // tried. The next piece ends its search at 722.
    uint16_t n = uint16_t(at - from + 4);
    if (io.read_at(io.context, from, piece, n) != n)
      return run.fail(UNZIP_CANNOT_READ, "PKUNZIP: cannot read the archive");
    for (int i = n - 4; i >= 0; --i) {
      if (le32(piece + i) != kEndSignature) continue;
      uint8_t h[22];
      uint32_t record = from + uint32_t(i);
      if (io.read_at(io.context, record, h, 22) != 22)
        return run.fail(UNZIP_CANNOT_READ, "PKUNZIP: cannot read the archive");
      // A nonzero disk number, or fewer entries on this disk than in total, marks an archive split
      // over disks.
      if (le16(h + 4) != 0 || le16(h + 6) != 0 || le16(h + 8) != le16(h + 10))
        return run.fail(UNZIP_UNSUPPORTED, "PKUNZIP: archives on several disks are not taken");
      count = le16(h + 10);
      uint32_t length = le32(h + 12);
      start = le32(h + 16);
      // The directory must end at or before this record; the first test keeps the subtraction from
      // wrapping.
      if (start > record || length > record - start)
        return run.fail(UNZIP_DAMAGED, "PKUNZIP: damaged archive: bad central directory");
      end = start + length;
      return UNZIP_OK;
    }
    if (from == lowest) return run.fail(UNZIP_DAMAGED, "PKUNZIP: damaged archive: not a zip file");
    at = from;
  }
}

}  // namespace

// Takes SUB/A.TXT and the directory SUB/, and refuses an empty name, /A, A//B, ../A and C:\A. Both
// kinds of slash separate parts, and an empty part is allowed only at the end, after a final
// separator. That keeps a member from naming a place outside the target.
bool is_safe_name(const char* name) {
  if (!name[0] || is_separator(name[0])) return false;
  const char* part = name;
  for (const char* p = name;; ++p) {
    if (*p && !is_separator(*p)) {
      if (!allowed_in_name(*p)) return false;
      continue;
    }
    int len = int(p - part);
    bool lastOfDirectory = *p == 0 && len == 0 && p != name;
    // No part may start with a dot: some DOS shells take "..." for two
    // levels up, and DOS names never start so.
    if (!lastOfDirectory && (len == 0 || part[0] == '.')) return false;
    if (*p == 0) return true;
    part = p + 1;
  }
}

// Goes through the directory twice: first to check each entry and the length of its path, then to
// extract. A bad name or unknown method in the last entry thus stops the run before the first file
// is made. Damaged data shows only in the second pass, and members extracted before it stay.
Status unzip_archive(const Io& io, const char* targetDir, const Options& options) {
  Run run{&io, UNZIP_OK};
  make_crc_table();
  uint32_t start, end;
  uint16_t count;
  if (find_directory(run, start, end, count) != UNZIP_OK) return run.status;

  // Every name is checked before anything is written.
  static Entry e;
  static char path[kPathSize];
  uint32_t offset = start;
  for (uint16_t i = 0; i < count; ++i) {
    if (read_entry(run, offset, end, e) != UNZIP_OK || check_entry(run, e) != UNZIP_OK) return run.status;
    if (!member_path(path, targetDir, e.name, options.paths))
      return run.fail(UNZIP_UNSAFE_NAME, "PKUNZIP: path too long: ", e.name);
  }

  // An empty name leaves the target with a closing backslash, so make_parents makes the target
  // itself too, even for an archive without members.
  if (!member_path(path, targetDir, "", false)) return run.fail(UNZIP_USAGE, "PKUNZIP: target too long");
  make_parents(io, path);
  offset = start;
  for (uint16_t i = 0; i < count; ++i) {
    read_entry(run, offset, end, e);
    member_path(path, targetDir, e.name, options.paths);
    if (!options.paths && e.directory) continue;
    if (extract(run, options, e, path) != UNZIP_OK) return run.status;
  }
  return UNZIP_OK;
}

}  // namespace demounzip
