// The core of PKUNZIP.COM, the sample product's stand-in for the archiver
// that the installer runs on TUTORIAL.ZIP. It is no general archiver: it
// takes what `pkunzip ARCHIVE -d [-o] [-n] TARGETDIR\` needs, stored and
// deflated members of a single-disk archive without encryption, and
// refuses everything else with a message. Written from the zip format's
// public description and RFC 1951, freestanding (no library calls), so
// that the same code runs in the .COM and in the host tests. Nothing is
// written outside TARGETDIR: the names are checked before the first file
// is made, and a member is written to a temporary file that replaces the
// old one only when its length and CRC are right.
#pragma once
#include <stdint.h>

namespace demounzip {

enum Status {
  UNZIP_OK = 0,
  UNZIP_USAGE = 1,
  UNZIP_DAMAGED = 2,      // the archive is not a sound zip file
  UNZIP_UNSAFE_NAME = 3,  // a member would land outside the target
  UNZIP_UNSUPPORTED = 4,  // a method, encryption or size we do not take
  UNZIP_CANNOT_READ = 5,
  UNZIP_CANNOT_WRITE = 6,
};

// The archive and the target as the caller's system offers them. Paths
// are DOS paths with backslashes. Functions return 0 or more for success
// and -1 for failure.
struct Io {
  void* context;
  uint32_t archiveSize;
  int (*read_at)(void* context, uint32_t offset, uint8_t* buffer, uint16_t count);  // count read
  // 1 with the file's DOS date and time when it exists, else 0.
  int (*file_time)(void* context, const char* path, uint16_t* date, uint16_t* time);
  int (*make_dir)(void* context, const char* path);  // an existing one is fine
  int (*create)(void* context, const char* path);    // a handle
  int (*write)(void* context, int handle, const uint8_t* data, uint16_t count);
  int (*close)(void* context, int handle, uint16_t date, uint16_t time);
  int (*remove)(void* context, const char* path);
  int (*rename)(void* context, const char* from, const char* to);
  void (*say)(void* context, const char* text);
};

struct Options {
  bool paths = false;      // -d: keep the members' directories
  bool overwrite = false;  // -o: replace existing files
  bool newer = false;      // -n: replace only by a newer member
};

// Whether a member name (slashes or backslashes) stays below the target:
// not empty, no drive, not absolute, no empty part or part that starts
// with a dot ("..", "..."), only characters DOS allows in names (no
// blanks). A trailing slash marks a directory.
bool is_safe_name(const char* name);

// Expands the archive into targetDir (ending in a backslash or not).
Status unzip_archive(const Io& io, const char* targetDir, const Options& options);

}  // namespace demounzip
