// Packages: the installer's own container of imploded members, possibly
// split into parts on several disks, expanded here member by member with
// the decoder of the data compression library. Archives of the external
// archivers run as child programs in a window of their own.
#include "install/copy/expand.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "install/base/lexer.h"
#include "dcl/dcl.h"
#include "install/copy/archive_check.h"
#include "install/copy/disk_error.h"
#include "install/copy/disk_prompt.h"
#include "install/copy/copy_common.h"
#include "install/copy/package_format.h"
#include "install/copy/replace_file.h"
#include "install/base/source.h"
#include "install/base/errors.h"
#include "install/base/state.h"
#include "install/base/log.h"
#include "install/ui/ui.h"
#include "platform/child_console.h"
#include "platform/dos.h"
#include "platform/process.h"

namespace {

enum {
  MAX_CONTINUATION_NAMES = 19,
  CONTINUATION_NAME_SIZE = 99,
  MEMBER_PATH_SIZE = int(PATH_SIZE) + int(PACKAGE_MEMBER_NAME_SIZE),
  COMMAND_LINE_SIZE = 128,  // what DOS passes to a program, with the NUL
  // The decoder's output goes to DOS in whole sectors: 62 at a time, or 16
  // where data pointers are 16 bits and all the program's data shares one
  // 64 KB segment.
  OUTPUT_BUFFER_SIZE = sizeof(void*) > 2 ? 31744 : 8192,
  // Attribute bits a file can be given (read-only, hidden, system, archive).
  FILE_ATTRIBUTE_BITS = DOS_ATTR_READONLY | DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_ARCHIVE,
};

const char kReadingFileError[] = "Reading file error: %s ";
const char kInvalidCompressedFile[] = " Invalid compressed file %s \n";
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
  uint8_t* output;  // the member's bytes not yet written; none: unbuffered
  uint16_t outputUsed;
  Text<PATH_SIZE> sourcePrefix;
  Text<PATH_SIZE> destPrefix;
  Text<PATH_SIZE> partPath;  // the part being read, for messages
  // A member is expanded under a temporary name beside it and put in
  // place only when it is complete, so the old file survives a failure;
  // where the two do not fit side by side, in place over the old file.
  MemberPath outputPath;
  bool inPlace;      // outputPath is the member's own path
  bool mayFallBack;  // an old file is there to be written over
  bool outputFull;   // the temporary copy did not fit: the rest is only counted
  bool exitHookRegistered;
};
// The install loop's row while a package is expanded (expand_package's loopRow).
int16_t* g_loopRow = nullptr;

Package g_package = {nullptr, {}, {}, 0, -1, 0, nullptr, nullptr, 0, {}, {}, {}, {}, false, false, false, false};

struct ContinuationNames {
  char names[MAX_CONTINUATION_NAMES][CONTINUATION_NAME_SIZE];
  int count;
};
ContinuationNames g_continuation = {};

