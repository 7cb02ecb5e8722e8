// install.log is read whole and checked before the first change: a log
// that is cut short, binary, or names a path the installer could not have
// written is refused, so that a damaged or foreign file never drives a
// deletion.
#include "uninstall/log_reader.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "install/base/ascii.h"
#include "install/base/heap_size.h"
#include "install/base/lexer.h"
#include "install/base/substitute.h"
#include "platform/dos.h"

namespace {

// Bytes from 0x80 up pass, so names with national characters are accepted. strchr also finds the
// terminating zero of its list, hence the extra test that keeps a zero byte out.
bool name_char(uint8_t c) {
  if (c >= 0x80) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != 0;
}

// One 8.3 name: 1-8 characters, optionally "." and 1-3 more.
bool sound_name(const char* name, size_t length) {
  // The two counters settle the length rules at the end: "README.TXT" gives base 6 and ext 3. "."
  // and ".." fail because the base is empty, and "README." because a dot needs an extension after
  // it.
  size_t base = 0, ext = 0;
  bool dot = false;
  for (size_t i = 0; i < length; ++i) {
    uint8_t c = uint8_t(name[i]);
    if (c == '.') {
      if (dot) return false;
      dot = true;
    } else if (!name_char(c)) {
      return false;
    } else if (dot) {
      ++ext;
    } else {
      ++base;
    }
  }
  return base >= 1 && base <= 8 && ext <= 3 && (!dot || ext >= 1);
}

void fail(UninstallLog& log, int32_t line, const char* what) {
  char text[160];
  if (line > 0) snprintf(text, sizeof text, "install.log, line %ld: %s", long(line), what);
  else snprintf(text, sizeof text, "install.log: %s", what);
  log.error.assign(text);
}

// The text between the quotes of `"text"`; false when it is not quoted.
bool quoted(const char* text, size_t length, const char** inner, size_t* innerLength) {
  // The length test comes first so that a lone quote is not taken as both the opening and the
  // closing one. Two quotes with nothing between them give an empty text.
  if (length < 2 || text[0] != '"' || text[length - 1] != '"') return false;
  *inner = text + 1;
  *innerLength = length - 2;
  return true;
}

LogEntry* add_entry(UninstallLog& log) {
  if (log.count == log.capacity) {
    // Where data pointers are 16 bits, the whole log shares one 64 KB data
    // segment with the program: a few entries more at a time, not twice
    // as many.
    size_t capacity =
        sizeof(void*) > 2 ? grown_capacity(size_t(log.capacity), size_t(log.count) + 1, 64) : size_t(log.capacity) + 8;
    void* grown = realloc_array(log.entries, capacity, sizeof(LogEntry));
    if (!grown) return nullptr;
    log.entries = static_cast<LogEntry*>(grown);
    log.capacity = int(capacity);
  }
  LogEntry* e = &log.entries[log.count++];
  memset(static_cast<void*>(e), 0, sizeof *e);
  return e;
}

// One line of the log, without its line break; false with the error set.
bool parse_line(const char* line, size_t length, int32_t number, UninstallLog& log) {
  LogKind kind;
  size_t skip;
  if (!log_line_kind(line, length, &kind, &skip)) {
    fail(log, number, "this is not a line of an install log.");
    return false;
  }
  const char* rest = line + skip;
  size_t restLength = length - skip;
  const char* inner = nullptr;
  size_t innerLength = 0;
  switch (kind) {
    case LOG_DEFAULTDIR: {
      // A script's "C:\APP\" stands in the log as written, a doubled
      // backslash too: the directory is C:\APP.
      PathText dir;
      bool fits = dir.assign(rest, restLength);
      tidy_path(dir.data());
      if (dir.size() > 3 && dir[dir.size() - 1] == '\\') dir.truncate(dir.size() - 1);
      if (!fits || !sound_log_path(dir.c_str(), dir.size(), dir[0], true)) {
        fail(log, number, "the destination directory is not a full DOS path.");
        return false;
      }
      if (!log.defaultDir.empty() && !same_word(log.defaultDir.c_str(), dir.c_str())) {
        fail(log, number, "the log names a second destination directory.");
        return false;
      }
      if (log.defaultDir.empty()) log.defaultDir.assign(dir.c_str());
      return true;
    }
    case LOG_BEGIN_PROMPT:
    case LOG_END_PROMPT:
    case LOG_TITLE_PROMPT: {
      if (!quoted(rest, restLength, &inner, &innerLength)) {
        fail(log, number, "the text is not in quotes.");
        return false;
      }
      LineText& field = kind == LOG_BEGIN_PROMPT ? log.beginPrompt : kind == LOG_END_PROMPT ? log.endPrompt : log.title;
      // Only shown: a longer text is cut to what the installer could hold.
      field.assign(inner, innerLength);
      return true;
    }
    default: break;
  }
  LogEntry* e = add_entry(log);
  if (!e) {
    fail(log, 0, "not enough memory to read the log.");
    return false;
  }
  e->kind = kind;
  e->line = number;
  e->body.assign(rest, restLength);
  switch (e->kind) {
    case LOG_DIRECTORY:
    case LOG_FILE:
      if (!e->path.assign(rest, restLength)) {
        fail(log, number, "the path is longer than a DOS path.");
        return false;
      }
      return true;
    case LOG_RENAME: {
      // A DOS name holds no comma: exactly one separator.
      const size_t sep = strlen(kLogNameSeparator);
      const char* comma = static_cast<const char*>(memchr(rest, kLogNameSeparator[0], restLength));
      if (!comma || size_t(comma - rest) + sep > restLength || memcmp(comma, kLogNameSeparator, sep) != 0 ||
          memchr(comma + 1, kLogNameSeparator[0], restLength - size_t(comma + 1 - rest))) {
        fail(log, number, "the rename does not name a new and an old file.");
        return false;
      }
      size_t newLength = size_t(comma - rest);
      if (!e->path.assign(rest, newLength) || !e->oldPath.assign(comma + sep, restLength - newLength - sep)) {
        fail(log, number, "the path is longer than a DOS path.");
        return false;
      }
      return true;
    }
    default:
      if (length == LOG_LINE_MAX) {
        e->cut = true;
        return true;
      }
      if (!quoted(rest, restLength, &inner, &innerLength)) {
        fail(log, number, "the texts are not in quotes.");
        return false;
      }
      return true;
  }
}

bool has_backslash(const char* s) { return strchr(s, '\\') != nullptr; }

// The paths of the entries, now that the destination drive is known.
bool check_entries(UninstallLog& log) {
  char drive = log.defaultDir[0];
  for (int i = 0; i < log.count; ++i) {
    const LogEntry& e = log.entries[i];
    bool sound = true;
    switch (e.kind) {
      case LOG_DIRECTORY:
      case LOG_FILE: sound = sound_log_path(e.path.c_str(), e.path.size(), drive, false); break;
      case LOG_RENAME:
        sound = sound_log_path(e.path.c_str(), e.path.size(), drive, false) &&
                (has_backslash(e.oldPath.c_str()) ? sound_log_path(e.oldPath.c_str(), e.oldPath.size(), drive, false)
                                                  : sound_name(e.oldPath.c_str(), e.oldPath.size()));
        break;
      default: {
        TextEdit edit;
        sound = e.cut || text_edit_reading(e, &drive, 0, edit);
        break;
      }
    }
    if (!sound) {
      fail(log, e.line,
           e.kind == LOG_ADDTEXT || e.kind == LOG_AUTOEXEC || e.kind == LOG_CONFIG
               ? "the line cannot be read as an old and a new text."
               : "the path is not a full DOS path on the destination drive.");
      return false;
    }
  }
  return true;
}

void clear_entries(UninstallLog& log) {
  free(log.entries);
  log.entries = nullptr;
  log.count = log.capacity = 0;
}

}  // namespace

