// FAT image fuzzer: any bytes as a disk image. Opening must refuse or
// accept without reading outside the image; on an accepted image, reading
// every file and directory and then writing (a file grown over clusters,
// a directory, a rename, a deletion) must leave an image that opens again.
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/pc/dos/fat_image.h"

namespace {

void walk(pc::fat::Image& img, uint32_t dir, int depth) {
  std::vector<pc::fat::Entry> entries;
  if (depth > 8 || img.list(dir, entries) != 0) return;
  std::vector<uint8_t> buf(4096);
  for (const pc::fat::Entry& e : entries) {
    if (e.name == "." || e.name == ".." || (e.attributes & 0x08)) continue;
    if (e.attributes & 0x10) {
      walk(img, e.firstCluster, depth + 1);
      continue;
    }
    uint32_t done = 0;
    for (uint32_t at = 0; at < e.size && at < 65536; at += 4096) img.read(e, at, buf.data(), 4096, done);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fd = memfd_create("image", 0);
  if (fd < 0) return 0;
  if (write(fd, data, size) != ssize_t(size)) {
    close(fd);
    return 0;
  }
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  std::string error;
  auto img = pc::fat::Image::open(path, false, error);
  if (!img) {
    if (error.empty()) abort();
    close(fd);
    return 0;
  }
  walk(*img, 0, 0);
  img->label();
  img->free_clusters();
  pc::fat::Entry dir, file;
  std::vector<uint8_t> bytes(3000, 0x5A);
  uint32_t done = 0;
  if (img->create(0, "FUZZ", 0x10, 0x21, 0, dir) == 0 &&
      img->create(dir.firstCluster, "F.TXT", 0x20, 0x21, 0, file) == 0) {
    img->write(file, 0, bytes.data(), uint32_t(bytes.size()), done);
    img->write(file, 10000, bytes.data(), 100, done);
    img->truncate(file, 1234);
    img->rename(file, 0, "G.TXT");
    pc::fat::Entry again;
    if (img->find(0, "G.TXT", again) == 0) img->remove(again);
  }
  if (!pc::fat::Image::open(path, true, error)) {
    // What we wrote must not break an image that was whole.
    abort();
  }
  close(fd);
  return 0;
}
