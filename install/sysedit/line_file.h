// Line-by-line rewriting of DOS text files, shared by the CONFIG.SYS,
// AUTOEXEC.BAT and ADDTEXT edits, and the small name helpers they use.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "install/base/state.h"
#include "install/base/substitute.h"
#include "install/base/text.h"

// Longest line held whole; a longer one comes as consecutive pieces. A
// piece and its NUL fill one 4 KB block, which the DOS build's heap can
// always give, so both builds cut the same lines.
enum { LONGEST_LINE = 4095 };

// Reads whole lines of a DOS text file, line break kept as "\n" (CR LF on
// the disk; a Ctrl-Z ends the text), so that an edit never cuts a long line
// apart and never puts text into the middle of one. Lengths are kept, so
// stray NUL bytes are copied like any other.
struct LineReader {
  int16_t handle = -1;  // -1: no file
  uint8_t buffer[512] = {};
  uint16_t at = 0, filled = 0;
  bool ended = false;    // end of the file, or its Ctrl-Z
  char* line = nullptr;  // the current line, NUL-terminated
  size_t length = 0;
  size_t capacity = 0;
  bool continued = false;  // this piece continues a line longer than LONGEST_LINE
  bool lastBreak = true;   // the piece before ended with its line break
  bool failed = false;     // out of memory or a read error: the copy is not whole
};

// false when the file cannot be opened; the reader is ready either way and
// line_close must be called.
bool line_open(LineReader& reader, const char* path);
// false at the end of the file, or with `failed` set.
bool line_read(LineReader& reader);
void line_close(LineReader& reader);
// Room for `length` characters and the NUL in the reader's line.
bool line_reserve(LineReader& reader, size_t length);

// Writes DOS text ("\n" as CR LF); any failed write (a full disk) is
// remembered.
struct LineWriter {
  int16_t handle = -1;  // -1: no file
  bool failed = false;
};
bool line_create(LineWriter& writer, const char* path);
void line_write(LineWriter& writer, const char* text, size_t length);
inline void line_write(LineWriter& writer, const char* text) { line_write(writer, text, strlen(text)); }
// true when everything reached the file and it was closed.
bool line_finish(LineWriter& writer);

// True when the line ends with its line break.
inline bool has_line_break(const char* line, size_t length) { return length && line[length - 1] == '\n'; }

// Appends the line without its line break.
template <size_t N>
void append_bare(Text<N>& out, const char* line) {
  size_t n = strlen(line);
  if (has_line_break(line, n)) --n;
  out.append(line, n);
}

// Case-insensitive comparisons over A-Z and a-z.
bool same_letters(const char* a, const char* b, size_t n);
// Equal apart from case, the line break of `line` ignored.
bool same_line(const char* line, const char* text);
// A name is relative when it neither begins with a backslash nor has ":"
// as its second character; it then lies in the destination directory.
bool is_relative_name(const char* name);
// out = the name, made absolute; false (out empty) when it does not fit,
// so that a cut name never stands for another file.
template <size_t N>
bool absolute_name(const char* name, Text<N>& out);
// Up to and including the last backslash, else the drive ("C:"), else "".
template <size_t N>
void directory_part(const char* path, Text<N>& out);

// The current drive and its directory, to come back to after an item.
struct Place {
  uint8_t drive;
  char directory[68];
};
void remember_place(Place& place);
void return_to_place(const Place& place);

template <size_t N>
bool absolute_name(const char* name, Text<N>& out) {
  out.clear();
  bool fits = true;
  if (is_relative_name(name)) {
    fits = out.append(g_state.defaultDir.c_str()) && out.append('\\');
  }
  if (fits && out.append(name)) {
    tidy_path(out.data());
    return true;
  }
  out.clear();
  return false;
}

template <size_t N>
void directory_part(const char* path, Text<N>& out) {
  const char* last = nullptr;
  for (const char* p = path; *p; ++p)
    if (*p == '\\') last = p;
  if (last) out.assign(path, size_t(last - path + 1));
  else if (path[0] && path[1] == ':') out.assign(path, 2);
  else out.clear();
}
