// The install loop: walks the files table in script order, asks for the
// disks of INSERTDISK rows that are needed, and installs every selected
// FILE row by package expansion, archiver or plain copy.
#include "install/copy/install_loop.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "install/base/ascii.h"
#include "install/copy/copy_common.h"
#include "install/copy/disk_error.h"
#include "install/copy/disk_prompt.h"
#include "install/copy/expand.h"
#include "install/copy/replace_file.h"
#include "install/base/source.h"
#include "install/base/errors.h"
#include "install/base/state.h"
#include "install/base/substitute.h"
#include "install/base/log.h"
#include "install/ui/ui.h"
#include "platform/bios.h"
#include "platform/child_console.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/process.h"

int16_t installIndex = 0;

namespace {

enum {
  CURSOR_HIDDEN = 0x2000,
  // Whole sectors in each step: 62, in a block outside the program's data.
  COPY_BUFFER_SIZE = 31744,
  LONG_PATH = 256,  // room for any directory, backslash and file name
};

using LongPath = Text<LONG_PATH>;

const char kInvalidDirectory[] = "Invalid directory !";

struct LoopState {
  // The copy in progress. If the program ends before it is complete (an
  // Abort, a fatal error), the partial destination goes, so that the disk
  // matches the log, and its buffer and reader are given back.
  int16_t copyHandle = -1;
  LongPath copyPath;
  DosBlock copyBuffer = 0;
  SourceReader* copyReader = nullptr;
  bool exitHookRegistered = false;
};
LoopState g_loop;

// directory + '\' (unless it ends with one) + name; false when it does not fit.
bool join_path(LongPath* out, const char* directory, const char* name) {
  bool fits = out->assign(directory);
  if (!ends_with_backslash(directory)) fits = out->append('\\') && fits;
  return out->append(name) && fits;
}

// Ends the copy in progress; a destination still open is removed.
void release_copy() {
  if (g_loop.copyHandle >= 0) {
    int16_t handle = g_loop.copyHandle;
    g_loop.copyHandle = -1;
    discard_partial_file(handle, g_loop.copyPath.c_str());
  }
  g_loop.copyPath.clear();
  source_close(g_loop.copyReader);
  g_loop.copyReader = nullptr;
  dos_block_free(g_loop.copyBuffer);
  g_loop.copyBuffer = 0;
}

[[noreturn]] void copy_failed(const char* message) {
  release_copy();
  fatal_exit(message);
}

// The full DOS path of a file, upper case, with "." and ".." applied and
// every name cut to 8.3, as DOS itself would name it.
bool canonical_path(const char* path, LongPath* out) {
  const char* p = path;
  char drive;
  if (p[0] && p[1] == ':') {
    drive = upper(p[0]);
    p += 2;
  } else {
    drive = char('A' + dos_get_drive());
  }
  if (drive < 'A' || drive > 'Z') return false;
  LongPath full;
  if (*p != '\\') {
    char cwd[80] = {0};
    if (dos_getcwd(uint8_t(drive - 'A' + 1), cwd) != 0) return false;
    full.assign("\\");
    full.append(cwd);
    full.append("\\");
  }
  if (!full.append(p)) return false;

  char head[3] = {drive, ':', 0};
  out->assign(head);
  size_t rootLength = out->size();
  const char* q = full.c_str();
  while (*q) {
    while (*q == '\\') ++q;
    const char* end = q;
    while (*end && *end != '\\') ++end;
    size_t n = size_t(end - q);
    if (n == 1 && q[0] == '.') {
    } else if (n == 2 && q[0] == '.' && q[1] == '.') {
      char* last = strrchr(out->data(), '\\');
      if (last) *last = 0;
      if (out->size() < rootLength) out->truncate(rootLength);
    } else if (n > 0) {
      Text<16> name;
      size_t base = 0, ext = 0;
      bool inExt = false;
      for (size_t i = 0; i < n; ++i) {
        if (q[i] == '.' && !inExt) {
          inExt = true;
          name.append('.');
        } else if (!inExt ? base++ < 8 : ext++ < 3) {
          name.append(upper(q[i]));
        }
      }
      if (!out->append('\\') || !out->append(name.c_str())) return false;
    }
    q = end;
  }
  return true;
}

// Copying a file onto itself would truncate the source before reading it.
bool same_file(const char* a, const char* b) {
  LongPath ca, cb;
  return canonical_path(a, &ca) && canonical_path(b, &cb) && strcmp(ca.c_str(), cb.c_str()) == 0;
}

// 1 when the source would be read from the store rather than the disk.
bool source_in_store(const char* path) {
  SourceReader* reader = source_open(path);
  bool member = reader && reader->handle == -1;
  source_close(reader);
  return member;
}

// The disk prompt keeps the text position where the child console left
// its own, two columns back.
void prompt_keeping_position(int row, const char* missingFile) {
  uint16_t cursor = console_cursor();
  prompt_for_disk(row, missingFile);
  console_set_position(cursor & 0xFF, (cursor >> 8) - 2);
}

// After a row with its own directory: the destination drive and directory
// are current again.
void back_to_destination() {
  const char* dir = g_state.defaultDir.c_str();
  if (dir[0] && dir[1] == ':') {
    int drive = (dir[0] | 0x20) - 'a';
    if (drive >= 0 && drive < 26 && dos_get_drive() != drive) dos_set_drive(uint8_t(drive));
  }
  if (dir[0] && dir[1] == ':' && dir[2] == 0) dos_chdir("\\");
  else dos_chdir(dir);
}

void copy_to(const char* destination, const char* source, bool replacing, uint16_t attributes, int noDisplay);

// What a found source file is, decided once before any step works on it.
enum SourceKind {
  SOURCE_ARCHIVE,           // for the row's archiver (COMPRESSED, SELF-EXTRACT)
  SOURCE_SPANNING_PACKAGE,  // the first part of a package that goes on over later disks
  SOURCE_PACKAGE,           // a package in one part, left open for its expansion
  SOURCE_PLAIN,             // copied as it is
};

// A package that goes on over later disks waits for the end of its row:
// the look at its header closes it again. Any other package stays open
// from its own opening on, for the expansion.
SourceKind source_kind(const FileEntry& entry, const char* source) {
  if (entry.compression != COMPRESSION_NONE) return SOURCE_ARCHIVE;
  if (is_spanning_package(source)) return SOURCE_SPANNING_PACKAGE;
  return open_package(source) ? SOURCE_PACKAGE : SOURCE_PLAIN;
}

// One file of a row: archiver, package (a spanning one waits for the end
// of the row) or plain copy under the row's overwrite rule.
void install_found_file(FileEntry& entry, const char* fileName, const char* target, Text<PATH_SIZE>* deferred) {
  LongPath source;
  source.assign(source_path(entry, fileName));
  LongPath destination;
  switch (source_kind(entry, source.c_str())) {
    case SOURCE_ARCHIVE: run_archiver(entry, source.c_str(), fileName, target); return;
    case SOURCE_SPANNING_PACKAGE: deferred->assign(fileName); return;
    case SOURCE_PACKAGE:
      join_path(&destination, target, fileName);
      expand_package(destination.c_str(), entry.overwrite, entry.attributes, entry.noDisplay);
      return;
    case SOURCE_PLAIN: join_path(&destination, target, fileName); break;
  }

  uint32_t sourceStamp = 0, destinationStamp = 0;
  file_stamp(source.c_str(), &sourceStamp, true);
  bool present = file_stamp(destination.c_str(), &destinationStamp, false) != 0;
  if (!present) {
    copy_to(destination.c_str(), source.c_str(), false, entry.attributes, entry.noDisplay);
    return;
  }
  if (same_file(source.c_str(), destination.c_str()) && !source_in_store(source.c_str())) {
    // The file is already where it belongs.
    skip_file(fileName, destination.c_str());
    return;
  }
  switch (entry.overwrite) {
    case OVERWRITE_YES: copy_to(destination.c_str(), source.c_str(), true, entry.attributes, entry.noDisplay); break;
    case OVERWRITE_NO: skip_file(fileName, destination.c_str()); break;
    case OVERWRITE_ASK:
      if (ask_overwrite(fileName))
        copy_to(destination.c_str(), source.c_str(), true, entry.attributes, entry.noDisplay);
      else skip_file(fileName, destination.c_str());
      break;
    default:
      // The later date wins, and on equal dates the later time.
      if (destinationStamp < sourceStamp) {
        copy_to(destination.c_str(), source.c_str(), true, entry.attributes, entry.noDisplay);
      } else {
        show_installing_file(destination.c_str());
        skip_file(fileName, destination.c_str());
      }
      break;
  }
}

// A selected FILE row: its directory, then its files.
void install_row(FileEntry& entry) {
  InstallState& s = g_state;
  substitute_path(entry.name.data());
  Text<PATH_SIZE> directoryPart, filePart;
  split_file_spec(entry.name.c_str(), &directoryPart, &filePart);
  if (!filePart.empty() && is_continuation_name(filePart.c_str())) return;

  Text<PATH_SIZE> target;
  target.assign(s.defaultDir.c_str());
  if (!directoryPart.empty()) {
    size_t n = directoryPart.size();
    bool absolute = directoryPart[0] == '\\' || (n > 1 && directoryPart[1] == ':');
    bool fits = true;
    if (absolute) {
      bool root = n == 1 || (n == 3 && directoryPart[1] == ':');
      if (!root && directoryPart[n - 1] == '\\') directoryPart.truncate(n - 1);
      // \TOOLS is on the destination's drive; named so, the log and the
      // display give full paths.
      const char* dir = s.defaultDir.c_str();
      if (directoryPart[0] == '\\' && dir[0] && dir[1] == ':') {
        char drive[3] = {dir[0], ':', 0};
        target.assign(drive);
        fits = target.append(directoryPart.c_str());
      } else {
        target.assign(directoryPart.c_str());
      }
    } else {
      if (directoryPart[n - 1] == '\\') directoryPart.truncate(n - 1);
      fits = target.append('\\') && target.append(directoryPart.c_str());
    }
    if (!fits) {
      // A cut path would name some other directory.
      show_error_box(kInvalidDirectory, false);
      return;
    }
    // The destination may end in a backslash of its own.
    tidy_path(target.data());
    if (make_directory_path(target.c_str()) != 0) return;
    back_to_destination();
  }
  if (!filePart.empty()) install_entry(entry, filePart.c_str(), target.c_str());
  if (s.progressTotal == 0) progress_add(1);
}

void copy_exit_hook() { release_copy(); }

}  // namespace

