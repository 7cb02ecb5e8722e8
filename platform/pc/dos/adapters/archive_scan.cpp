// Directory readers for the two archive formats the archiver adapters
// hand to their tools. Every offset is checked against the file's length;
// a damaged structure ends the listing with an error.
#include "platform/pc/dos/adapters/archive_scan.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace pc::dos {
namespace {

// Lists the entries of a zip or LHA archive from its raw bytes, with name, size, directory flag
// and link flag, and unpacks nothing. scan_archive_file loads the whole file into memory and
// scan_archive picks the format: a zip end record is looked for first, then a chain of LHA
// headers. Each reader checks a header's bounds before using its fields. A damaged archive returns
// the entries read so far together with an error text, so callers must look at the error before
// relying on the list. The readers store names without judging them; archive_name_safe is a
// separate test the caller makes.
constexpr size_t kMaxArchiveBytes = size_t(1) << 31;
constexpr size_t kLzhSearch = 256 * 1024;  // room for a self-extractor's program

uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The end-of-central-directory record: the last "PK\5\6" that leaves room
// for its 22 bytes and its comment.
bool find_zip_end(const std::vector<uint8_t>& b, size_t* at) {
  if (b.size() < 22) return false;
  // The comment length is a 16-bit field, so the record starts at most 22 + 65535 bytes before the
  // end: in a file of 100000 bytes the search stops at 34443.
  size_t lowest = b.size() > 22 + 65535 ? b.size() - 22 - 65535 : 0;
  // Starts one too high because the test decrements i before the body runs; the first offset tried
  // is size - 22 and the last is lowest itself.
  for (size_t i = b.size() - 22 + 1; i-- > lowest;) {
    if (b[i] == 'P' && b[i + 1] == 'K' && b[i + 2] == 5 && b[i + 3] == 6 && i + 22 + get16(&b[i + 20]) <= b.size()) {
      *at = i;
      return true;
    }
  }
  return false;
}

// Expects end from find_zip_end, which guarantees that the 22 bytes read here lie inside b.
ArchiveListing scan_zip(const std::vector<uint8_t>& b, size_t end) {
  ArchiveListing l;
  l.kind = ArchiveKind::Zip;
  uint16_t count = get16(&b[end + 10]);
  uint32_t cdSize = get32(&b[end + 12]);
  uint32_t cdOffset = get32(&b[end + 16]);
  if (count == 0xFFFF || cdSize == 0xFFFFFFFFu || cdOffset == 0xFFFFFFFFu) {
    l.error = "ZIP64 archives are not supported";
    return l;
  }
  // Without this check the unsigned end - cdSize below would wrap to a huge offset.
  if (cdSize > end) {
    l.error = "central directory outside the file";
    return l;
  }
  // Measured back from its end: a program in front of the archive shifts
  // every stored offset.
  size_t at = end - cdSize, stop = end;
  for (unsigned i = 0; i < count; ++i) {
    // The fixed 46 bytes must fit before any field is read; the three variable lengths are checked
    // once they are known.
    if (at + 46 > stop || std::memcmp(&b[at], "PK\1\2", 4) != 0) {
      l.error = "damaged central directory";
      return l;
    }
    uint16_t madeBy = get16(&b[at + 4]);
    uint32_t size = get32(&b[at + 24]);
    size_t nameLen = get16(&b[at + 28]), extraLen = get16(&b[at + 30]), commentLen = get16(&b[at + 32]);
    uint32_t external = get32(&b[at + 38]);
    if (at + 46 + nameLen + extraLen + commentLen > stop) {
      l.error = "damaged central directory";
      return l;
    }
    ArchiveEntry e;
    e.name.assign(reinterpret_cast<const char*>(&b[at + 46]), nameLen);
    e.size = size;
    e.directory = !e.name.empty() && (e.name.back() == '/' || e.name.back() == '\\');
    unsigned host = madeBy >> 8;
    unsigned mode = external >> 16;
    // The upper half of the external attributes is a Unix mode only when the host byte names a
    // Unix-like system. For example 0xA1FF0000 gives mode 0120777, whose type bits 0120000 mean a
    // symbolic link.
    e.link = (host == 3 || host == 19) && (mode & 0170000) == 0120000;
    l.entries.push_back(std::move(e));
    at += 46 + nameLen + extraLen + commentLen;
  }
  return l;
}

// The fourth character is left open, so "-lh5-", "-lz4-" and the directory method "-lhd-" all
// match.
bool lzh_method_at(const std::vector<uint8_t>& b, size_t i) {
  return i + 7 <= b.size() && b[i] == '-' && b[i + 1] == 'l' && (b[i + 2] == 'h' || b[i + 2] == 'z') && b[i + 4] == '-';
}

// Extended headers of levels 1 and 2: type, data, size of the next one.
// Fills the directory and name parts and the Unix mode when present.
bool lzh_extensions(const std::vector<uint8_t>& b, size_t at, size_t limit, uint16_t nextSize, std::string* directory,
                    std::string* name, unsigned* mode, size_t* end) {
  while (nextSize != 0) {
    // A size counts the type byte and the two-byte size at the end, so 3 is the least and a size
    // of 8 carries 5 data bytes. Refusing less also makes every round move forward.
    if (nextSize < 3 || at + nextSize > limit) return false;
    uint8_t type = b[at];
    const char* data = reinterpret_cast<const char*>(&b[at + 1]);
    size_t len = size_t(nextSize) - 3;
    if (type == 0x01) name->assign(data, len);
    if (type == 0x02) directory->assign(data, len);
    if (type == 0x50 && len >= 2) *mode = get16(&b[at + 1]);
    size_t next = at + nextSize;
    nextSize = get16(&b[next - 2]);
    at = next;
  }
  *end = at;
  return true;
}

ArchiveListing scan_lzh(const std::vector<uint8_t>& b, size_t start) {
  ArchiveListing l;
  l.kind = ArchiveKind::Lzh;
  size_t at = start;
  for (;;) {
    if (at >= b.size() || b[at] == 0) return l;  // the end mark, or the end of the file
    if (at + 22 > b.size() || !lzh_method_at(b, at + 2)) {
      l.error = "damaged header";
      return l;
    }
    unsigned level = b[at + 20];
    ArchiveEntry e;
    std::string directory, name;
    unsigned mode = 0;
    uint32_t packed = get32(&b[at + 7]);
    e.size = get32(&b[at + 11]);
    bool dirMethod = std::memcmp(&b[at + 2], "-lhd-", 5) == 0;
    size_t data = 0;
    if (level == 0 || level == 1) {
      // The first byte leaves out itself and the checksum byte after it: 40 means a header of 42
      // bytes.
      size_t headerEnd = at + 2 + b[at];
      size_t nameLen = b[at + 21];
      if (headerEnd > b.size() || at + 22 + nameLen > headerEnd) {
        l.error = "damaged header";
        return l;
      }
      name.assign(reinterpret_cast<const char*>(&b[at + 22]), nameLen);
      data = headerEnd;
      if (level == 1) {
        // The packed size of level 1 counts the extended headers too.
        if (headerEnd < at + 27 + nameLen ||
            !lzh_extensions(b, headerEnd, b.size(), get16(&b[headerEnd - 2]), &directory, &name, &mode, &data)) {
          l.error = "damaged extended header";
          return l;
        }
        // With a stored size of 1000 and 40 bytes of extended headers, 960 bytes of member data
        // remain to skip.
        size_t extLen = data - headerEnd;
        if (packed < extLen) {
          l.error = "damaged extended header";
          return l;
        }
        packed -= uint32_t(extLen);
      }
    } else if (level == 2) {
      // Level 2 stores the length of the whole header, extended headers included, so the member
      // data starts at + total wherever their chain ends.
      size_t total = get16(&b[at]);
      if (total < 26 || at + total > b.size()) {
        l.error = "damaged header";
        return l;
      }
      size_t end = 0;
      if (!lzh_extensions(b, at + 26, at + total, get16(&b[at + 24]), &directory, &name, &mode, &end)) {
        l.error = "damaged extended header";
        return l;
      }
      data = at + total;
    } else {
      l.error = "header level " + std::to_string(level) + " is not supported";
      return l;
    }
    // LHA separates directories with the byte 0xFF. It must become '/' before the names are
    // joined, or archive_name_safe would see several components as one.
    for (char& c : directory)
      if (uint8_t(c) == 0xFF) c = '/';
    for (char& c : name)
      if (uint8_t(c) == 0xFF) c = '/';
    if (!directory.empty() && directory.back() != '/' && directory.back() != '\\') directory += '/';
    e.name = directory + name;
    e.directory = dirMethod;
    // Unix archivers store a link as "name|target".
    e.link = (mode & 0170000) == 0120000 || name.find('|') != std::string::npos;
    l.entries.push_back(std::move(e));
    // Every branch above leaves data within the file, so this subtraction cannot wrap.
    if (packed > b.size() - data) {
      l.error = "member data beyond the end of the file";
      return l;
    }
    at = data + packed;
  }
}

// A self-extracting LHA archive: the first place from which whole headers
// follow one another to the end mark.
bool find_lzh_start(const std::vector<uint8_t>& b, size_t* start) {
  size_t limit = b.size() < kLzhSearch ? b.size() : kLzhSearch;
  for (size_t i = 0; i + 22 <= limit; ++i) {
    if (!lzh_method_at(b, i + 2) || b[i + 20] > 2) continue;
    ArchiveListing l = scan_lzh(b, i);
    // Method-like bytes inside a program seldom lead to a clean chain, so a candidate counts only
    // when its whole scan succeeds. A damaged LHA archive is therefore not found at all, rather
    // than reported with an error.
    if (l.error.empty() && !l.entries.empty()) {
      *start = i;
      return true;
    }
  }
  return false;
}

}  // namespace

