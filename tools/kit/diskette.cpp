/*
 * Turns sizes and file lists into diskette terms: which standard format is meant, how much room it
 * has, and how many clusters and root entries a set of files takes. The two parsers share
 * format_named, so a format's name means its room for files in both. disk_use gives the figures
 * that the checks and the layout compare with that room.
 */
#include "tools/kit/diskette.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <set>

namespace kit {

// Ordered by rising room, which parse_diskette_size depends on. The table is static, so pointers
// into it stay valid.
const std::vector<DisketteFormat>& diskette_formats() {
  // As DOS formats them: 512-byte sectors, one boot sector, two FATs.
  static const std::vector<DisketteFormat> formats = {
      {"360k", 360, 368640, 1024, 354, 112},     {"720k", 720, 737280, 1024, 713, 112},
      {"1.2m", 1200, 1228800, 512, 2371, 224},   {"1.44m", 1440, 1474560, 512, 2847, 224},
      {"2.88m", 2880, 2949120, 1024, 2863, 240},
  };
  return formats;
}

const DisketteFormat* format_named(const std::string& name) {
  for (const DisketteFormat& f : diskette_formats())
    if (strcasecmp(f.name, name.c_str()) == 0) return &f;
  return nullptr;
}

const DisketteFormat* format_of_image(uint64_t bytes) {
  for (const DisketteFormat& f : diskette_formats())
    if (f.imageBytes == bytes) return &f;
  return nullptr;
}

const char kSizeHelp[] =
    "Sizes: 360k, 720k, 1.2m, 1.44m and 2.88m are diskettes and mean the room\n"
    "they have for files (1.44m: 1,457,664 bytes); any other number is bytes,\n"
    "with K for 1024 bytes and M for 1024 K (1440k is 1,474,560 bytes, more\n"
    "than a 1.44 MB diskette holds).\n";

bool parse_kit_size(const std::string& text, uint64_t* bytes) {
  if (const DisketteFormat* f = format_named(text)) {
    *bytes = f->room();
    return true;
  }
  // strtoull would accept leading blanks and a sign; requiring a digit first keeps "-1" out.
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  char* end = nullptr;
  // strtoull sets errno on overflow but never clears it, so an old value would look like a
  // failure.
  errno = 0;
  unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  if (errno) return false;
  std::string suffix = end;
  if (suffix == "k" || suffix == "K") v *= 1024;
  else if (suffix == "m" || suffix == "M") v *= 1024 * 1024;
  else if (!suffix.empty()) return false;
  *bytes = v;
  return true;
}

std::string parse_diskette_size(const std::string& text, DisketteSize* out) {
  out->text = text;
  if (const DisketteFormat* f = format_named(text)) {
    out->format = *f;
    out->room = f->room();
    return "";
  }
  uint64_t bytes = 0;
  if (!parse_kit_size(text, &bytes) || bytes == 0)
    return "\"" + text + "\" is no diskette size (360k, 720k, 1.2m, 1.44m, 2.88m or a number of bytes)";
  for (const DisketteFormat& f : diskette_formats())
    if (f.room() >= bytes) {
      // The first format large enough is the smallest. 1000000 passes over 720k (730112) and takes
      // 1.2m (1213952); cut to whole 512-byte clusters it leaves 999936.
      out->format = f;
      out->room = bytes - bytes % f.clusterBytes;
      return "";
    }
  return grouped(bytes) + " bytes is more than the largest diskette (2.88m) holds";
}

// Rounds up: with 1024-byte clusters 0 bytes take 0, 1 takes 1 and 1025 take 2.
uint64_t clusters_of(uint64_t bytes, const DisketteFormat& f) { return (bytes + f.clusterBytes - 1) / f.clusterBytes; }

DiskUse disk_use(const std::vector<DiskFile>& files, const DisketteFormat& f) {
  DiskUse u;
  // Entries per directory ("" the root), directories implied by paths.
  std::map<std::string, std::set<std::string>> entries;
  entries[""];
  for (const DiskFile& file : files) {
    std::string path = file.dosPath;
    // Makes a directory without files count too.
    if (file.directory) entries[path];
    if (!file.directory) {
      u.clusters += clusters_of(file.size, f);
      u.fileBytes += file.size;
    }
    // Climbs to the root: A\B\F.TXT is entered in A\B, A\B in A, and A in the root. The sets keep
    // a shared parent from counting twice.
    for (;;) {
      size_t slash = path.rfind('\\');
      std::string parent = slash == std::string::npos ? "" : path.substr(0, slash);
      entries[parent].insert(path);
      if (slash == std::string::npos) break;
      entries[parent];
      path = parent;
    }
  }
  for (const auto& [dir, names] : entries) {
    if (dir.empty()) {
      u.rootEntries += uint32_t(names.size());
      continue;
    }
    // An entry is 32 bytes: 30 names give 32 * 32 = 1024 bytes, one cluster of 1024 or two of 512.
    uint64_t bytes = (names.size() + 2) * 32;  // with "." and ".."
    u.clusters += clusters_of(bytes, f);
  }
  return u;
}

std::string grouped(uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when a multiple of three digits remains: 1457664 gives
    // 1,457,664.
    if (i && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace kit
