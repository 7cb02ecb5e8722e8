// Packages: the installer's own container of imploded members, possibly
// split into parts on several disks, expanded here member by member with
// the decoder of the data compression library. Archives of the external
// archivers run as child programs in a window of their own.
#include "install/copy/expand.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "dcl/dcl.h"
#include "install/base/child_console.h"
#include "install/copy/disk_error.h"
#include "install/copy/disk_prompt.h"
#include "install/copy/install_loop.h"
#include "install/copy/package_format.h"
#include "install/base/source.h"
#include "install/base/errors.h"
#include "install/base/state.h"
#include "install/base/log.h"
#include "install/ui/ui.h"
#include "platform/dos.h"

namespace {

enum {
  MAX_CONTINUATION_NAMES = 19,
  CONTINUATION_NAME_SIZE = 99,
  MEMBER_PATH_SIZE = int(PATH_SIZE) + int(PACKAGE_MEMBER_NAME_SIZE),
  COMMAND_LINE_SIZE = 128,  // what DOS passes to a program, with the NUL
  // Attribute bits a file can be given (read-only, hidden, system, archive).
  FILE_ATTRIBUTE_BITS = DOS_ATTR_READONLY | DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_ARCHIVE,
};

const char kReadingFileError[] = "Reading file error: %s ";
const char kInvalidCompressedFile[] = " Invalid compressed file %s \n";
// The same words on the status line, which draws a line feed as a glyph.
const char kInvalidMemberName[] = " Invalid compressed file %s ";
const char kReadingDiskError[] = "  Reading disk error !!!\n";
const char kWritingDiskError[] = "  Writing disk error !!!\n";

using MemberPath = Text<MEMBER_PATH_SIZE>;

// The package being expanded (one at a time).
struct Package {
  SourceReader* packageReader;
  PackageHeader partHeader;
  PackageEntry memberEntry;
  int16_t membersLeft;
  int16_t outputHandle;
  uint32_t packedConsumed;
  uint8_t* workArea;
  Text<PATH_SIZE> sourcePrefix;
  Text<PATH_SIZE> destPrefix;
  Text<PATH_SIZE> partPath;  // the part being read, for messages
};
Package g_package = {nullptr, {}, {}, 0, -1, 0, nullptr, {}, {}, {}};

struct ContinuationNames {
  char names[MAX_CONTINUATION_NAMES][CONTINUATION_NAME_SIZE];
  int count;
};
ContinuationNames g_continuation = {};

// Lets go of the open part, the member's output and the work area; also
// when the program ends in the middle of a package.
void release_package() {
  Package& p = g_package;
  if (p.outputHandle >= 0) dos_close(p.outputHandle);
  p.outputHandle = -1;
  source_close(p.packageReader);
  p.packageReader = nullptr;
  free(p.workArea);
  p.workArea = nullptr;
}

struct PackageGuard {
  PackageGuard() = default;
  PackageGuard(const PackageGuard&) = delete;
  PackageGuard& operator=(const PackageGuard&) = delete;
  ~PackageGuard() { release_package(); }
};

[[noreturn]] void package_fatal(const char* message) {
  release_package();
  fatal_exit(message);
}

// Reads a part header from the open reader; true when all 58 bytes came.
bool read_part_header(SourceReader* reader, PackageHeader* header) {
  uint8_t bytes[PACKAGE_HEADER_SIZE];
  if (source_read(reader, bytes, sizeof bytes) != PACKAGE_HEADER_SIZE) return false;
  package_parse_header(bytes, header);
  return true;
}

// 1: an entry came, 0: fewer bytes than an entry, -1: a member name that
// must not be expanded.
int read_entry() {
  uint8_t bytes[PACKAGE_ENTRY_SIZE];
  if (source_read(g_package.packageReader, bytes, sizeof bytes) != PACKAGE_ENTRY_SIZE) return 0;
  bool terminated = package_parse_entry(bytes, &g_package.memberEntry);
  return terminated && package_member_name_safe(g_package.memberEntry.memberName) ? 1 : -1;
}

void part_path(Text<PATH_SIZE>* out, const char* name) {
  out->assign(g_package.sourcePrefix.c_str());
  out->append(name);
}

bool remember_continuation(const char* name) {
  ContinuationNames& c = g_continuation;
  if (c.count >= MAX_CONTINUATION_NAMES) return false;
  copy_text(c.names[c.count++], CONTINUATION_NAME_SIZE, name);
  return true;
}

// Moves on to the part named in the current header, on the next disk.
// -1 (after a status message) for a name that is no plain file name, and
// for a package with more parts than the run can record.
int open_next_part() {
  Package& p = g_package;
  Text<PATH_SIZE> path;
  part_path(&path, p.partHeader.nextPart);
  if (!package_part_name_safe(p.partHeader.nextPart) || !remember_continuation(p.partHeader.nextPart)) {
    show_status_message(kReadingFileError, path.c_str());
    return -1;
  }
  source_close(p.packageReader);
  p.packageReader = nullptr;
  p.partPath.assign(path.c_str());
  advance_to_next_disk(true);
  while (!(p.packageReader = source_open(path.c_str()))) advance_to_next_disk(false);
  if (read_part_header(p.packageReader, &p.partHeader) && p.partHeader.magic == PACKAGE_MAGIC &&
      p.partHeader.partKind == PACKAGE_PART_NEXT)
    return 0;
  char message[PATH_SIZE + 40];
  snprintf(message, sizeof message, kInvalidCompressedFile, path.c_str());
  package_fatal(message);
}

unsigned package_read(uint8_t* buffer, unsigned size, void*) {
  Package& p = g_package;
  // source_read counts on 16 bits.
  uint32_t want = size > 0x7FFF ? 0x7FFF : size;
  if (p.packedConsumed + want > p.memberEntry.packedSize || p.packedConsumed + want < p.packedConsumed) {
    want = p.memberEntry.packedSize - p.packedConsumed;
    p.packedConsumed = p.memberEntry.packedSize;
  } else {
    p.packedConsumed += want;
  }
  if (want == 0) return 0;
  int16_t n = source_read(p.packageReader, buffer, uint16_t(want));
  if (n == -1) package_fatal(kReadingDiskError);
  if (uint32_t(n) < want && p.partHeader.nextPart[0]) {
    if (open_next_part() == -1) return 0;
    int16_t m = source_read(p.packageReader, buffer + n, uint16_t(want - uint32_t(n)));
    if (m <= 0) package_fatal(kReadingDiskError);
    return unsigned(n + m);
  }
  return unsigned(n);
}

void package_write(const uint8_t* buffer, unsigned size, void*) {
  while (size > 0) {
    uint16_t chunk = size > 0x8000 ? 0x8000 : uint16_t(size);
    uint16_t done = 0;
    int err;
    while ((err = dos_write(g_package.outputHandle, buffer, chunk, &done)) != 0 &&
           check_disk_error(-1, -1)) {
    }
    // A short write is a full disk: the file would silently come out cut.
    if (err != 0 || done != chunk) package_fatal(kWritingDiskError);
    if (g_state.progressTotal != 0) progress_add(chunk);
    buffer += chunk;
    size -= chunk;
  }
}

// Moves the read position over `remaining` compressed bytes, into later
// parts where they continue. -1 when a part cannot follow.
int skip_packed(int64_t remaining) {
  Package& p = g_package;
  int32_t position;
  for (;;) {
    position = source_tell(p.packageReader);
    int32_t end = source_seek(p.packageReader, 0, DOS_SEEK_END);
    if (position < 0 || end < position) return -1;
    if (end - position >= remaining) break;
    remaining -= end - position;
    if (!p.partHeader.nextPart[0]) {
      show_status_message(kReadingFileError, p.partPath.c_str());
      return -1;
    }
    if (open_next_part() == -1) return -1;
  }
  return source_seek(p.packageReader, int32_t(position + remaining), DOS_SEEK_SET) < 0 ? -1 : 0;
}

// Passes over the member's data; the existing file (open on probe) counts
// as installed.
int skip_member(int16_t probe) {
  show_installing_file(g_package.memberEntry.memberName);
  if (skip_packed(g_package.memberEntry.packedSize) == -1) return -1;
  if (g_state.progressTotal != 0) {
    int32_t length = 0;
    if (dos_seek(probe, 0, DOS_SEEK_END, &length) == 0) progress_add(length);
  }
  return 0;
}

bool member_is_newer(int16_t probe) {
  uint16_t date = 0, time = 0;
  dos_get_file_time(probe, &date, &time);
  const PackageEntry& e = g_package.memberEntry;
  if (e.memberDate != date) return e.memberDate > date;
  return e.memberTime > time;
}

// Creates the member's file, asking Abort/Retry while DOS reports a disk
// error; the fatal exit when it cannot be created.
void create_member(const char* path, bool clearAttributes) {
  if (clearAttributes) dos_set_attributes(path, 0);
  int16_t handle = -1;
  int err;
  while ((err = dos_create(path, 0, &handle)) != 0 && check_disk_error(-1, -1)) {
  }
  if (err != 0) {
    char message[MEMBER_PATH_SIZE + 24];
    snprintf(message, sizeof message, " Cannot create file %s ", path);
    package_fatal(message);
  }
  g_package.outputHandle = handle;
}

enum MemberOutcome { MEMBER_CREATE, MEMBER_SKIPPED, MEMBER_FAILED };

// Opens the member's destination as the overwrite policy says.
MemberOutcome open_member(const char* path, int overwrite) {
  if (overwrite == OVERWRITE_YES) {
    create_member(path, true);
    return MEMBER_CREATE;
  }
  int16_t probe = -1;
  if (dos_open(path, DOS_OPEN_READ, &probe) != 0) {
    create_member(path, false);
    return MEMBER_CREATE;
  }
  bool replace;
  if (overwrite == OVERWRITE_NO)
    replace = false;
  else if (overwrite == OVERWRITE_ASK)
    replace = ask_overwrite(path) != 0;
  else
    replace = member_is_newer(probe);
  if (!replace) {
    int r = skip_member(probe);
    dos_close(probe);
    return r == -1 ? MEMBER_FAILED : MEMBER_SKIPPED;
  }
  dos_close(probe);
  create_member(path, true);
  return MEMBER_CREATE;
}

// The prefix of path up to and including its last backslash ("" without).
void prefix_of(const char* path, Text<PATH_SIZE>* out) {
  const char* slash = strrchr(path, '\\');
  out->assign(path, slash ? size_t(slash - path + 1) : 0);
}

bool equal_ignoring_case(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = *a >= 'a' && *a <= 'z' ? char(*a - 32) : *a;
    char y = *b >= 'a' && *b <= 'z' ? char(*b - 32) : *b;
    if (x != y) return false;
    if (!x) return true;
  }
}

