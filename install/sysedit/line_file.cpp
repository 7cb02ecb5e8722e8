// Whole-line reading and checked writing of DOS text files.
#include "install/sysedit/line_file.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "install/base/ascii.h"
#include "install/base/heap_size.h"
#include "platform/dos.h"

namespace {

bool grow(LineReader& r, size_t wanted) {
  if (wanted <= r.capacity) return true;
  size_t capacity = grown_capacity(r.capacity, wanted, 256);
  void* bigger = realloc(r.line, capacity);
  if (!bigger) {
    r.failed = true;
    return false;
  }
  r.line = static_cast<char*>(bigger);
  r.capacity = capacity;
  return true;
}

// The next byte of the file, -1 at its end (or after a read error, which
// sets `failed`).
int next_byte(LineReader& r) {
  if (r.at == r.filled) {
    if (r.ended || r.handle < 0) return -1;
    uint16_t got = 0;
    if (dos_read(r.handle, r.buffer, sizeof r.buffer, &got) != 0) r.failed = true;
    r.at = 0;
    r.filled = got;
    if (got == 0) {
      r.ended = true;
      return -1;
    }
  }
  return r.buffer[r.at++];
}

// Stepping back always stays inside the buffer: next_byte has just moved `at` forward, even when
// it had to refill first.
int peek_byte(LineReader& r) {
  int c = next_byte(r);
  if (c >= 0) --r.at;
  return c;
}

}  // namespace

bool line_reserve(LineReader& r, size_t length) { return grow(r, length + 1); }

bool line_open(LineReader& r, const char* path) {
  // The reset frees nothing, so a reader that was used before must go through line_close first.
  r = LineReader{};
  return dos_open(path, DOS_OPEN_READ, &r.handle) == 0;
}

bool line_read(LineReader& r) {
  if (r.handle < 0 || r.failed || r.ended) return false;
  r.continued = !r.lastBreak;
  r.length = 0;
  if (!grow(r, 256)) return false;
  while (r.length < LONGEST_LINE) {
    int c = next_byte(r);
    if (c < 0) break;
    if (c == 0x1A) {
      r.ended = true;
      break;
    }
    // A CR LF pair becomes one "\n", even when a buffer refill falls between the two; a CR on its
    // own is kept as text.
    if (c == '\r' && peek_byte(r) == '\n') c = next_byte(r);
    if (!grow(r, r.length + 2)) return false;
    r.line[r.length++] = char(c);
    if (c == '\n') break;
  }
  r.line[r.length] = '\0';
  r.lastBreak = has_line_break(r.line, r.length);
  // A last line without a break is still returned, and the next call gives false; after a read
  // error the partial line is held back.
  return r.length > 0 && !r.failed;
}

void line_close(LineReader& r) {
  if (r.handle >= 0) dos_close(r.handle);
  free(r.line);
  r = LineReader{};
}

bool line_create(LineWriter& w, const char* path) {
  w.handle = -1;
  w.failed = dos_create(path, 0, &w.handle) != 0;
  if (w.failed) w.handle = -1;
  return !w.failed;
}

void line_write(LineWriter& w, const char* text, size_t length) {
  uint8_t out[512];
  size_t n = 0;
  auto flush = [&] {
    uint16_t done = 0;
    // DOS can report success on a full disk and merely write fewer bytes, so the count is checked
    // too.
    if (n && (dos_write(w.handle, out, uint16_t(n), &done) != 0 || done != n)) w.failed = true;
    n = 0;
  };
  for (size_t i = 0; i < length && !w.failed && w.handle >= 0; ++i) {
    // One character can take two bytes: at n = 511 a "\n" would need 513, so the buffer is emptied
    // first.
    if (n + 2 > sizeof out) flush();
    if (text[i] == '\n') out[n++] = '\r';
    out[n++] = uint8_t(text[i]);
  }
  if (!w.failed && w.handle >= 0) flush();
}

bool line_finish(LineWriter& w) {
  bool ok = !w.failed && w.handle >= 0;
  // On the disk before the file is put in place.
  if (ok && dos_commit(w.handle) != 0) ok = false;
  // The handle is closed even after a failed write, but that failure still decides the result.
  if (w.handle >= 0 && dos_close(w.handle) != 0) ok = false;
  w.handle = -1;
  w.failed = !ok;
  return ok;
}

bool same_letters(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
    // Both strings end here together; if only one ends, the test above has already failed, so
    // neither is read past its NUL.
    if (!a[i]) return true;
  }
  return true;
}

bool same_line(const char* line, const char* text) {
  size_t n = strlen(line);
  if (has_line_break(line, n)) --n;
  return strlen(text) == n && same_letters(line, text, n);
}

bool is_relative_name(const char* name) { return name[0] != '\\' && !(name[0] && name[1] == ':'); }

void remember_place(Place& place) {
  place.drive = dos_get_drive();
  if (dos_getcwd(0, place.directory) != 0) place.directory[0] = '\0';
}

void return_to_place(const Place& place) {
  dos_set_drive(place.drive);
  char path[sizeof place.directory + 4];
  snprintf(path, sizeof path, "%c:\\%.*s", char('A' + place.drive), int(sizeof place.directory - 1), place.directory);
  dos_chdir(path);
}