// Lets go of the open part, the member's output and the work area; also
// when the program ends in the middle of a package. A member not yet in
// place goes with its temporary file.
void release_package() {
  Package& p = g_package;
  if (p.outputHandle >= 0) {
    int16_t handle = p.outputHandle;
    p.outputHandle = -1;
    discard_partial_file(handle, p.outputPath.c_str());
  }
  p.outputPath.clear();
  p.inPlace = p.mayFallBack = p.outputFull = false;
  source_close(p.packageReader);
  p.packageReader = nullptr;
  free(p.workArea);
  p.workArea = nullptr;
  free(p.output);
  p.output = nullptr;
  p.outputUsed = 0;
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

// A package that cannot be expanded as it stands: an error, never a
// package passed over as if it were installed.
[[noreturn]] void package_damaged(const char* format, const char* path) {
  char message[PATH_SIZE + 40];
  snprintf(message, sizeof message, format, path);
  package_fatal(message);
}

// Reads from the open part, offering Abort/Retry while DOS reports a disk
// error, as a plain copy does. -1 only for a failure with nothing to ask.
int16_t read_part(SourceReader* reader, void* buffer, uint16_t count) {
  int16_t n;
  while ((n = source_read(reader, buffer, count)) == -1 && check_disk_error(-1, -1)) {
  }
  return n;
}

// Reads a part header from the open reader; true when all 58 bytes came.
bool read_part_header(SourceReader* reader, PackageHeader* header) {
  uint8_t bytes[PACKAGE_HEADER_SIZE];
  if (read_part(reader, bytes, sizeof bytes) != PACKAGE_HEADER_SIZE) return false;
  package_parse_header(bytes, header);
  return true;
}

// 1: an entry came, 0: fewer bytes than an entry, -1: a member name that
// must not be expanded.
int read_entry() {
  uint8_t bytes[PACKAGE_ENTRY_SIZE];
  int16_t n = read_part(g_package.packageReader, bytes, sizeof bytes);
  if (n == -1) package_fatal(kReadingDiskError);
  if (n != PACKAGE_ENTRY_SIZE) return 0;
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
// A name that is no plain file name, and a package with more parts than
// the run can record, end the program.
void open_next_part() {
  Package& p = g_package;
  Text<PATH_SIZE> path;
  part_path(&path, p.partHeader.nextPart);
  if (!package_part_name_safe(p.partHeader.nextPart) || !remember_continuation(p.partHeader.nextPart))
    package_damaged(kReadingFileError, path.c_str());
  source_close(p.packageReader);
  p.packageReader = nullptr;
  p.partPath.assign(path.c_str());
  *g_loopRow = advance_to_next_disk(*g_loopRow, true);
  while (!(p.packageReader = source_open(path.c_str()))) *g_loopRow = advance_to_next_disk(*g_loopRow, false);
  if (read_part_header(p.packageReader, &p.partHeader) && p.partHeader.magic == PACKAGE_MAGIC &&
      p.partHeader.partKind == PACKAGE_PART_NEXT)
    return;
  package_damaged(kInvalidCompressedFile, path.c_str());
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
  int16_t n = read_part(p.packageReader, buffer, uint16_t(want));
  if (n == -1) package_fatal(kReadingDiskError);
  if (uint32_t(n) < want && p.partHeader.nextPart[0]) {
    open_next_part();
    int16_t m = read_part(p.packageReader, buffer + n, uint16_t(want - uint32_t(n)));
    if (m <= 0) package_fatal(kReadingDiskError);
    return unsigned(n + m);
  }
  return unsigned(n);
}

void write_output(const uint8_t* buffer, unsigned size) {
  Package& p = g_package;
  if (p.outputFull) return;
  while (size > 0) {
    uint16_t chunk = size > 0x8000 ? 0x8000 : uint16_t(size);
    uint16_t done = 0;
    int err;
    while ((err = dos_write(p.outputHandle, buffer, chunk, &done)) != 0 && check_disk_error(-1, -1)) {
    }
    if (write_cut_short(err, done, chunk) && p.mayFallBack) {
      p.outputFull = true;
      return;
    }
    // A short write is a full disk: the file would silently come out cut.
    if (err != 0 || done != chunk) package_fatal(kWritingDiskError);
    if (g_state.progressTotal != 0) progress_add(chunk);
    buffer += chunk;
    size -= chunk;
  }
}

void flush_output() {
  Package& p = g_package;
  uint16_t used = p.outputUsed;
  p.outputUsed = 0;
  if (used) write_output(p.output, used);
}

void package_write(const uint8_t* buffer, unsigned size, void*) {
  Package& p = g_package;
  if (!p.output) {
    write_output(buffer, size);
    return;
  }
  while (size > 0 && !p.outputFull) {
    unsigned n = OUTPUT_BUFFER_SIZE - p.outputUsed;
    if (n > size) n = size;
    memcpy(p.output + p.outputUsed, buffer, n);
    p.outputUsed = uint16_t(p.outputUsed + n);
    buffer += n;
    size -= n;
    if (p.outputUsed == OUTPUT_BUFFER_SIZE) flush_output();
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
    if (!p.partHeader.nextPart[0]) package_damaged(kReadingFileError, p.partPath.c_str());
    open_next_part();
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

// The prefix of path up to and including its last backslash ("" without).
void prefix_of(const char* path, Text<PATH_SIZE>* out) {
  const char* slash = strrchr(path, '\\');
  out->assign(path, slash ? size_t(slash - path + 1) : 0);
}

[[noreturn]] void cannot_create(const char* path) {
  char message[MEMBER_PATH_SIZE + 24];
  snprintf(message, sizeof message, " Cannot create file %s ", path);
  package_fatal(message);
}

// The member's output: a temporary file beside it, or, when none can be
// made there and an old file is to be replaced, the old file itself.
void create_member(const char* path, bool replacing) {
  Package& p = g_package;
  char temp[MEMBER_PATH_SIZE];
  int16_t handle = -1;
  p.inPlace = false;
  if (!replacing) {
    // Nothing to keep: the member is made under its own name, as a copy
    // is, and goes again should it not be completed.
    if (!create_in_place(path, &handle, false)) cannot_create(path);
    p.outputPath.assign(path);
    p.inPlace = true;
  } else if (create_beside(path, temp, sizeof temp, &handle)) {
    p.outputPath.assign(temp);
  } else if (create_in_place(path, &handle)) {
    p.outputPath.assign(path);
    p.inPlace = true;
  } else {
    cannot_create(path);
  }
  p.outputHandle = handle;
  p.mayFallBack = replacing && !p.inPlace;
}

// Expands the member's data into its output. When the temporary copy does
// not fit beside the old file but the member fits in the old file's space,
// the data is read again from its start and written in place over it; the
// old file stays when neither fits.
void expand_member_data(const char* path) {
  Package& p = g_package;
  int32_t dataStart = source_tell(p.packageReader);
  int32_t progressAtStart = g_state.progressDone;
  int partsAtStart = g_continuation.count;
  for (;;) {
    // The end code comes in the last byte of the member's data: a stream
    // that ends before it was damaged on the way as surely as one that
    // runs on past it.
    DclCounts counts;
    int result = dcl_expand(package_read, package_write, p.workArea, nullptr, &counts);
    if (result > 0 || counts.consumed != p.memberEntry.packedSize)
      package_damaged(kInvalidCompressedFile, p.partPath.c_str());
    flush_output();
    if (!p.outputFull) return;
    p.outputFull = false;
    p.mayFallBack = false;
    int16_t handle = p.outputHandle;
    p.outputHandle = -1;
    discard_partial_file(handle, p.outputPath.c_str());
    p.outputPath.clear();
    // The data can be read again only while its part is still open.
    if (g_continuation.count != partsAtStart || counts.produced > 0xFFFFFFFFu ||
        !fits_in_place(path, uint32_t(counts.produced)))
      package_fatal(kWritingDiskError);
    if (!create_in_place(path, &handle)) cannot_create(path);
    p.outputHandle = handle;
    p.outputPath.assign(path);
    p.inPlace = true;
    if (dataStart < 0 || source_seek(p.packageReader, dataStart, DOS_SEEK_SET) != dataStart)
      package_fatal(kReadingDiskError);
    p.packedConsumed = 0;
    g_state.progressDone = progressAtStart;
  }
}

// The complete member takes the place of the old file. False when it
// cannot; the temporary file is then gone.
bool put_member_in_place(const char* path) {
  Package& p = g_package;
  int16_t handle = p.outputHandle;
  p.outputHandle = -1;
  dos_close(handle);
  bool placed = p.inPlace || put_in_place(p.outputPath.c_str(), path);
  p.outputPath.clear();
  return placed;
}

enum MemberOutcome { MEMBER_CREATE, MEMBER_SKIPPED, MEMBER_FAILED };

// Opens the member's destination as the overwrite policy says.
MemberOutcome open_member(const char* path, int overwrite) {
  if (overwrite == OVERWRITE_YES) {
    create_member(path, file_exists(path));
    return MEMBER_CREATE;
  }
  int16_t probe = -1;
  if (dos_open(path, DOS_OPEN_READ, &probe) != 0) {
    create_member(path, false);
    return MEMBER_CREATE;
  }
  bool replace;
  if (overwrite == OVERWRITE_NO) replace = false;
  else if (overwrite == OVERWRITE_ASK) replace = ask_overwrite(path) != 0;
  else replace = member_is_newer(probe);
  if (!replace) {
    int r = skip_member(probe);
    dos_close(probe);
    return r == -1 ? MEMBER_FAILED : MEMBER_SKIPPED;
  }
  dos_close(probe);
  create_member(path, true);
  return MEMBER_CREATE;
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
  return read && header.magic == PACKAGE_MAGIC && header.partKind == PACKAGE_PART_FIRST && header.nextPart[0] ? 1 : 0;
}

bool open_package(const char* source) {
  Package& p = g_package;
  release_package();
  p.packageReader = source_open(source);
  if (!p.packageReader) return false;
  prefix_of(source, &p.sourcePrefix);
  p.partPath.assign(source);
  if (!read_part_header(p.packageReader, &p.partHeader) || p.partHeader.magic != PACKAGE_MAGIC ||
      p.partHeader.partKind != PACKAGE_PART_FIRST) {
    release_package();
    return false;
  }
  if (!p.exitHookRegistered) p.exitHookRegistered = register_exit_hook(release_package) == 0;
  return true;
}

ExpandResult expand_package(const char* destination, int overwrite, uint16_t attributes, int noDisplay,
                            int16_t* loopRow) {
  Package& p = g_package;
  int16_t ownRow = 0;
  g_loopRow = loopRow ? loopRow : &ownRow;
  PackageGuard guard;
  prefix_of(destination, &p.destPrefix);
  // The first part's path, for the message of a package that ends early.
  Text<PATH_SIZE> source;
  source.assign(p.partPath.c_str());
  p.membersLeft = int16_t(p.partHeader.memberCount);
  p.workArea = static_cast<uint8_t*>(malloc(DCL_WORK_AREA_SIZE));
  if (!p.workArea) package_fatal("Not enough memory unshrinking files");
  // Short of memory the decoder's pieces go out as they come.
  p.output = static_cast<uint8_t*>(malloc(OUTPUT_BUFFER_SIZE));
  p.outputUsed = 0;
  Text<MEMBER_PATH_SIZE> lastDirectory;  // made, and current, for the member before

  for (;;) {
    int got = read_entry();
    if (got == 0) {
      if (p.membersLeft == 0) return EXPAND_COMPLETE;
      if (!p.partHeader.nextPart[0]) package_damaged(kReadingFileError, source.c_str());
      open_next_part();
      got = read_entry();
      if (got == 0) package_damaged(kReadingFileError, p.partPath.c_str());
    }
    // Refused before anything of it exists: a name that would put the file
    // outside the package's directory.
    if (got == -1) package_damaged(kInvalidCompressedFile, p.partPath.c_str());
    --p.membersLeft;
    MemberPath memberPath;
    memberPath.assign(p.destPrefix.c_str());
    memberPath.append(p.memberEntry.memberName);

    char directory[MEMBER_PATH_SIZE];
    directory_of(memberPath.c_str(), directory, sizeof directory);
    // A drive root needs no creating; the member before made its own.
    if (!(directory[0] && directory[1] == ':' && directory[2] == 0) && directory[0] &&
        strcmp(directory, lastDirectory.c_str()) != 0 && make_directory_path(directory) == 0)
      lastDirectory.assign(directory);

    MemberOutcome outcome = open_member(memberPath.c_str(), overwrite);
    if (outcome == MEMBER_FAILED) return EXPAND_INCOMPLETE;
    if (outcome == MEMBER_SKIPPED) continue;

    p.packedConsumed = 0;
    if (noDisplay == 0) show_installing_file(memberPath.c_str());
    else show_status_message("%s", prompt_text(PROMPT_COPY_FILE));
    if (p.memberEntry.packedSize != 0) expand_member_data(memberPath.c_str());
    dos_set_file_time(p.outputHandle, uint16_t(p.memberEntry.memberDate), uint16_t(p.memberEntry.memberTime));
    if (!put_member_in_place(memberPath.c_str())) cannot_create(memberPath.c_str());
    uint16_t bits = attributes != 0 ? attributes : p.memberEntry.memberAttributes;
    dos_set_attributes(memberPath.c_str(), uint16_t(bits & FILE_ATTRIBUTE_BITS));
    Text<MEMBER_PATH_SIZE + 8> logLine;  // "FILE: " and the whole path
    log_path_entry(logLine, LOG_FILE, memberPath.c_str());
    append_log_entry(logLine.c_str());
  }
}

int archiver_command_line(const FileEntry& row, const char* source, const char* targetDirectory, char* line,
                          int capacity) {
  bool selfExtract = row.compression == COMPRESSION_SELF_EXTRACT;
  Text<COMMAND_LINE_SIZE * 2> text;
  if (g_state.compressionKind == ARCHIVER_PKWARE) {
    if (!selfExtract) text.append("pkunzip ");
    text.append(source);
    text.append(" -d ");
    if (row.overwrite == OVERWRITE_YES) text.append("-o ");
    if (row.overwrite == OVERWRITE_NEW) text.append("-n ");
  } else {
    if (!selfExtract) {
      text.append("lha x ");
      if (row.overwrite == OVERWRITE_YES) text.append("/c1 ");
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

void run_archiver(const FileEntry& row, const char* source, const char* fileName, const char* targetDirectory) {
  InstallState& s = g_state;
  char line[COMMAND_LINE_SIZE];
  show_installing_file(fileName);
  if (archiver_command_line(row, source, targetDirectory, line, sizeof line) != 0) {
    show_status_message("Command line too long: %s ", fileName);
    return;
  }
  // The archiver's exit status says nothing: what it left behind does,
  // where the archive can be listed.
  Text<PATH_SIZE> archive;
  archive.assign(source);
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
  if (archive_members_present(archive.c_str(), targetDirectory) == ARCHIVE_INCOMPLETE) {
    char message[PATH_SIZE + 40];
    snprintf(message, sizeof message, " Cannot expand file %s ", archive.c_str());
    fatal_exit(message);
  }
}

int is_continuation_name(const char* name) {
  if (!name) return 0;
  for (int i = 0; i < g_continuation.count; ++i)
    if (same_word(g_continuation.names[i], name)) return 1;
  return 0;
}

void reset_expand_state() {
  release_package();
  g_continuation.count = 0;
}