// Restores the screen and the vectors when the child's run ends, however
// it ends.
struct ChildWindow {
  ChildWindow() = default;
  ChildWindow(const ChildWindow&) = delete;
  ChildWindow& operator=(const ChildWindow&) = delete;
  ~ChildWindow() {
    if (g_state.childConsoleActive) {
      console_unhook();
      g_state.childConsoleActive = 0;
    }
    console_set_cursor_mode(0);
  }
};

}  // namespace

void directory_of(const char* path, char* out, int capacity) {
  if (capacity <= 0) return;
  Text<MEMBER_PATH_SIZE> dir;
  const char* rest = path;
  if (path[0] && path[1] == ':') {
    dir.assign(path, 2);
    rest = path + 2;
  }
  const char* slash = strrchr(rest, '\\');
  if (slash) dir.append(rest, size_t(slash - rest));
  copy_text(out, size_t(capacity), dir.c_str());
}

int is_spanning_package(const char* path) {
  SourceReader* reader = source_open(path);
  if (!reader) return 0;
  PackageHeader header;
  bool read = read_part_header(reader, &header);
  source_close(reader);
  return read && header.magic == PACKAGE_MAGIC && header.partKind == PACKAGE_PART_FIRST &&
                 header.nextPart[0]
             ? 1
             : 0;
}

