// .zip and .lzh archives made byte by byte, so that the tests and the
// fuzz seeds need no archiver of their own.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

using Bytes = std::vector<uint8_t>;

// A .zip archive of stored members (after an optional program in front,
// offsets counted from the start of the file as a self-extractor has
// them). A link member is stored as a Unix symbolic link.
struct ZipItem {
  std::string name;
  std::string data;
  uint16_t date = 0x1C6F, time = 0x6000;
  bool link = false;
};
Bytes make_zip(const std::vector<ZipItem>& items, const std::string& program = "");

// An .lzh archive of stored (-lh0-) members with level-0 headers.
struct LzhItem {
  std::string name;  // backslash separated
  std::string data;
  uint16_t date = 0x1C6F, time = 0x6000;
};
Bytes make_lzh(const std::vector<LzhItem>& items, const std::string& program = "");

}  // namespace testsupport
