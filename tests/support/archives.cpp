/*
 * Builds archive images in memory, appending little-endian fields and uncompressed data after the
 * optional program bytes. The zip builder goes over the items twice: the first pass writes local
 * headers with data and notes where each began, the second writes the central directory that
 * points back to them. The lzh builder needs one pass, as each of its headers describes only its
 * own member.
 */
#include "tests/support/archives.h"

namespace testsupport {

namespace {

// Low byte first, with bits above the sixteenth dropped. put32 relies on this, so 0x04034b50 comes
// out as 50 4b 03 04.
void put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// Bit-reflected CRC-32 as zip uses it: it starts from all ones and is complemented at the end.
uint32_t crc32(const std::string& s) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char ch : s) {
    crc ^= ch;
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

// Unlike crc32 this starts from zero and has no final complement, so empty data gives 0.
uint16_t crc16(const std::string& s) {
  uint16_t crc = 0;
  for (unsigned char ch : s) {
    crc ^= ch;
    for (int k = 0; k < 8; ++k) crc = uint16_t(crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1);
  }
  return crc;
}

}  // namespace

Bytes make_zip(const std::vector<ZipItem>& items, const std::string& program) {
  Bytes out(program.begin(), program.end());
  std::vector<uint32_t> offsets;
  for (const ZipItem& it : items) {
    // Taken from the size of the whole output, so the length of the program in front is included.
    offsets.push_back(uint32_t(out.size()));
    put32(out, 0x04034b50);
    put16(out, 10);
    put16(out, 0);
    put16(out, 0);  // stored
    put16(out, it.time);
    put16(out, it.date);
    put32(out, crc32(it.data));
    put32(out, uint32_t(it.data.size()));
    put32(out, uint32_t(it.data.size()));
    put16(out, uint32_t(it.name.size()));
    put16(out, 0);
    out.insert(out.end(), it.name.begin(), it.name.end());
    out.insert(out.end(), it.data.begin(), it.data.end());
  }
  uint32_t cd = uint32_t(out.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const ZipItem& it = items[i];
    put32(out, 0x02014b50);
    // The high byte 3 names Unix as the host system, which tells an unpacker to read a file mode
    // from the upper half of the attributes written below.
    put16(out, it.link ? (3 << 8) | 20 : 20);
    put16(out, 10);
    put16(out, 0);
    put16(out, 0);
    put16(out, it.time);
    put16(out, it.date);
    put32(out, crc32(it.data));
    put32(out, uint32_t(it.data.size()));
    put32(out, uint32_t(it.data.size()));
    put16(out, uint32_t(it.name.size()));
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    // Octal 0120777 is a symbolic link with all permissions. Other members get only the DOS
    // archive bit, 0x20.
    put32(out, it.link ? 0120777u << 16 : 0x20);
    put32(out, offsets[i]);
    out.insert(out.end(), it.name.begin(), it.name.end());
  }
  // Must be measured before the end record is appended, or that record would be counted in.
  uint32_t cdSize = uint32_t(out.size()) - cd;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, uint32_t(items.size()));
  put16(out, uint32_t(items.size()));
  put32(out, cdSize);
  put32(out, cd);
  put16(out, 0);
  return out;
}

Bytes make_lzh(const std::vector<LzhItem>& items, const std::string& program) {
  Bytes out(program.begin(), program.end());
  for (const LzhItem& it : items) {
    Bytes body;
    const char method[] = "-lh0-";
    // Stops after five characters to leave out the terminating zero of the array.
    body.insert(body.end(), method, method + 5);
    put32(body, uint32_t(it.data.size()));
    put32(body, uint32_t(it.data.size()));
    put16(body, it.time);
    put16(body, it.date);
    body.push_back(0x20);
    body.push_back(0);  // level 0
    body.push_back(uint8_t(it.name.size()));
    body.insert(body.end(), it.name.begin(), it.name.end());
    put16(body, crc16(it.data));
    // The checksum covers the header without its first two bytes, the size and the sum itself,
    // modulo 256.
    uint8_t sum = 0;
    for (uint8_t b : body) sum = uint8_t(sum + b);
    // The size must fit one byte. The fixed fields take 22 bytes, so a name may have at most 233.
    out.push_back(uint8_t(body.size()));
    out.push_back(sum);
    out.insert(out.end(), body.begin(), body.end());
    out.insert(out.end(), it.data.begin(), it.data.end());
  }
  // A header size of zero marks the end of the archive.
  out.push_back(0);
  return out;
}

}  // namespace testsupport
