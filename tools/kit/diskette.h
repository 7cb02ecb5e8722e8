// Diskettes as the kit lays files out on them: the standard DOS formats,
// what a file costs on one (whole clusters, a directory entry), and the
// one way the kit's options read a size.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

struct DisketteFormat {
  const char* name;     // "1.44m"
  int mformatSize;      // mformat -f: the size in KB
  uint64_t imageBytes;  // bytes of the whole image
  uint32_t clusterBytes;
  uint32_t clusters;     // data clusters
  uint32_t rootEntries;  // the volume label takes one of them
  uint64_t room() const { return uint64_t(clusterBytes) * clusters; }
};

// 360k, 720k, 1.2m, 1.44m, 2.88m.
const std::vector<DisketteFormat>& diskette_formats();
// The format of that name (any case), or of an image of that many bytes.
const DisketteFormat* format_named(const std::string& name);
const DisketteFormat* format_of_image(uint64_t bytes);

// A size in the kit's options: a diskette's name gives the room it has for
// files (1.44m: 1457664 bytes); digits with K give KB of 1024 bytes, with M
// MB of 1024 K, without a suffix bytes. False when it is none of these.
bool parse_kit_size(const std::string& text, uint64_t* bytes);
extern const char kSizeHelp[];

// A diskette of a format with room limited to `bytes`: a byte count gives
// the smallest standard format that holds it. "" or why not.
struct DisketteSize {
  DisketteFormat format{};
  uint64_t room = 0;  // bytes of clusters the layout may use
  std::string text;   // as the user gave it
};
std::string parse_diskette_size(const std::string& text, DisketteSize* out);

// What the files of one diskette take: clusters and root entries.
struct DiskUse {
  uint64_t clusters = 0;
  uint32_t rootEntries = 1;  // the volume label
  uint64_t fileBytes = 0;
};

// One file or directory on a diskette, by its DOS path (A\B\NAME.EXT).
struct DiskFile {
  std::string dosPath;
  uint64_t size = 0;
  std::string host;  // where its bytes are; "" for a directory
  uint16_t date = 0, time = 0;
  uint8_t attributes = 0x20;
  bool directory = false;
};

// The clusters and root entries a set of files (directories implied by
// their paths) needs on a format.
DiskUse disk_use(const std::vector<DiskFile>& files, const DisketteFormat& f);
uint64_t clusters_of(uint64_t bytes, const DisketteFormat& f);

// "1,457,664".
std::string grouped(uint64_t n);

}  // namespace kit
