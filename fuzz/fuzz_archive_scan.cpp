// Archive scanner fuzzer: the .zip and .lzh directory reader behind the
// archiver adapters, on any bytes. It must not read outside the input,
// and what it lists must come from the input: no entry without a kind,
// and no name longer than the input.
#include <stdlib.h>

#include <vector>

#include "platform/pc/dos/adapters/archive_scan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  pc::dos::ArchiveListing l = pc::dos::scan_archive(bytes);
  if (l.kind == pc::dos::ArchiveKind::None && !l.entries.empty()) abort();
  for (const pc::dos::ArchiveEntry& e : l.entries) {
    if (e.name.size() > size) abort();
    pc::dos::archive_name_safe(e.name);
  }
  return 0;
}
