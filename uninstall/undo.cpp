// Nothing here removes what the user made or changed: a line is put back
// only when the file still holds it as the installer wrote it, a file only
// when it is still there, a directory only when it is empty. What is left
// is reported, never forced.
#include "uninstall/undo.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "install/base/ascii.h"
#include "install/base/heap_size.h"
#include "platform/dos.h"

namespace {

const char kAutoexec[] = "C:\\AUTOEXEC.BAT";
const char kConfig[] = "C:\\CONFIG.SYS";
// A text file bigger than this is not one the installer edited.
enum : uint32_t { TEXT_FILE_MAX = 4ul * 1024ul * 1024ul };  // unsigned long: 32 bits where int has 16

bool same_path(const char* a, size_t an, const char* b) {
  if (strlen(b) != an) return false;
  for (size_t i = 0; i < an; ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

void leave(LeftInPlace& left, const char* format, ...) __attribute__((format(printf, 2, 3)));
void leave(LeftInPlace& left, const char* format, ...) {
  if (left.count == left.capacity) {
    size_t capacity = grown_capacity(size_t(left.capacity), size_t(left.count) + 1, 16);
    void* grown = realloc_array(left.items, capacity, sizeof(Text<640>));
    // Without memory the item still counts; only its text is lost.
    if (!grown) {
      ++left.count;
      return;
    }
    left.items = static_cast<Text<640>*>(grown);
    left.capacity = int(capacity);
  }
  char text[640];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  left.items[left.count].buf[0] = 0;
  left.items[left.count++].assign(text);
}

// A whole file's bytes; false when it cannot be read or is too large.
bool load_file(const char* path, uint8_t** bytes, size_t* size) {
  *bytes = nullptr;
  *size = 0;
  int16_t handle = -1;
  if (dos_open(path, DOS_OPEN_READ, &handle) != 0) return false;
  int32_t end = 0, at = 0;
  bool ok = dos_seek(handle, 0, DOS_SEEK_END, &end) == 0 && end >= 0 && uint32_t(end) <= TEXT_FILE_MAX &&
            dos_seek(handle, 0, DOS_SEEK_SET, &at) == 0;
  // None where the bytes and the NUL pass size_t (16 bits in the DOS build).
  uint8_t* buffer = ok ? static_cast<uint8_t*>(malloc_counted(uint32_t(end) + 1)) : nullptr;
  size_t have = 0;
  ok = ok && buffer;
  while (ok && have < size_t(end)) {
    size_t room = size_t(end) - have;
    uint16_t want = room > 32768 ? 32768 : uint16_t(room), done = 0;
    if (dos_read(handle, buffer + have, want, &done) != 0 || done == 0) ok = false;
    have += done;
  }
  dos_close(handle);
  if (!ok) {
    free(buffer);
    return false;
  }
  *bytes = buffer;
  *size = have;
  return true;
}

bool write_all(int16_t handle, const char* data, size_t length) {
  while (length) {
    uint16_t want = length > 32768 ? 32768 : uint16_t(length), done = 0;
    if (dos_write(handle, data, want, &done) != 0 || done != want) return false;
    data += want;
    length -= want;
  }
  return true;
}

// A text file as lines of exact bytes, so that what is not undone is
// written back unchanged, whatever its line ends or characters.
struct Line {
  const char* text;
  size_t length;  // without the line break
  const char* lineBreak;
  size_t breakLength;  // 0, 1 (LF) or 2 (CR LF)
  bool removed;
  bool restored;  // holds the old text again: not matched a second time
};

struct TextFile {
  uint8_t* bytes = nullptr;
  Line* lines = nullptr;
  int count = 0;
  bool changed = false;
};

void close_text(TextFile& f) {
  free(f.bytes);
  free(f.lines);
  f = TextFile();
}

bool open_text(const char* path, TextFile& f) {
  size_t size = 0;
  if (!load_file(path, &f.bytes, &size)) return false;
  size_t lines = 0;
  for (size_t i = 0; i < size; ++i)
    if (f.bytes[i] == '\n') ++lines;
  // Bounded by size_t, the count of rows also fits the int that counts them.
  f.lines = static_cast<Line*>(realloc_array(nullptr, lines + 1, sizeof(Line)));
  if (!f.lines) {
    close_text(f);
    return false;
  }
  size_t start = 0;
  const char* text = reinterpret_cast<const char*>(f.bytes);
  while (start < size) {
    const uint8_t* lf = static_cast<const uint8_t*>(memchr(f.bytes + start, '\n', size - start));
    size_t end = lf ? size_t(lf - f.bytes) : size;
    size_t length = end - start, breakLength = lf ? 1 : 0;
    if (lf && length && text[end - 1] == '\r') {
      --length;
      ++breakLength;
    }
    f.lines[f.count++] = Line{text + start, length, text + start + length, breakLength, false, false};
    start = lf ? end + 1 : size;
  }
  return true;
}

size_t text_size(const TextFile& f) {
  size_t n = 0;
  for (int i = 0; i < f.count; ++i)
    if (!f.lines[i].removed) n += f.lines[i].length + f.lines[i].breakLength;
  return n;
}

bool write_text(int16_t handle, const TextFile& f) {
  for (int i = 0; i < f.count; ++i) {
    const Line& l = f.lines[i];
    if (l.removed) continue;
    if (!write_all(handle, l.text, l.length) || !write_all(handle, l.lineBreak, l.breakLength)) return false;
  }
  return true;
}

// The first line that still reads as the installer wrote it.
int find_line(const TextFile& f, const char* text, size_t length) {
  for (int i = 0; i < f.count; ++i) {
    const Line& l = f.lines[i];
    if (!l.removed && !l.restored && l.length == length && memcmp(l.text, text, length) == 0) return i;
  }
  return -1;
}

// Puts the old line back, or removes the added one; false when the new
// line is no longer there.
bool undo_edit(TextFile& f, const TextEdit& edit) {
  int i = find_line(f, edit.text, edit.textLength);
  if (i < 0) return false;
  Line& l = f.lines[i];
  if (edit.oldLength == 0) {
    l.removed = true;
  } else {
    l.text = edit.old;
    l.length = edit.oldLength;
    l.restored = true;
  }
  f.changed = true;
  return true;
}

// CONFIG.SYS and AUTOEXEC.BAT: the file as found goes to .BAK, as the
// installer did, and the edited one takes its place. A file left with
// nothing in it held only the installer's lines and goes.
bool save_system_file(const char* path, const TextFile& f) {
  char backup[PATH_SIZE];
  snprintf(backup, sizeof backup, "%s", path);
  char* dot = strrchr(backup, '.');
  if (!dot) return false;
  strcpy(dot, ".BAK");
  dos_set_attributes(backup, 0);
  dos_delete(backup);
  if (dos_rename(path, backup) != 0) return false;
  if (text_size(f) == 0) return true;
  int16_t handle = -1;
  bool ok = dos_create(path, 0, &handle) == 0;
  if (ok) {
    ok = write_text(handle, f);
    ok = dos_close(handle) == 0 && ok;
  }
  if (!ok) {
    // The file as it was comes back rather than a part of the new one.
    dos_delete(path);
    dos_rename(backup, path);
  }
  return ok;
}

// Other text files are rewritten through "~0000.tmp" beside them, as the
// installer rewrote them; their attributes are kept.
bool save_other_file(const char* path, const TextFile& f) {
  char temp[PATH_SIZE + 16];
  const char* slash = strrchr(path, '\\');
  snprintf(temp, sizeof temp, "%.*s~0000.tmp", int(slash - path + 1), path);
  uint16_t attributes = 0;
  if (dos_get_attributes(path, &attributes) != 0) return false;
  dos_delete(temp);
  int16_t handle = -1;
  if (dos_create(temp, 0, &handle) != 0) return false;
  bool ok = write_text(handle, f);
  ok = dos_close(handle) == 0 && ok;
  if (ok) {
    dos_set_attributes(path, 0);
    ok = dos_delete(path) == 0;
    if (!ok) dos_set_attributes(path, attributes);
  }
  if (ok) ok = dos_rename(temp, path) == 0;
  if (!ok) {
    dos_delete(temp);
    return false;
  }
  dos_set_attributes(path, attributes);
  return true;
}

void describe_line(char* out, size_t size, const TextEdit& edit, const char* file) {
  snprintf(out, size, "the line \"%.*s\" in %s", int(edit.textLength > 200 ? 200 : edit.textLength), edit.text, file);
}

// The AUTOEXEC or CONFIG lines of the log, last first, in one file.
void undo_system_file(const UninstallLog& log, LogKind kind, const char* path, UndoProgress progress, int* done,
                      int total, LeftInPlace& left) {
  bool any = false;
  for (int i = 0; i < log.count; ++i) any = any || log.entries[i].kind == kind;
  if (!any) return;
  TextFile f;
  bool opened = open_text(path, f);
  char drive = log.defaultDir[0];
  for (int i = log.count - 1; i >= 0; --i) {
    const LogEntry& e = log.entries[i];
    if (e.kind != kind) continue;
    progress("Restoring", path, (*done)++, total);
    if (e.cut) {
      leave(left, "the change of install.log line %ld to %s (cut short in the log)", long(e.line), path);
      continue;
    }
    TextEdit edit;
    bool undone = false;
    for (int r = 0; opened && !undone && text_edit_reading(e, &drive, r, edit); ++r) undone = undo_edit(f, edit);
    if (!undone) {
      text_edit_reading(e, &drive, 0, edit);
      char what[300];
      describe_line(what, sizeof what, edit, path);
      leave(left, "%s (%s)", what, opened ? "changed since" : "file not found");
    }
  }
  if (f.changed && !save_system_file(path, f)) leave(left, "%s (cannot be rewritten)", path);
  close_text(f);
}

void undo_addtext(const LogEntry& e, const UninstallLog& log, LeftInPlace& left) {
  char drive = log.defaultDir[0];
  TextEdit edit;
  for (int r = 0; text_edit_reading(e, &drive, r, edit); ++r) {
    char path[PATH_SIZE];
    snprintf(path, sizeof path, "%.*s", int(edit.fileLength), edit.file);
    TextFile f;
    if (!open_text(path, f)) continue;
    bool undone = undo_edit(f, edit);
    if (undone && !save_other_file(path, f)) {
      leave(left, "%s (cannot be rewritten)", path);
    }
    close_text(f);
    if (undone) return;
  }
  text_edit_reading(e, &drive, 0, edit);
  char path[PATH_SIZE];
  snprintf(path, sizeof path, "%.*s", int(edit.fileLength), edit.file);
  uint16_t attributes = 0;
  bool present = dos_get_attributes(path, &attributes) == 0;
  char what[300];
  describe_line(what, sizeof what, edit, path);
  leave(left, "%s (%s)", what, present ? "changed since" : "file not found");
}

// A file that ADDTEXT created has its FILE line right ahead of the
// ADDTEXT line. It holds only the installer's lines; one that holds more
// now has the user's lines in it.
bool made_by_addtext(const UninstallLog& log, int index) {
  char drive = log.defaultDir[0];
  const LogEntry& file = log.entries[index];
  if (index + 1 >= log.count || log.entries[index + 1].kind != LOG_ADDTEXT) return false;
  TextEdit edit;
  return text_edit_reading(log.entries[index + 1], &drive, 0, edit) &&
         same_path(edit.file, edit.fileLength, file.path.c_str());
}

bool seen_before(const UninstallLog& log, int index, int step) {
  const LogEntry& e = log.entries[index];
  for (int i = index - step; i >= 0 && i < log.count; i -= step)
    if (log.entries[i].kind == e.kind && same_path(e.path.c_str(), e.path.size(), log.entries[i].path.c_str()))
      return true;
  return false;
}

void remove_file(const UninstallLog& log, int index, LeftInPlace& left) {
  const char* path = log.entries[index].path.c_str();
  uint16_t attributes = 0;
  if (dos_get_attributes(path, &attributes) != 0) {
    leave(left, "%s (not found)", path);
    return;
  }
  if (attributes & (DOS_ATTR_DIRECTORY | DOS_ATTR_VOLUME)) {
    leave(left, "%s (not a file)", path);
    return;
  }
  if (made_by_addtext(log, index)) {
    int16_t handle = -1;
    int32_t end = 1;
    if (dos_open(path, DOS_OPEN_READ, &handle) == 0) {
      if (dos_seek(handle, 0, DOS_SEEK_END, &end) != 0) end = 1;
      dos_close(handle);
    }
    if (end != 0) {
      leave(left, "%s (holds lines added since)", path);
      return;
    }
  }
  // The installer may have made it read-only, hidden or system.
  if (attributes & (DOS_ATTR_READONLY | DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM)) dos_set_attributes(path, 0);
  if (dos_delete(path) != 0) {
    dos_set_attributes(path, attributes);
    leave(left, "%s (cannot be deleted)", path);
  }
}

}  // namespace

void free_left_in_place(LeftInPlace& left) {
  free(left.items);
  left = LeftInPlace();
}

int undo_installation(const UninstallLog& log, const char* logPath, UndoProgress progress, LeftInPlace& left) {
  int total = log.count + 1, done = 0;
  int before = left.count;

  undo_system_file(log, LOG_AUTOEXEC, kAutoexec, progress, &done, total, left);
  undo_system_file(log, LOG_CONFIG, kConfig, progress, &done, total, left);
  for (int i = log.count - 1; i >= 0; --i) {
    const LogEntry& e = log.entries[i];
    if (e.kind != LOG_ADDTEXT) continue;
    if (e.cut) {
      progress("Restoring", "", done++, total);
      leave(left, "the change of install.log line %ld (cut short in the log)", long(e.line));
      continue;
    }
    TextEdit edit;
    char drive = log.defaultDir[0];
    text_edit_reading(e, &drive, 0, edit);
    char path[PATH_SIZE];
    snprintf(path, sizeof path, "%.*s", int(edit.fileLength), edit.file);
    progress("Restoring", path, done++, total);
    undo_addtext(e, log, left);
  }

  for (int i = log.count - 1; i >= 0; --i) {
    const LogEntry& e = log.entries[i];
    if (e.kind != LOG_RENAME) continue;
    progress("Renaming", e.path.c_str(), done++, total);
    uint16_t attributes = 0;
    if (!strchr(e.oldPath.c_str(), '\\'))
      leave(left, "%s (the log does not say where %s was)", e.path.c_str(), e.oldPath.c_str());
    else if (dos_get_attributes(e.path.c_str(), &attributes) != 0) leave(left, "%s (not found)", e.path.c_str());
    else if (dos_get_attributes(e.oldPath.c_str(), &attributes) == 0)
      leave(left, "%s (%s is in use)", e.path.c_str(), e.oldPath.c_str());
    else if (dos_rename(e.path.c_str(), e.oldPath.c_str()) != 0)
      leave(left, "%s (cannot be renamed back to %s)", e.path.c_str(), e.oldPath.c_str());
  }

  for (int i = 0; i < log.count; ++i) {
    const LogEntry& e = log.entries[i];
    if (e.kind != LOG_FILE) continue;
    progress("Deleting", e.path.c_str(), done++, total);
    if (!seen_before(log, i, 1)) remove_file(log, i, left);
  }

  progress("Deleting", logPath, done++, total);
  dos_set_attributes(logPath, 0);
  if (dos_delete(logPath) != 0) leave(left, "%s (cannot be deleted)", logPath);

  // DOS will not remove the current directory.
  char root[4] = {log.defaultDir[0], ':', '\\', 0};
  dos_chdir(root);
  for (int i = log.count - 1; i >= 0; --i) {
    const LogEntry& e = log.entries[i];
    if (e.kind != LOG_DIRECTORY) continue;
    progress("Removing", e.path.c_str(), done++, total);
    if (seen_before(log, i, -1)) continue;
    if (dos_rmdir(e.path.c_str()) == 0) continue;
    uint16_t attributes = 0;
    if (dos_get_attributes(e.path.c_str(), &attributes) == 0 && (attributes & DOS_ATTR_DIRECTORY))
      leave(left, "%s (holds files that were not installed)", e.path.c_str());
    else leave(left, "%s (not found)", e.path.c_str());
  }
  progress("", "", total, total);
  return left.count - before;
}
