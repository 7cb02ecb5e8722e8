// Writes the seed corpus of the archive scanner fuzzer into a directory:
//   fuzz_archive_seeds DIR
// .zip archives (plain, with directories and a link, behind a program)
// and .lzh archives with headers of levels 0, 1 and 2.
#include <stdio.h>

#include <string>

#include "tests/support/archives.h"

using testsupport::Bytes;

namespace {

bool write_file(const std::string& path, const Bytes& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && ok;
}

void put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void put32(Bytes& b, size_t at, uint32_t v) {
  put16(b, at, uint16_t(v));
  put16(b, at + 2, uint16_t(v >> 16));
}

// One stored member with a level-1 header: the name in the base header,
// the directory in an extended one.
Bytes lzh_level1(const std::string& directory, const std::string& name, const std::string& data) {
  size_t headerLength = 27 + name.size();
  size_t extension = 3 + directory.size();
  Bytes b(headerLength, 0);
  b[0] = uint8_t(headerLength - 2);
  std::string method = "-lh0-";
  for (size_t i = 0; i < 5; ++i) b[2 + i] = uint8_t(method[i]);
  put32(b, 7, uint32_t(data.size() + extension));
  put32(b, 11, uint32_t(data.size()));
  b[20] = 1;
  b[21] = uint8_t(name.size());
  for (size_t i = 0; i < name.size(); ++i) b[22 + i] = uint8_t(name[i]);
  b[22 + name.size() + 2] = 'U';
  put16(b, headerLength - 2, uint16_t(extension));
  b.push_back(0x02);
  b.insert(b.end(), directory.begin(), directory.end());
  b.push_back(0);
  b.push_back(0);
  uint8_t sum = 0;
  for (size_t i = 2; i < headerLength; ++i) sum = uint8_t(sum + b[i]);
  b[1] = sum;
  b.insert(b.end(), data.begin(), data.end());
  b.push_back(0);
  return b;
}

// One stored member with a level-2 header: the name in an extended header.
Bytes lzh_level2(const std::string& name, const std::string& data) {
  size_t extension = 3 + name.size();
  size_t total = 26 + extension + 3;
  Bytes b(26, 0);
  put16(b, 0, uint16_t(total));
  std::string method = "-lh0-";
  for (size_t i = 0; i < 5; ++i) b[2 + i] = uint8_t(method[i]);
  put32(b, 7, uint32_t(data.size()));
  put32(b, 11, uint32_t(data.size()));
  b[20] = 2;
  b[23] = 'U';
  put16(b, 24, uint16_t(extension));
  b.push_back(0x01);
  b.insert(b.end(), name.begin(), name.end());
  b.push_back(uint8_t(3));  // next: a Unix mode header
  b.push_back(0);
  b.push_back(0x50);
  b.push_back(0);
  b.push_back(0);
  b.insert(b.end(), data.begin(), data.end());
  b.push_back(0);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: fuzz_archive_seeds DIR\n");
    return 2;
  }
  std::string dir = argv[1];
  const std::string program(600, 'M');
  const std::pair<const char*, Bytes> seeds[] = {
      {"zip", testsupport::make_zip({{"readme.txt", "hello"}, {"sub/", ""}, {"sub/data.bin", "\x01\x02"}})},
      {"zip-link", testsupport::make_zip({{"a.txt", "A"}, {"up", "../x", 0x1C6F, 0x6000, true}})},
      {"zip-sfx", testsupport::make_zip({{"setup.txt", "sfx"}}, program)},
      {"zip-empty", testsupport::make_zip({})},
      {"lzh", testsupport::make_lzh({{"OLD.TXT", "lzh"}, {"SUB\\X.TXT", "x"}})},
      {"lzh-sfx", testsupport::make_lzh({{"LHA.TXT", "sfx lzh"}}, program)},
      {"lzh-level1", lzh_level1("SUB", "ONE.TXT", "one")},
      {"lzh-level2", lzh_level2("TWO.TXT", "two")},
  };
  for (const auto& [name, bytes] : seeds)
    if (!write_file(dir + "/" + name, bytes)) return 1;
  return 0;
}
