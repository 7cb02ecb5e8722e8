// Seeds for fuzz_fat_image: small FAT12 volumes (64 sectors) with a label,
// files over several clusters and a subdirectory, written by the FAT code.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/pc/dos/fat_image.h"

namespace {

void put16(std::vector<uint8_t>& b, size_t at, unsigned v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string dir = argv[1];
  for (int variant = 0; variant < 3; ++variant) {
    std::vector<uint8_t> b(64 * 512, 0);
    b[0] = 0xEB, b[1] = 0x3C, b[2] = 0x90;
    put16(b, 11, 512);
    b[13] = 1;         // sectors per cluster
    put16(b, 14, 1);   // reserved
    b[16] = 2;         // FATs
    put16(b, 17, 16);  // root entries: one sector
    put16(b, 19, 64);  // sectors
    b[21] = 0xF8;
    put16(b, 22, 1);  // sectors per FAT
    put16(b, 24, 8);  // sectors per track
    put16(b, 26, 2);  // heads
    b[510] = 0x55, b[511] = 0xAA;
    for (size_t fat : {size_t(512), size_t(1024)}) b[fat] = 0xF8, b[fat + 1] = 0xFF, b[fat + 2] = 0xFF;
    std::string path = dir + "/seed" + std::to_string(variant) + ".img";
    if (!write_file(path, b)) return 1;
    std::string error;
    auto img = pc::fat::Image::open(path, false, error);
    if (!img) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    pc::fat::Entry label, sub, file;
    img->create(0, "SEEDDISK", 0x08, 0x21, 0, label);
    std::vector<uint8_t> data(1500 * (variant + 1), uint8_t('a' + variant));
    uint32_t done;
    if (img->create(0, "README.TXT", 0x20, 0x21, 0, file) != 0) return 1;
    img->write(file, 0, data.data(), uint32_t(data.size()), done);
    if (variant > 0 && img->create(0, "SUB", 0x10, 0x21, 0, sub) == 0 &&
        img->create(sub.firstCluster, "INNER.BIN", 0x21, 0x21, 0, file) == 0)
      img->write(file, 0, data.data(), 700, done);
  }
  return 0;
}
