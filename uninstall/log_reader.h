// Reading install.log: the record of one or more installations into a
// directory, checked as a whole before anything is undone.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "install/base/log_grammar.h"
#include "install/base/state.h"
#include "install/base/text.h"

// A bigger log is not one the installer wrote.
enum : uint32_t { LOG_SIZE_MAX = 1024ul * 1024ul };  // unsigned long: 32 bits where int has 16

// One change: the kinds of install/base/log_grammar.h from LOG_DIRECTORY
// to LOG_ADDTEXT (the others set the fields of UninstallLog).
struct LogEntry {
  LogKind kind;
  int32_t line;  // line number in the log, from 1
  PathText path;
  PathText oldPath;  // RENAME only; empty when the log gave a bare name
  LogLine body;      // the text after "KEYWORD: "
  // A text line of the longest length: the installer may have cut it, so
  // it is not undone but named.
  bool cut;
};

struct UninstallLog {
  PathText defaultDir;
  LineText beginPrompt, endPrompt, title;
  LogEntry* entries = nullptr;
  int count = 0;
  int capacity = 0;
  // Set when the log was refused: the message names the line.
  Text<160> error;
};

// One reading of an AUTOEXEC, CONFIG or ADDTEXT line: the quotes inside
// the copied texts are not escaped, so a body may be read in more than one
// way; the undo takes the reading whose new line is in the file.
struct TextEdit {
  const char* old;
  size_t oldLength;
  const char* file;  // ADDTEXT only
  size_t fileLength;
  const char* text;  // the new line
  size_t textLength;
};

// Parses the log's bytes. 0 when the log is sound; -1 with `error` set
// when it is not (then it holds no entries and nothing may be undone).
int parse_install_log(const uint8_t* bytes, size_t size, UninstallLog& log);
// Reads and parses the file at path; -1 with `error` set on failure.
int read_install_log(const char* path, UninstallLog& log);
void free_install_log(UninstallLog& log);

// The index-th reading of the entry's body, from 0; false when there are
// no more. Readings whose file is not a sound path are skipped.
bool text_edit_reading(const LogEntry& entry, const char* drive, int index, TextEdit& out);

// A full path the uninstall may touch: "L:\" then 8.3 components, on the
// given drive letter, no "." or ".." and no wildcards. allowRoot admits
// "L:\" itself.
bool sound_log_path(const char* path, size_t length, char drive, bool allowRoot);