bool sound_log_path(const char* path, size_t length, char drive, bool allowRoot) {
  // The upper limit leaves room for a terminating zero when the path is copied into a buffer of
  // PATH_SIZE.
  if (length < 3 || length >= PATH_SIZE) return false;
  char letter = upper(path[0]);
  if (letter < 'A' || letter > 'Z' || letter != upper(drive) || path[1] != ':' || path[2] != '\\') return false;
  if (length == 3) return allowRoot;
  size_t start = 3;
  // i runs up to length itself so that the last component is checked too. A trailing or doubled
  // backslash leaves an empty component, which sound_name refuses: "C:\APP\" fails at i = 7.
  for (size_t i = 3; i <= length; ++i) {
    if (i < length && path[i] != '\\') continue;
    if (!sound_name(path + start, i - start)) return false;
    start = i + 1;
  }
  return true;
}

bool text_edit_reading(const LogEntry& entry, const char* drive, int index, TextEdit& out) {
  const char* body = entry.body.c_str();
  size_t n = entry.body.size();
  if (n < 2 || body[0] != '"' || body[n - 1] != '"') return false;
  const size_t pair = strlen(kLogTextSeparator), sep = strlen(kLogNameSeparator);
  int seen = 0;
  for (size_t i = 1; i + 1 < n; ++i) {
    if (entry.kind != LOG_ADDTEXT) {
      // "old", "new"
      if (i + pair > n - 1 || memcmp(body + i, kLogTextSeparator, pair) != 0) continue;
      if (seen++ < index) continue;
      out = TextEdit{body + 1, i - 1, nullptr, 0, body + i + pair, n - 1 - (i + pair)};
      return true;
    }
    // "old", FILE, "new": a DOS path holds no comma and no quote.
    if (i + 1 + sep > n - 1 || body[i] != '"' || memcmp(body + i + 1, kLogNameSeparator, sep) != 0) continue;
    size_t start = i + 1 + sep, k = start;
    while (k < n && body[k] != kLogNameSeparator[0] && body[k] != '"') ++k;
    if (k + sep + 1 > n - 1 || memcmp(body + k, kLogNameSeparator, sep) != 0 || body[k + sep] != '"') continue;
    if (!sound_log_path(body + start, k - start, *drive, false)) continue;
    if (seen++ < index) continue;
    out = TextEdit{body + 1, i - 1, body + start, k - start, body + k + sep + 1, n - 1 - (k + sep + 1)};
    return true;
  }
  return false;
}

