// What a .zip or .lzh archive holds, read from its directory structures
// without extracting anything: enough to refuse an archive that would put
// files outside the directory it is extracted into before any tool runs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pc::dos {

enum class ArchiveKind { None, Zip, Lzh };

struct ArchiveEntry {
  std::string name;  // as stored, '/' or '\' separated
  bool directory = false;
  bool link = false;  // a symbolic link
  uint64_t size = 0;  // expanded size as stated
};

struct ArchiveListing {
  ArchiveKind kind = ArchiveKind::None;
  std::vector<ArchiveEntry> entries;
  std::string error;  // empty when the directory was read whole
};

// Looks at the bytes of an archive (a program may stand in front of it, as
// in a self-extracting archive) and lists what it holds. kind None: no
// archive of either kind was found.
ArchiveListing scan_archive(const std::vector<uint8_t>& bytes);
// The same for a host file; a file that cannot be read lists nothing.
ArchiveListing scan_archive_file(const std::string& hostPath);

// Whether an entry's name stays below the extraction directory: relative,
// no drive, no component of dots only but ".", and no control character.
bool archive_name_safe(const std::string& name);

}  // namespace pc::dos
