// install.log is read whole and checked before the first change: a log
// that is cut short, binary, or names a path the installer could not have
// written is refused, so that a damaged or foreign file never drives a
// deletion.
#include "uninstall/log_reader.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "install/base/ascii.h"
#include "install/base/lexer.h"
#include "install/base/substitute.h"
#include "platform/dos.h"

namespace {

bool name_char(uint8_t c) {
  if (c >= 0x80) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != 0;
}

// One 8.3 name: 1-8 characters, optionally "." and 1-3 more.
bool sound_name(const char* name, size_t length) {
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
  if (length < 2 || text[0] != '"' || text[length - 1] != '"') return false;
  *inner = text + 1;
  *innerLength = length - 2;
  return true;
}

// Where an entry's body is in the log's bytes, 16 bytes at 16 x its index
// in log.records.
struct LogRecord {
  uint32_t body;
  int32_t line;
  uint16_t length;
  LogKind kind;
  uint8_t flags;
  uint8_t unused[4];
};
static_assert(sizeof(LogRecord) == 16, "a record's place is its index x 16");
enum : uint8_t { RECORD_CUT = 1, RECORD_REPEATED = 2 };

void read_record(const UninstallLog& log, int index, LogRecord& r) {
  far_memory_read(log.records, uint32_t(index) * sizeof(LogRecord), &r, sizeof r);
}

void write_record(const UninstallLog& log, int index, const LogRecord& r) {
  far_memory_write(log.records, uint32_t(index) * sizeof(LogRecord), &r, sizeof r);
}

// Each entry's key in log.keys: for a FILE or DIRECTORY a hash of its
// path, the same for paths that differ only in case, and its kind; two
// bytes, so that the search for a path named twice copies little.
uint16_t path_key(LogKind kind, const char* path, size_t length) {
  uint16_t h = 0;
  for (size_t i = 0; i < length; ++i) h = uint16_t((h << 5) + (h >> 11) + uint8_t(upper(path[i])));
  return uint16_t((h << 1) | (kind == LOG_FILE ? 1 : 0));
}

// A log too big for the memory free: on DOS, where the program has at
// most the conventional memory, one far smaller than LOG_SIZE_MAX.
const char kNoMemory[] = "not enough memory to read the log.";

// RENAME's body: the new name's length and where the old one starts.
// A DOS name holds no comma: exactly one separator.
bool rename_parts(const char* body, size_t length, size_t* newLength, size_t* oldAt) {
  const size_t sep = strlen(kLogNameSeparator);
  const char* comma = static_cast<const char*>(memchr(body, kLogNameSeparator[0], length));
  if (!comma || size_t(comma - body) + sep > length || memcmp(comma, kLogNameSeparator, sep) != 0 ||
      memchr(comma + 1, kLogNameSeparator[0], length - size_t(comma + 1 - body)))
    return false;
  *newLength = size_t(comma - body);
  *oldAt = *newLength + sep;
  return true;
}

// One line of the log, without its line break; false with the error set.
// at: where the line starts in the log's bytes. Its entry is counted,
// and with `store` written.
bool parse_line(const char* line, size_t length, int32_t number, uint32_t at, bool store, UninstallLog& log) {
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
  LogRecord r = {at + uint32_t(skip), number, uint16_t(restLength), kind, 0, {0, 0, 0, 0}};
  uint16_t key = 0;
  // Checked here for length only; the paths once the drive is known.
  PathText path, oldPath;
  switch (kind) {
    case LOG_DIRECTORY:
    case LOG_FILE:
      if (!path.assign(rest, restLength)) {
        fail(log, number, "the path is longer than a DOS path.");
        return false;
      }
      key = path_key(kind, rest, restLength);
      break;
    case LOG_RENAME: {
      size_t newLength = 0, oldAt = 0;
      if (!rename_parts(rest, restLength, &newLength, &oldAt)) {
        fail(log, number, "the rename does not name a new and an old file.");
        return false;
      }
      if (!path.assign(rest, newLength) || !oldPath.assign(rest + oldAt, restLength - oldAt)) {
        fail(log, number, "the path is longer than a DOS path.");
        return false;
      }
      break;
    }
    default:
      if (length == LOG_LINE_MAX) {
        r.flags = RECORD_CUT;
        break;
      }
      if (!quoted(rest, restLength, &inner, &innerLength)) {
        fail(log, number, "the texts are not in quotes.");
        return false;
      }
      break;
  }
  // Where int has 16 bits, that many records would not fit the memory
  // beside the log either.
  if (log.count == INT_MAX) {
    fail(log, 0, kNoMemory);
    return false;
  }
  if (store) {
    write_record(log, log.count, r);
    far_memory_write(log.keys, uint32_t(log.count) * 2, &key, 2);
  }
  ++log.count;
  return true;
}

bool has_backslash(const char* s) { return strchr(s, '\\') != nullptr; }

// The paths of the entries, now that the destination drive is known.
bool check_entries(UninstallLog& log) {
  char drive = log.defaultDir[0];
  LogEntry e;
  for (int i = 0; i < log.count; ++i) {
    log_entry(log, i, e);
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

bool same_body(const UninstallLog& log, const LogRecord& a, const LogRecord& b) {
  if (a.length != b.length) return false;
  char x[PATH_SIZE], y[PATH_SIZE];
  far_memory_read(log.text, a.body, x, a.length);
  far_memory_read(log.text, b.body, y, b.length);
  for (size_t i = 0; i < a.length; ++i)
    if (upper(x[i]) != upper(y[i])) return false;
  return true;
}

// A FILE or DIRECTORY named twice is undone once: a file at its first
// line, a directory at its last. The keys are compared a run at a time,
// the records only where they match.
void mark_repeats(UninstallLog& log) {
  enum { RUN = 64 };
  uint16_t run[RUN];
  for (int i = 0; i < log.count; ++i) {
    LogRecord r, other;
    read_record(log, i, r);
    if (r.kind != LOG_FILE && r.kind != LOG_DIRECTORY) continue;
    uint16_t key = 0;
    far_memory_read(log.keys, uint32_t(i) * 2, &key, 2);
    int from = r.kind == LOG_FILE ? 0 : i + 1, to = r.kind == LOG_FILE ? i : log.count;
    bool repeated = false;
    for (int j = from; j < to && !repeated; j += RUN) {
      int n = to - j < RUN ? to - j : RUN;
      far_memory_read(log.keys, uint32_t(j) * 2, run, uint16_t(n * 2));
      for (int k = 0; k < n && !repeated; ++k) {
        if (run[k] != key) continue;
        read_record(log, j + k, other);
        repeated = other.kind == r.kind && same_body(log, other, r);
      }
    }
    if (repeated) {
      r.flags = uint8_t(r.flags | RECORD_REPEATED);
      write_record(log, i, r);
    }
  }
}

void clear_entries(UninstallLog& log) {
  far_memory_free(log.text);
  far_memory_free(log.records);
  far_memory_free(log.keys);
  log.count = 0;
}

// The lines of the log's bytes, size of them in log.text; false with the
// error set. With `store` the entries go to log.records, which has room.
bool parse_lines(uint32_t size, bool store, UninstallLog& log) {
  log.defaultDir.clear();
  log.beginPrompt.assign("Do you want this application removed from your system?");
  log.endPrompt.assign("This application has been successfully removed from your system.");
  log.title.assign("UnInstall");
  log.count = 0;
  bool ok = true;
  // A DOS end-of-text mark after the last line.
  uint8_t last = 0;
  if (size) far_memory_read(log.text, size - 1, &last, 1);
  if (last == 0x1A) --size;
  static char line[LOG_LINE_MAX + 1];
  enum { PIECE = 128 };
  uint8_t piece[PIECE];
  uint32_t at = 0;
  // Empty lines count too: past 32767 at 16 bits.
  for (int32_t number = 1; ok && at < size; ++number) {
    // The line break, and the first byte that is not text on the way.
    uint32_t end = at, bad = size;
    bool found = false;
    while (!found && end < size) {
      uint16_t n = size - end < PIECE ? uint16_t(size - end) : uint16_t(PIECE);
      far_memory_read(log.text, end, piece, n);
      for (uint16_t i = 0; i < n; ++i, ++end) {
        uint8_t c = piece[i];
        if (c == '\n') {
          found = true;
          break;
        }
        if (bad == size && ((c < 0x20 && c != '\t') || c == 0x7F)) bad = end;
      }
    }
    if (!found) {
      fail(log, number, "the line is cut short; the log is incomplete.");
      ok = false;
      break;
    }
    uint32_t length = end - at;
    uint8_t beforeBreak = 0;
    if (length) far_memory_read(log.text, end - 1, &beforeBreak, 1);
    if (beforeBreak == '\r') --length;
    if (bad < at + length) {
      fail(log, number, "the line holds binary data; this is not an install log.");
      ok = false;
      break;
    }
    if (length > LOG_LINE_MAX) {
      fail(log, number, "the line is longer than any the installer writes.");
      ok = false;
      break;
    }
    uint32_t start = at;
    at = end + 1;
    if (length == 0) continue;
    far_memory_read(log.text, start, line, uint16_t(length));
    ok = parse_line(line, size_t(length), number, start, store, log);
  }
  return ok;
}

// Parses the log's bytes, size of them in log.text: once to count the
// entries, so that their records take only the room they need, then to
// keep them.
int parse_held_log(uint32_t size, UninstallLog& log) {
  log.error.clear();
  bool ok = parse_lines(size, false, log);
  if (ok && log.defaultDir.empty()) {
    fail(log, 0, "the log names no destination directory.");
    ok = false;
  }
  if (ok && (!far_memory_take(log.records, uint32_t(log.count) * sizeof(LogRecord)) ||
             !far_memory_take(log.keys, uint32_t(log.count) * 2))) {
    fail(log, 0, kNoMemory);
    ok = false;
  }
  if (ok) ok = parse_lines(size, true, log);
  if (ok) ok = check_entries(log);
  if (ok) mark_repeats(log);
  if (!ok) clear_entries(log);
  return ok ? 0 : -1;
}

}  // namespace

bool sound_log_path(const char* path, size_t length, char drive, bool allowRoot) {
  if (length < 3 || length >= PATH_SIZE) return false;
  char letter = upper(path[0]);
  if (letter < 'A' || letter > 'Z' || letter != upper(drive) || path[1] != ':' || path[2] != '\\') return false;
  if (length == 3) return allowRoot;
  size_t start = 3;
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

void log_entry(const UninstallLog& log, int index, LogEntry& out) {
  LogRecord r;
  read_record(log, index, r);
  out.kind = r.kind;
  out.line = r.line;
  out.cut = (r.flags & RECORD_CUT) != 0;
  out.repeated = (r.flags & RECORD_REPEATED) != 0;
  far_memory_read(log.text, r.body, out.body.buf, r.length);
  out.body.buf[r.length] = 0;
  out.path.clear();
  out.oldPath.clear();
  size_t newLength = 0, oldAt = 0;
  if (r.kind == LOG_DIRECTORY || r.kind == LOG_FILE) {
    out.path.assign(out.body.c_str(), r.length);
  } else if (r.kind == LOG_RENAME && rename_parts(out.body.c_str(), r.length, &newLength, &oldAt)) {
    out.path.assign(out.body.c_str(), newLength);
    out.oldPath.assign(out.body.c_str() + oldAt, r.length - oldAt);
  }
}

LogKind log_entry_kind(const UninstallLog& log, int index) {
  LogRecord r;
  read_record(log, index, r);
  return r.kind;
}

int parse_install_log(const uint8_t* bytes, size_t size, UninstallLog& log) {
  clear_entries(log);
  log.error.clear();
  // Where size_t has 16 bits no size passes it.
  if (uint32_t(size) != size || uint32_t(size) > LOG_SIZE_MAX) {
    fail(log, 0, "the file is too large to be an install log.");
    return -1;
  }
  if (!far_memory_take(log.text, uint32_t(size))) {
    fail(log, 0, kNoMemory);
    return -1;
  }
  for (size_t at = 0; at < size;) {
    uint16_t n = size - at > 32768 ? 32768 : uint16_t(size - at);
    far_memory_write(log.text, uint32_t(at), bytes + at, n);
    at += n;
  }
  return parse_held_log(uint32_t(size), log);
}

int read_install_log(const char* path, UninstallLog& log) {
  clear_entries(log);
  log.error.clear();
  int16_t handle = -1;
  if (dos_open(path, DOS_OPEN_READ, &handle) != 0) {
    char text[160];
    snprintf(text, sizeof text, "Could not open %s.", path);
    log.error.assign(text);
    return -1;
  }
  int32_t end = 0, at = 0;
  bool readOk = dos_seek(handle, 0, DOS_SEEK_END, &end) == 0 && end >= 0 && dos_seek(handle, 0, DOS_SEEK_SET, &at) == 0;
  if (readOk && uint32_t(end) > LOG_SIZE_MAX) {
    dos_close(handle);
    fail(log, 0, "the file is too large to be an install log.");
    return -1;
  }
  if (readOk && !far_memory_take(log.text, uint32_t(end))) {
    dos_close(handle);
    fail(log, 0, kNoMemory);
    return -1;
  }
  // Through a small buffer: the bytes go to the log's own memory.
  uint8_t piece[512];
  uint32_t size = 0;
  while (readOk && size < uint32_t(end)) {
    uint32_t room = uint32_t(end) - size;
    uint16_t want = room > sizeof piece ? uint16_t(sizeof piece) : uint16_t(room), done = 0;
    if (dos_read(handle, piece, want, &done) != 0) readOk = false;
    else if (done == 0) break;
    far_memory_write(log.text, size, piece, done);
    size += done;
  }
  dos_close(handle);
  if (!readOk) {
    clear_entries(log);
    fail(log, 0, "the file cannot be read.");
    return -1;
  }
  return parse_held_log(size, log);
}

void free_install_log(UninstallLog& log) { clear_entries(log); }