void split_file_spec(const char* spec, Text<120>* directoryPart, Text<120>* filePart) {
  const char* slash = strrchr(spec, '\\');
  if (!slash) {
    directoryPart->clear();
    filePart->assign(spec);
    return;
  }
  directoryPart->assign(spec, size_t(slash - spec) + 1);
  filePart->assign(slash + 1);
}

int entry_selected(int row) {
  const FileEntry entry = g_state.files.get(row);
  if (entry.groupItems[0] == -1) return 1;
  for (int i = 0; i < MAX_FILE_GROUPS; ++i) {
    int item = entry.groupItems[i];
    if (item >= 0 && item < MAX_ITEMS && g_state.itemSelected[item]) return 1;
  }
  return 0;
}

int file_stamp(const char* path, uint32_t* stamp, bool throughReader) {
  *stamp = 0;
  uint16_t date = 0, time = 0;
  if (throughReader) {
    SourceReader* reader = source_open(path);
    if (!reader) return 0;
    source_date_time(reader, &date, &time);
    source_close(reader);
  } else {
    int16_t handle = -1;
    if (!*path || dos_open(path, DOS_OPEN_READ, &handle) != 0) return 0;
    dos_get_file_time(handle, &date, &time);
    dos_close(handle);
  }
  *stamp = uint32_t(date) << 16 | time;
  return 1;
}