ArchiveListing scan_archive(const std::vector<uint8_t>& bytes) {
  size_t end = 0;
  if (find_zip_end(bytes, &end)) return scan_zip(bytes, end);
  size_t start = 0;
  if (find_lzh_start(bytes, &start)) return scan_lzh(bytes, start);
  return ArchiveListing();
}

ArchiveListing scan_archive_file(const std::string& hostPath) {
  std::vector<uint8_t> bytes;
  int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return ArchiveListing();
  uint8_t buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    bytes.insert(bytes.end(), buf, buf + n);
    // Tested after each chunk, so memory use can pass the limit by one buffer at most.
    if (bytes.size() > kMaxArchiveBytes) {
      ::close(fd);
      ArchiveListing l;
      l.error = "archive too large";
      return l;
    }
  }
  ::close(fd);
  return scan_archive(bytes);
}

bool archive_name_safe(const std::string& name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
  size_t start = 0;
  // Runs one step past the last character so that the final component is tested too.
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && uint8_t(name[i]) < 0x20) return false;
    if (i < name.size() && name[i] == ':') return false;
    if (i == name.size() || name[i] == '/' || name[i] == '\\') {
      std::string c = name.substr(start, i - start);
      // Refuses components of two or more dots: "A/../B" fails, while "A/..B" and a single "."
      // pass.
      if (c.size() >= 2 && c.find_first_not_of('.') == std::string::npos) return false;
      start = i + 1;
    }
  }
  return true;
}

}  // namespace pc::dos