int parse_install_log(const uint8_t* bytes, size_t size, UninstallLog& log) {
  clear_entries(log);
  log.defaultDir.clear();
  log.error.clear();
  log.beginPrompt.assign("Do you want this application removed from your system?");
  log.endPrompt.assign("This application has been successfully removed from your system.");
  log.title.assign("UnInstall");
  bool ok = true;
  if (size > LOG_SIZE_MAX) {
    fail(log, 0, "the file is too large to be an install log.");
    ok = false;
  }
  // A DOS end-of-text mark after the last line.
  if (size && bytes[size - 1] == 0x1A) --size;
  size_t at = 0;
  // Empty lines count too: past 32767 at 16 bits.
  for (int32_t number = 1; ok && at < size; ++number) {
    const uint8_t* lf = static_cast<const uint8_t*>(memchr(bytes + at, '\n', size - at));
    if (!lf) {
      fail(log, number, "the line is cut short; the log is incomplete.");
      ok = false;
      break;
    }
    size_t length = size_t(lf - (bytes + at));
    if (length && bytes[at + length - 1] == '\r') --length;
    const char* line = reinterpret_cast<const char*>(bytes + at);
    at = size_t(lf - bytes) + 1;
    for (size_t i = 0; ok && i < length; ++i) {
      uint8_t c = uint8_t(line[i]);
      if ((c < 0x20 && c != '\t') || c == 0x7F) {
        fail(log, number, "the line holds binary data; this is not an install log.");
        ok = false;
      }
    }
    if (!ok) break;
    if (length > LOG_LINE_MAX) {
      fail(log, number, "the line is longer than any the installer writes.");
      ok = false;
      break;
    }
    if (length == 0) continue;
    ok = parse_line(line, length, number, log);
  }
  if (ok && log.defaultDir.empty()) {
    fail(log, 0, "the log names no destination directory.");
    ok = false;
  }
  if (ok) ok = check_entries(log);
  if (!ok) clear_entries(log);
  return ok ? 0 : -1;
}

int read_install_log(const char* path, UninstallLog& log) {
  clear_entries(log);
  int16_t handle = -1;
  if (dos_open(path, DOS_OPEN_READ, &handle) != 0) {
    char text[160];
    snprintf(text, sizeof text, "Could not open %s.", path);
    log.error.assign(text);
    return -1;
  }
  // The file's length; one byte more than a log may hold, when it is
  // longer or its length is unknown, tells a file that is too large.
  uint32_t capacity = LOG_SIZE_MAX + 1;
  int32_t end = 0, at = 0;
  if (dos_seek(handle, 0, DOS_SEEK_END, &end) == 0 && end >= 0 && uint32_t(end) < capacity) capacity = uint32_t(end);
  bool rewound = dos_seek(handle, 0, DOS_SEEK_SET, &at) == 0;
  // Where size_t has 16 bits, a longer file does not fit one block.
  uint8_t* bytes = static_cast<uint8_t*>(malloc_counted(capacity + 1));
  size_t size = 0;
  bool readOk = bytes != nullptr && rewound;
  while (readOk && size < capacity) {
    uint32_t room = capacity - size;
    uint16_t want = room > 32768 ? 32768 : uint16_t(room), done = 0;
    if (dos_read(handle, bytes + size, want, &done) != 0) readOk = false;
    else if (done == 0) break;
    size += done;
  }
  dos_close(handle);
  int result = -1;
  if (!readOk) log.error.assign(bytes ? "install.log: the file cannot be read." : "install.log: not enough memory.");
  else result = parse_install_log(bytes, size, log);
  free(bytes);
  return result;
}

void free_install_log(UninstallLog& log) { clear_entries(log); }