void install_entry(FileEntry& row, const char* filePart, const char* targetDirectory) {
  Text<PATH_SIZE> name;
  DosFind find;
  bool searched = false;
  for (;;) {
    LongPath path;
    path.assign(source_path(row, filePart));
    SourceReader* reader = source_open(path.c_str());
    if (reader) {
      source_close(reader);
      name.assign(base_name(filePart));
      break;
    }
    int result = path.empty() ? 3 : dos_find_first(path.c_str(), 0, &find);
    check_disk_error(result, 0);
    if (result == 0) {
      searched = true;
      name.assign(find.name);
      break;
    }
    if (currentDiskRow == -1) {
      char message[int(TEXT_LINE_SIZE) + int(PATH_SIZE) + 2];
      snprintf(message, sizeof message, "%s %s", prompt_text(PROMPT_FILE_NOT_FOUND), filePart);
      fatal_exit(message);
    }
    prompt_keeping_position(currentDiskRow, filePart);
  }

  Text<PATH_SIZE> deferred;
  for (;;) {
    // Each file is opened by several steps: DOS opens it once.
    source_hold_closed(true);
    install_found_file(row, name.c_str(), targetDirectory, &deferred);
    source_hold_closed(false);
    if (!searched) break;
    int result = dos_find_next(&find);
    check_disk_error(result, 0);
    if (result != 0) break;
    name.assign(find.name);
  }
  if (!deferred.empty()) {
    LongPath destination;
    join_path(&destination, targetDirectory, deferred.c_str());
    if (open_package(source_path(row, deferred.c_str())))
      expand_package(destination.c_str(), row.overwrite, row.attributes, row.noDisplay, &installIndex);
  }
}

