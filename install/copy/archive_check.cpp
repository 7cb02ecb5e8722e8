#include "install/copy/archive_check.h"

#include <stdint.h>
#include <string.h>

#include "install/base/source.h"
#include "install/base/state.h"
#include "install/copy/package_format.h"
#include "platform/dos.h"

namespace {

enum {
  ZIP_END_SIZE = 22,      // end of central directory record, no comment
  ZIP_CENTRAL_SIZE = 46,  // central directory entry before its name
  NAME_SIZE = 256,
  SEARCH_WINDOW = 512,  // bytes looked at in one read while searching
};
// Past 16 bits: kept out of the enum above, which would become long with them.
constexpr int32_t ZIP_END_SEARCH = 65535 + ZIP_END_SIZE;  // the end record and its longest comment
constexpr int32_t LZH_SEARCH = 32768;                     // where a self-extractor's first header may start

uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t get32(const uint8_t* p) { return uint32_t(get16(p)) | uint32_t(get16(p + 2)) << 16; }

// A short read counts as a failure, so callers never parse bytes that did not arrive.
bool read_at(SourceReader* r, int32_t at, void* buffer, uint16_t count) {
  return source_seek(r, at, DOS_SEEK_SET) == at && source_read(r, buffer, count) == int16_t(count);
}

// A name DOS can hold as it stands: each part a base of one to eight
// characters and at most one dot with up to three more, none of the
// characters DOS refuses, nothing that climbs out of the target or names
// a device. Other names the archivers pass over or shorten, so where such
// a member went cannot be known.
bool dos_path_name(const char* name) {
  if (!package_member_name_safe(name)) return false;
  int base = 0, extension = -1;
  for (const char* p = name;; ++p) {
    char c = *p;
    if (c == '\\' || c == '/' || c == '\0') {
      if (base == 0 || extension == 0) return false;
      if (c == '\0') return true;
      base = 0;
      extension = -1;
    } else if (c == '.') {
      if (extension >= 0) return false;
      extension = 0;
    } else if (static_cast<unsigned char>(c) <= ' ' || strchr("\"*+,:;<=>?[]|", c)) {
      return false;
    } else if (extension >= 0 ? ++extension > 3 : ++base > 8) {
      return false;
    }
  }
}

// Whether a listed file is below the target; a name DOS cannot hold
// counts as there.
bool member_present(const char* target, const char* name) {
  if (!dos_path_name(name)) return true;
  Text<PATH_SIZE * 3> path;
  path.assign(target);
  if (path.empty() || path[path.size() - 1] != '\\') path.append('\\');
  for (const char* p = name; *p; ++p)
    if (!path.append(*p == '/' ? '\\' : *p)) return false;
  uint16_t attributes = 0;
  return dos_get_attributes(path.c_str(), &attributes) == 0 && !(attributes & DOS_ATTR_DIRECTORY);
}

// Where the end record starts: the last signature that leaves room for
// it, searched backwards a window at a time (a whole comment's span does
// not fit one block of the DOS build's heap). -1 when there is none or a
// read fails.
int32_t find_zip_end(SourceReader* r, int32_t size) {
  int32_t lowest = size > ZIP_END_SEARCH ? size - ZIP_END_SEARCH : 0;
  uint8_t window[SEARCH_WINDOW + 3];
  for (int32_t high = size - ZIP_END_SIZE; high >= lowest;) {
    int32_t low = high - (SEARCH_WINDOW - 1) > lowest ? high - (SEARCH_WINDOW - 1) : lowest;
    // The signatures starting from low to high, with their last bytes.
    if (!read_at(r, low, window, uint16_t(high - low + 4))) return -1;
    for (int32_t i = high - low; i >= 0; --i)
      if (get32(window + i) == 0x06054B50) return low + i;
    high = low - 1;
  }
  return -1;
}

int check_zip(SourceReader* r, int32_t size, const char* target) {
  int32_t end = find_zip_end(r, size);
  uint8_t record[ZIP_END_SIZE];
  if (end < 0 || !read_at(r, end, record, sizeof record)) return ARCHIVE_UNREADABLE;
  uint16_t entries = get16(record + 10);
  uint32_t directorySize = get32(record + 12);
  if (directorySize > uint32_t(end)) return ARCHIVE_UNREADABLE;
  // Counted back from the end record, which also holds for a program in
  // front of the archive.
  int32_t at = end - int32_t(directorySize);
  for (uint16_t i = 0; i < entries; ++i) {
    uint8_t head[ZIP_CENTRAL_SIZE];
    if (!read_at(r, at, head, sizeof head) || get32(head) != 0x02014B50) return ARCHIVE_UNREADABLE;
    uint16_t nameLength = get16(head + 28);
    char name[NAME_SIZE];
    if (nameLength >= sizeof name || !read_at(r, at + ZIP_CENTRAL_SIZE, name, nameLength)) return ARCHIVE_UNREADABLE;
    name[nameLength] = '\0';
    bool directory = nameLength > 0 && (name[nameLength - 1] == '/' || name[nameLength - 1] == '\\');
    if (!directory && !member_present(target, name)) return ARCHIVE_INCOMPLETE;
    // Three 16-bit lengths: their sum may pass 16 bits.
    at += int32_t(ZIP_CENTRAL_SIZE) + nameLength + get16(head + 30) + get16(head + 32);
  }
  return ARCHIVE_COMPLETE;
}

// Matches ids such as "-lh5-" or "-lz4-" at offset 2 and a header level of 0 to 2 at offset 20.
bool lzh_method(const uint8_t* h) {
  return h[2] == '-' && h[3] == 'l' && (h[4] == 'h' || h[4] == 'z') && h[6] == '-' && h[20] <= 2;
}

// The first header: at the start, or after a self-extractor's program;
// searched a window at a time, as one read gives at most 32767 bytes.
// -1 when there is none or a read fails.
int32_t find_lzh_start(SourceReader* r, int32_t size) {
  int32_t span = size < LZH_SEARCH ? size : LZH_SEARCH;
  if (span <= 22) return -1;
  uint8_t window[SEARCH_WINDOW + 21];
  for (int32_t low = 0; low + 22 <= span; low += SEARCH_WINDOW) {
    // The headers starting in this window, with the bytes that test them.
    int32_t count = span - low < int32_t(sizeof window) ? span - low : int32_t(sizeof window);
    if (!read_at(r, low, window, uint16_t(count))) return -1;
    for (int32_t i = 0; i < SEARCH_WINDOW && i + 22 <= count; ++i)
      if (window[i] > 20 && lzh_method(window + i)) return low + i;
  }
  return -1;
}

int check_lzh(SourceReader* r, int32_t size, const char* target) {
  int32_t at = find_lzh_start(r, size);
  if (at < 0) return ARCHIVE_UNREADABLE;
  for (;;) {
    uint8_t h[26];
    if (at >= size) return ARCHIVE_COMPLETE;  // no end mark
    if (!read_at(r, at, h, 1)) return ARCHIVE_UNREADABLE;
    if (h[0] == 0) return ARCHIVE_COMPLETE;  // the end mark
    if (at + int32_t(sizeof h) > size || !read_at(r, at, h, sizeof h) || !lzh_method(h)) return ARCHIVE_UNREADABLE;
    uint32_t packed = get32(h + 7);
    int level = h[20];
    bool directory = h[5] == 'd';
    char name[NAME_SIZE] = "";
    int64_t next;
    if (level < 2) {
      uint8_t length = h[21];
      if (!read_at(r, at + 22, name, length)) return ARCHIVE_UNREADABLE;
      name[length] = '\0';
      // Level 1 counts its extended headers in the packed size.
      next = int64_t(at) + 2 + h[0] + packed;
    } else {
      // Level 2: the name and directory are extended headers.
      uint16_t total = get16(h);
      char dir[NAME_SIZE] = "";
      int32_t ext = at + 26;
      uint16_t extSize = get16(h + 24);
      while (extSize >= 3 && ext + extSize <= at + total) {
        uint8_t type = 0;
        if (!read_at(r, ext, &type, 1)) return ARCHIVE_UNREADABLE;
        // extSize - 3 is unsigned at 16 bits: not an int, or a large
        // one turns negative and passes the size test.
        int32_t n = int32_t(extSize) - 3;
        char* out = type == 1 ? name : type == 2 ? dir : nullptr;
        if (out && n < NAME_SIZE) {
          if (!read_at(r, ext + 1, out, uint16_t(n))) return ARCHIVE_UNREADABLE;
          out[n] = '\0';
        }
        uint8_t nextSize[2];
        if (!read_at(r, ext + extSize - 2, nextSize, 2)) return ARCHIVE_UNREADABLE;
        ext += extSize;
        extSize = get16(nextSize);
      }
      // Directory names separate their parts with FFh.
      Text<NAME_SIZE> joined;
      for (const char* p = dir; *p; ++p) joined.append(*p == '\xFF' ? '\\' : *p);
      if (!joined.empty() && joined[joined.size() - 1] != '\\') joined.append('\\');
      joined.append(name);
      copy_text(name, sizeof name, joined.c_str());
      next = int64_t(at) + total + packed;
    }
    if (!directory && !member_present(target, name)) return ARCHIVE_INCOMPLETE;
    if (next <= at || next > size) return ARCHIVE_UNREADABLE;
    at = int32_t(next);
  }
}

}  // namespace

int archive_members_present(const char* archivePath, const char* targetDirectory) {
  SourceReader* r = source_open(archivePath);
  if (!r) return ARCHIVE_UNREADABLE;
  int32_t size = source_seek(r, 0, DOS_SEEK_END);
  int result = size > 0 ? check_zip(r, size, targetDirectory) : ARCHIVE_UNREADABLE;
  // Only an unreadable zip leads to the LZH attempt; a zip with a missing file is already the
  // answer.
  if (result == ARCHIVE_UNREADABLE && size > 0) result = check_lzh(r, size, targetDirectory);
  source_close(r);
  return result;
}