int expand_package(const char* destination, const char* source, int overwrite, uint16_t attributes,
                   int noDisplay) {
  Package& p = g_package;
  PackageGuard guard;
  release_package();
  p.packageReader = source_open(source);
  if (!p.packageReader) return -2;
  prefix_of(destination, &p.destPrefix);
  prefix_of(source, &p.sourcePrefix);
  p.partPath.assign(source);
  if (!read_part_header(p.packageReader, &p.partHeader) || p.partHeader.magic != PACKAGE_MAGIC ||
      p.partHeader.partKind != PACKAGE_PART_FIRST) {
    release_package();
    return -2;
  }
  p.membersLeft = int16_t(p.partHeader.memberCount);
  p.workArea = static_cast<uint8_t*>(malloc(DCL_WORK_AREA_SIZE));
  if (!p.workArea) package_fatal("Not enough memory unshrinking files");

  for (;;) {
    int got = read_entry();
    if (got == 0) {
      if (p.membersLeft == 0) return 0;
      if (!p.partHeader.nextPart[0]) {
        show_status_message(kReadingFileError, source);
        return -1;
      }
      if (open_next_part() == -1) return -1;
      got = read_entry();
      if (got == 0) {
        show_status_message(kReadingFileError, p.partPath.c_str());
        return -1;
      }
    }
    if (got == -1) {
      // Refused before anything of it exists: a name that would put the
      // file outside the package's directory.
      show_status_message(kInvalidMemberName, source);
      return -1;
    }
    --p.membersLeft;
    MemberPath memberPath;
    memberPath.assign(p.destPrefix.c_str());
    memberPath.append(p.memberEntry.memberName);

    char directory[MEMBER_PATH_SIZE];
    directory_of(memberPath.c_str(), directory, sizeof directory);
    // A drive root needs no creating.
    if (!(directory[0] && directory[1] == ':' && directory[2] == 0) && directory[0])
      make_directory_path(directory);

    MemberOutcome outcome = open_member(memberPath.c_str(), overwrite);
    if (outcome == MEMBER_FAILED) return -1;
    if (outcome == MEMBER_SKIPPED) continue;

    p.packedConsumed = 0;
    if (noDisplay == 0)
      show_installing_file(memberPath.c_str());
    else
      show_status_message("%s", prompt_text(PROMPT_COPY_FILE));
    if (p.memberEntry.packedSize != 0) {
      if (dcl_expand(package_read, package_write, p.workArea) > 0) return -1;
      // A stream that ends before its stated size: the next entry still
      // starts where the size says.
      if (p.packedConsumed < p.memberEntry.packedSize &&
          skip_packed(int64_t(p.memberEntry.packedSize) - p.packedConsumed) == -1)
        return -1;
    }
    dos_set_file_time(p.outputHandle, uint16_t(p.memberEntry.memberDate), uint16_t(p.memberEntry.memberTime));
    dos_close(p.outputHandle);
    p.outputHandle = -1;
    uint16_t bits = attributes != 0 ? attributes : p.memberEntry.memberAttributes;
    dos_set_attributes(memberPath.c_str(), uint16_t(bits & FILE_ATTRIBUTE_BITS));
    Text<MEMBER_PATH_SIZE + 8> logLine;  // "FILE: " and the whole path
    logLine.assign("FILE: ");
    logLine.append(memberPath.c_str());
    append_log_entry(logLine.c_str());
  }
}

