// A .zip archive of one stored member, enough for the PC's pkunzip.
#pragma once
#include <stdint.h>

#include <string>

namespace testsupport {

inline std::string zip_of(const std::string& name, const std::string& data) {
  // The braces build a string of exactly two characters, so zero bytes are kept as data.
  auto u16 = [](uint32_t v) { return std::string{char(v), char(v >> 8)}; };
  auto u32 = [&](uint32_t v) { return u16(v & 0xFFFF) + u16(v >> 16); };
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char ch : data) {
    crc ^= ch;
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  crc = ~crc;
  // The run of fields that local and central headers have in common, from the version needed to
  // the extra-field length.
  std::string common = u16(10) + u16(0) + u16(0) + u16(0x6000) + u16(0x1C6F) + u32(crc) + u32(uint32_t(data.size())) +
                       u32(uint32_t(data.size())) + u16(uint32_t(name.size())) + u16(0);
  std::string local = u32(0x04034b50) + common + name + data;
  std::string central = u32(0x02014b50) + u16(20) + common + u16(0) + u16(0) + u16(0) + u32(0x20) + u32(0) + name;
  // Nothing precedes the local header, so its offset is 0 and the directory starts at
  // local.size().
  return local + central + u32(0x06054b50) + u16(0) + u16(0) + u16(1) + u16(1) + u32(uint32_t(central.size())) +
         u32(uint32_t(local.size())) + u16(0);
}

}  // namespace testsupport