namespace {

// Copies the rest of the source into handle. False when the disk is full
// (a short write); every other failure ends the program.
// What can, goes from the source to the destination in the DOS side's own
// buffer, without coming up to the program.
bool copy_data(SourceReader* reader, DosBlock buffer, size_t size, int16_t handle) {
  for (;;) {
    int16_t count;
    while ((count = source_read_held(reader, uint16_t(size))) == -1 && check_disk_error(-1, -1)) {
    }
    bool held = count != SOURCE_NOT_HELD;
    if (!held) {
      while ((count = source_read_block(reader, buffer, uint16_t(size))) == -1 && check_disk_error(-1, -1)) {
      }
    }
    if (count == -1) copy_failed("Reading disk error !!!");
    if (count == 0) return true;
    uint16_t written = 0;
    int error;
    while ((error = held ? dos_write_held(handle, uint16_t(count), &written)
                         : dos_write_block(handle, buffer, 0, uint16_t(count), &written)) != 0 &&
           check_disk_error(-1, -1)) {
    }
    if (error != 0) copy_failed("Writing disk error !!!");
    // DOS reports a full disk as a short write.
    if (write_cut_short(error, written, uint16_t(count))) return false;
    if (g_state.progressTotal != 0) progress_add(count);
  }
}

// The copy, where the caller knows whether a file is there to replace.
void copy_to(const char* destination, const char* source, bool replacing, uint16_t attributes, int noDisplay) {
  if (!g_loop.exitHookRegistered) g_loop.exitHookRegistered = register_exit_hook(copy_exit_hook) == 0;
  size_t size = COPY_BUFFER_SIZE;
  DosBlock buffer = dos_block_alloc(uint16_t(size));
  // A smaller block still copies, only in more steps.
  while (!buffer && size > 512) {
    size /= 2;
    buffer = dos_block_alloc(uint16_t(size));
  }
  if (!buffer) fatal_exit("Malloc failed !");
  g_loop.copyBuffer = buffer;

  if (noDisplay) show_status_message("%s", prompt_text(PROMPT_COPY_FILE));
  else show_installing_file(destination);

  // The source first: when it cannot be read, the destination stays as it
  // was. A disk taken out since the file was found is asked for again.
  SourceReader* reader = nullptr;
  while (!(reader = source_open(source))) {
    if (check_disk_error(-1, -1)) continue;
    if (currentDiskRow == -1) {
      char message[int(TEXT_LINE_SIZE) + int(LONG_PATH) + 2];
      snprintf(message, sizeof message, "%s %s", prompt_text(PROMPT_FILE_NOT_FOUND), source);
      copy_failed(message);
    }
    prompt_keeping_position(currentDiskRow, base_name(source));
  }
  g_loop.copyReader = reader;

  // Over an old file the copy goes beside it first, and takes its place
  // when complete; in place over it only when the two do not fit side by
  // side and the copy fits in the old file's space.
  int32_t progressAtStart = g_state.progressDone;
  bool inPlace = false;
  for (;;) {
    int16_t handle = -1;
    char temp[LONG_PATH];
    if (replacing && !inPlace && create_beside(destination, temp, sizeof temp, &handle)) {
      g_loop.copyPath.assign(temp);
    } else if (create_in_place(destination, &handle, replacing)) {
      inPlace = true;
      g_loop.copyPath.assign(destination);
    } else {
      copy_failed("File creation error");
    }
    g_loop.copyHandle = handle;
    if (copy_data(reader, buffer, size, handle)) break;
    // The temporary copy did not fit.
    g_loop.copyHandle = -1;
    discard_partial_file(handle, g_loop.copyPath.c_str());
    g_loop.copyPath.clear();
    int32_t length = source_seek(reader, 0, DOS_SEEK_END);
    if (inPlace || length < 0 || !fits_in_place(destination, uint32_t(length)) ||
        source_seek(reader, 0, DOS_SEEK_SET) != 0)
      copy_failed(prompt_text(PROMPT_NO_SPACE));
    inPlace = true;
    g_state.progressDone = progressAtStart;
  }

  uint16_t date = 0, time = 0;
  source_date_time(reader, &date, &time);
  int16_t output = g_loop.copyHandle;
  dos_set_file_time(output, date, time);
  g_loop.copyHandle = -1;
  dos_close(output);
  if (!inPlace && !put_in_place(g_loop.copyPath.c_str(), destination)) copy_failed("File creation error");
  dos_set_attributes(destination, attributes);
  release_copy();

  LongPath line;
  log_path_entry(line, LOG_FILE, destination);
  append_log_entry(line.c_str());
}

}  // namespace