int archiver_command_line(int row, const char* fileName, const char* targetDirectory, char* line,
                          int capacity) {
  const FileEntry& entry = g_state.files[row];
  bool selfExtract = entry.compression == COMPRESSION_SELF_EXTRACT;
  Text<COMMAND_LINE_SIZE * 2> text;
  const char* source = source_path(row, fileName);
  if (g_state.compressionKind == ARCHIVER_PKWARE) {
    if (!selfExtract) text.append("pkunzip ");
    text.append(source);
    text.append(" -d ");
    if (entry.overwrite == OVERWRITE_YES) text.append("-o ");
    if (entry.overwrite == OVERWRITE_NEW) text.append("-n ");
  } else {
    if (!selfExtract) {
      text.append("lha x ");
      if (entry.overwrite == OVERWRITE_YES) text.append("/c1 ");
    }
    text.append(source);
    text.append(" ");
  }
  text.append(targetDirectory);
  bool fits = text.append("\\");
  // A cut line would name another file or directory.
  if (!fits || !*source || text.size() + 1 > size_t(capacity)) {
    if (capacity > 0) line[0] = 0;
    return -1;
  }
  copy_text(line, size_t(capacity), text.c_str());
  return 0;
}

void run_archiver(int row, const char* fileName, const char* targetDirectory) {
  InstallState& s = g_state;
  char line[COMMAND_LINE_SIZE];
  show_installing_file(fileName);
  if (archiver_command_line(row, fileName, targetDirectory, line, sizeof line) != 0) {
    show_status_message("Command line too long: %s ", fileName);
    return;
  }
  ChildWindow window;
  console_set_cursor_mode(1);
  save_console();
  draw_window(WINDOW_SINGLE, 5, 17, 72, 7, s.colors.windowBg, s.colors.windowFg, nullptr);
  uint8_t attribute = uint8_t((s.colors.windowBg << 4) + (s.colors.windowFg % 16));
  console_hook(attribute, 5, 17, 74, 21);
  s.childConsoleActive = 1;
  put_text(1, 1, "");
  dos_run_command(line);
  console_unhook();
  s.childConsoleActive = 0;
  restore_background(5, 17, 72, 7);
  restore_console();
  console_set_cursor_mode(0);
}

int is_continuation_name(const char* name) {
  if (!name) return 0;
  for (int i = 0; i < g_continuation.count; ++i)
    if (equal_ignoring_case(g_continuation.names[i], name)) return 1;
  return 0;
}

void reset_expand_state() {
  release_package();
  g_continuation.count = 0;
}
