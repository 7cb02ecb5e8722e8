// The lines of install.log. Each line is a keyword with its colon and
// blank, then the entry's body; the installer writes every line through
// the helpers below and the uninstall program reads them with
// log_line_kind and the separators, so both sides share one grammar.
//
//   DEFAULTDIR: path             the destination, as the script left it
//   UNINSTALLBEGINPROMPT: "text" (and ...ENDPROMPT, ...TITLEPROMPT)
//   DIRECTORY: path              FILE: path
//   RENAME: new, old
//   AUTOEXEC: "old", "new"       CONFIG: "old", "new"
//   ADDTEXT: "old", file, "new"
//
// The quotes inside the texts are not escaped: an edit's body may be read
// in more than one way, and the reader tries each.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "install/base/text.h"

enum LogKind : uint8_t {
  LOG_DIRECTORY,
  LOG_FILE,
  LOG_RENAME,    // new name, old name
  LOG_AUTOEXEC,  // "old", "new"
  LOG_CONFIG,
  LOG_ADDTEXT,  // "old", file, "new"
  LOG_DEFAULTDIR,
  LOG_BEGIN_PROMPT,
  LOG_END_PROMPT,
  LOG_TITLE_PROMPT,
  LOG_KIND_COUNT
};

// The longest entry the installer writes, without its line break; a text
// edit's line of this length may have been cut.
enum { LOG_LINE_MAX = 511 };
using LogLine = Text<LOG_LINE_MAX + 1>;

// Between a name and the next one (RENAME, and ADDTEXT's file).
extern const char kLogNameSeparator[];  // ", "
// Between the old and the new text of AUTOEXEC and CONFIG.
extern const char kLogTextSeparator[];  // "\", \""

// "FILE: " for LOG_FILE.
const char* log_keyword(LogKind kind);
// The kind of the line and where its body starts; false for a line that
// begins with no keyword.
bool log_line_kind(const char* line, size_t length, LogKind* kind, size_t* bodyAt);

// KEYWORD: path, for DEFAULTDIR, DIRECTORY and FILE. False when cut.
template <size_t N>
bool log_path_entry(Text<N>& line, LogKind kind, const char* path) {
  line.assign(log_keyword(kind));
  return line.append(path);
}

// RENAME: new, old
template <size_t N>
bool log_rename_entry(Text<N>& line, const char* newName, const char* oldName) {
  line.assign(log_keyword(LOG_RENAME));
  line.append(newName);
  line.append(kLogNameSeparator);
  return line.append(oldName);
}

// KEYWORD: "text", for the three uninstall prompts.
template <size_t N>
bool log_quoted_entry(Text<N>& line, LogKind kind, const char* text) {
  line.assign(log_keyword(kind));
  line.append('"');
  line.append(text);
  return line.append('"');
}

// A text edit in two steps, as the editors learn the old line before the
// new one: log_edit_begin writes the keyword, the old text (its line break
// left out) and, for ADDTEXT, the file; log_edit_finish adds the new text.
template <size_t N>
void log_edit_begin(Text<N>& line, LogKind kind, const char* oldLine, const char* file = nullptr) {
  size_t n = strlen(oldLine);
  if (n && oldLine[n - 1] == '\n') --n;
  line.assign(log_keyword(kind));
  line.append('"');
  line.append(oldLine, n);
  if (kind == LOG_ADDTEXT) {
    line.append('"');
    line.append(kLogNameSeparator);
    line.append(file);
    line.append(kLogNameSeparator);
    line.append('"');
  } else {
    line.append(kLogTextSeparator);
  }
}

// The new text is front, then newLine without its line break.
template <size_t N>
void log_edit_finish(Text<N>& line, const char* newLine, const char* front = "") {
  size_t n = strlen(newLine);
  if (n && newLine[n - 1] == '\n') --n;
  line.append(front);
  line.append(newLine, n);
  line.append('"');
}