void skip_file(const char* fileName, const char* measured) {
  show_installing_file(fileName);
  if (g_state.progressTotal == 0) return;
  const char* path = measured && *measured ? measured : fileName;
  int16_t handle = -1;
  if (!*path || dos_open(path, DOS_OPEN_READ, &handle) != 0) return;
  int32_t length = 0;
  if (dos_seek(handle, 0, DOS_SEEK_END, &length) == 0) progress_add(length);
  dos_close(handle);
}

uint32_t read_tick_count() { return bios_ticks(); }

void wait_ms(int32_t milliseconds) {
  int32_t ticks = int32_t(int64_t(milliseconds) * 182 / 10000);
  uint32_t start = read_tick_count();
  int32_t target = int32_t(start + uint32_t(ticks));
  for (;;) {
    uint32_t now = read_tick_count();
    if (int32_t(now) >= target) break;
    // The counter starts again at midnight: the wait ends there.
    if (now < start) break;
    bios_wait_ticks(1);
  }
}

void install_files() {
  InstallState& s = g_state;
  if (s.fileCount <= 0 || s.files.empty()) return;
  request_progress_redraw();
  draw_progress(0, 100);
  s.progressDone = 0;
  console_set_cursor_shape(CURSOR_HIDDEN);
  currentDiskRow = -1;

  for (installIndex = 0; installIndex < s.fileCount; ++installIndex) {
    FileEntry entry = s.files.get(installIndex);
    if (entry.popId != -1) show_pop_message(entry.popId);
    if (entry.kind != FILE_KIND_FILE) {
      currentDiskRow = installIndex;
      // Rows of unselected groups need nothing from this disk.
      while (installIndex + 1 < s.fileCount && s.files.get(installIndex + 1).kind == FILE_KIND_FILE &&
             !entry_selected(installIndex + 1))
        ++installIndex;
      if (installIndex + 1 >= s.fileCount || s.files.get(installIndex + 1).kind != FILE_KIND_FILE) continue;
      prompt_keeping_position(currentDiskRow, nullptr);
      continue;
    }
    if (!entry_selected(installIndex)) continue;
    // A package's parts move installIndex on to the rows of later disks.
    int16_t row = installIndex;
    install_row(entry);
    s.files.put(row, entry);  // its names as substituted
  }

  draw_progress(100, 100);
  wait_ms(250);
  console_set_cursor_shape(CURSOR_HIDDEN);
  remove_progress_window();
}

void reset_install_loop_state() {
  // A hook registered twice does no harm: it only acts on a copy in
  // progress.
  g_loop = LoopState{};
  installIndex = 0;
}
