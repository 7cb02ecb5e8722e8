// AUTOEXEC.BAT: the script's directories in front of PATH, its own lines,
// and a SHARE command with enough file space and locks. Everything added
// goes in front of the old last line, which stays last.
#include "install/sysedit/autoexec_bat.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "install/base/ascii.h"
#include "install/base/lexer.h"
#include "install/base/state.h"
#include "install/base/substitute.h"
#include "install/sysedit/config_sys.h"
#include "install/sysedit/line_file.h"
#include "install/sysedit/system_file.h"
#include "install/base/log.h"
#include "install/ui/ui.h"
#include "platform/dos.h"

namespace {

const char kAutoexecBat[] = "C:\\AUTOEXEC.BAT";
const char kAutoexecBak[] = "C:\\AUTOEXEC.BAK";
// Characters an edited line may have, its line break included; longer
// lines are not made longer.
enum { LINE_LIMIT = 159 };
// Ends an added PATH statement when the old file has a PATH line, which
// may be the one that runs at boot: the new statement must not replace it.
const char kOldPath[] = ";%PATH%";

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool ends_word(char c) { return c == '\0' || c == '\n' || c == '\r' || is_blank(c); }

// Where the PATH value of the line begins, or -1 when it is no PATH line.
// The word must be PATH itself: PATHS= or a program called PATHOGEN is
// something else, and putting directories into it would break the line.
long path_value_start(const char* line) {
  auto ends_path = [](char c) { return ends_word(c) || c == '=' || c == ';'; };
  size_t at = 0;
  while (is_blank(line[at]) || line[at] == '=') ++at;
  if (same_letters(line + at, "SET", 3) && is_blank(line[at + 3])) {
    at += 3;
    while (is_blank(line[at])) ++at;
  }
  if (!same_letters(line + at, "PATH", 4) || !ends_path(line[at + 4])) return -1;
  at += 4;
  while (is_blank(line[at]) || line[at] == '=') ++at;
  return long(at);
}

// True when dir (upper case) stands in the value as a whole element.
bool path_has(const char* line, size_t valueStart, const char* dir) {
  size_t n = strlen(dir);
  for (const char* p = line + valueStart; *p; ++p) {
    if (!same_letters(p, dir, n)) continue;
    bool startsElement = p == line + valueStart || p[-1] == ';' || p[-1] == '=' || is_blank(p[-1]);
    if (startsElement && (p[n] == ';' || ends_word(p[n]))) return true;
  }
  return false;
}

bool ends_command_word(char c) { return ends_word(c) || c == '/'; }

// The end of the word that starts at `at`.
size_t word_end(const char* line, size_t at) {
  while (!ends_command_word(line[at])) ++at;
  return at;
}

bool is_word(const char* line, size_t at, size_t end, const char* word) {
  return end - at == strlen(word) && same_letters(line + at, word, end - at);
}

// Where the name SHARE stands in the line when the line runs SHARE (also
// through LOADHIGH or LH), or -1. Comments and labels run nothing, and a
// program called SHAREWARE or a line that only mentions SHARE is another
// matter.
long share_position(const char* line) {
  size_t at = 0;
  while (is_blank(line[at]) || line[at] == '@') ++at;
  if (line[at] == ':') return -1;
  size_t end = word_end(line, at);
  if (is_word(line, at, end, "REM")) return -1;
  if (is_word(line, at, end, "LH") || is_word(line, at, end, "LOADHIGH")) {
    // Its own switches (/L:..., /S) come before the program.
    for (at = end;;) {
      while (is_blank(line[at])) ++at;
      if (line[at] != '/') break;
      ++at;
      at = word_end(line, at);
    }
    end = word_end(line, at);
  }
  size_t name = at;
  for (size_t i = at; i < end; ++i)
    if (line[i] == '\\' || line[i] == ':') name = i + 1;
  if (end - name < 5 || !same_letters(line + name, "SHARE", 5)) return -1;
  char after = line[name + 5];
  return name + 5 == end || after == '.' ? long(name) : -1;
}

// The number after the first "/X:" from `from` on; 0 when absent.
int32_t switch_number(const char* from, char letter) {
  for (const char* p = from; p[0] && p[1] && p[2]; ++p) {
    if (p[0] == '/' && p[1] == letter && p[2] == ':') {
      bool found;
      return parse_number(p + 3, &found);
    }
  }
  return 0;
}

void append_switches(Text<64>& out) {
  char number[16];
  if (g_state.shareFileSpace != 0) {
    snprintf(number, sizeof number, "%ld", long(g_state.shareFileSpace));
    out.append(" /F:");
    out.append(number);
  }
  if (g_state.shareLocks != 0) {
    snprintf(number, sizeof number, "%ld", long(g_state.shareLocks));
    out.append(" /L:");
    out.append(number);
  }
  out.append("\n");
}

// The first SHARE command: written back in upper case, and rewritten with
// the larger numbers when it asks for less than wanted.
void examine_share(LineReader& r, size_t at, LogLine& log) {
  InstallState& s = g_state;
  upper_text(r.line);
  const char* after = r.line + at + 5;
  int32_t fileSpace = switch_number(after, 'F');
  int32_t locks = switch_number(after, 'L');
  bool rewrite = false;
  if (fileSpace >= s.shareFileSpace) s.shareFileSpace = fileSpace;
  else rewrite = true;
  if (locks >= s.shareLocks) s.shareLocks = locks;
  else rewrite = true;
  s.shareRequested = 0;
  if (!rewrite) return;
  Text<64> switches;
  append_switches(switches);
  if (!line_reserve(r, at + 5 + switches.size())) return;
  log_edit_begin(log, LOG_AUTOEXEC, r.line);
  memcpy(r.line + at + 5, switches.c_str(), switches.size() + 1);
  r.length = strlen(r.line);
}

// Row i of the ADDPATH directories as it goes into the line.
void path_row(int i, Text<TEXT_LINE_SIZE>& dir) {
  dir = g_state.addPathLines.get(i).c_str();
  substitute_path(dir.data());
  upper_text(dir.data());
}

// The directories in front of the value, each in front of the one before.
// A line with no blank or "=" after the word (PATH; or a bare PATH) gets an
// "=" first, so the directories never run into the word.
void insert_directories(LineReader& r, size_t valueStart, const LogLine& asRead, LogLine& log, bool* left) {
  bool inserted = false;
  bool separated = is_blank(r.line[valueStart - 1]) || r.line[valueStart - 1] == '=';
  for (int i = 0; i < g_state.addPathCount; ++i) {
    Text<TEXT_LINE_SIZE> dir;
    path_row(i, dir);
    size_t n = dir.size();
    if (n == 0 || path_has(r.line, valueStart, dir.c_str())) continue;
    size_t bare = has_line_break(r.line, r.length) ? r.length - 1 : r.length;
    size_t equals = separated ? 0 : 1;
    if (bare + equals + n + 1 + 1 > LINE_LIMIT) {
      if (i < int(MAX_LINE_ROWS)) left[i] = true;
      continue;
    }
    if (!line_reserve(r, r.length + equals + n + 1)) return;
    if (!inserted && log.empty()) log = asRead;
    inserted = true;
    if (!separated) {
      memmove(r.line + valueStart + 1, r.line + valueStart, r.length - valueStart + 1);
      r.line[valueStart++] = '=';
      ++r.length;
      separated = true;
    }
    char* at = r.line + valueStart;
    memmove(at + n + 1, at, r.length - valueStart + 1);
    memcpy(at, dir.c_str(), n);
    at[n] = ';';
    r.length += n + 1;
  }
}

// "PATH=" and the directories, for a file without a PATH line to edit,
// with room for the old path after them. Rows that do not fit are marked
// in left.
void path_statement(Text<LINE_LIMIT + 1>& line, bool* left) {
  line = "PATH=";
  bool any = false;
  for (int i = 0; i < g_state.addPathCount; ++i) {
    Text<PATH_SIZE> dir;
    dir = g_state.addPathLines.get(i).c_str();
    upper_text(dir.data());
    if (dir.empty()) continue;
    if (line.size() + dir.size() + 1 + sizeof kOldPath > LINE_LIMIT) {
      if (i < int(MAX_LINE_ROWS)) left[i] = true;
      continue;
    }
    line.append(dir.c_str());
    line.append(';');
    any = true;
  }
  substitute_variables(line.data());
  size_t n = line.size();
  if (any && n && line[n - 1] == ';') line.truncate(n - 1);
  if (!any) line.clear();
}

// The line read before the current one, not yet written.
struct HeldLine {
  char* text;
  size_t length, capacity;
};

void hold(LineReader& r, HeldLine& held) {
  char* text = held.text;
  size_t capacity = held.capacity;
  held.text = r.line;
  held.length = r.length;
  held.capacity = r.capacity;
  r.line = text;
  r.capacity = capacity;
  r.length = 0;
}

void log_added(const char* text) {
  LogLine log;
  log_edit_begin(log, LOG_AUTOEXEC, "");
  log_edit_finish(log, text);
  append_log_entry(log.c_str());
}

// A directory that does not fit into its PATH line is not dropped
// silently: the user is told, and a remark in the file, logged as an
// added line, says which directory the PATH lacks.
void path_not_added(LineWriter& out, int row) {
  Text<TEXT_LINE_SIZE> dir;
  path_row(row, dir);
  Text<TEXT_LINE_SIZE + 48> text;
  text = "Cannot add ";
  text.append(dir.c_str());
  text.append(" to the PATH of ");
  text.append(kAutoexecBat);
  show_error_box(text.c_str(), false);
  Text<LINE_LIMIT> remark;
  remark = "REM Not on the PATH (line too long): ";
  remark.append(dir.c_str());
  log_added(remark.c_str());
  line_write(out, remark.c_str());
  line_write(out, "\n");
}

// The PATH statement for a file that has no PATH line to edit, and the
// directories that did not fit into it.
struct PathStatement {
  Text<LINE_LIMIT + 1> line;
  bool left[MAX_LINE_ROWS];
};

// The new AUTOEXEC.BAT from the old one; context is the PathStatement.
bool write_autoexec(LineReader& in, LineWriter& out, void* context) {
  InstallState& s = g_state;
  PathStatement& path = *static_cast<PathStatement*>(context);
  Text<LINE_LIMIT + 1> statement = path.line;
  Text<128> config;
  const char* boot = dos_getenv("CONFIG");
  if (boot) config = boot;
  bool outsideSection = !config.empty();
  bool found[MAX_LINE_ROWS] = {};
  int addCount = s.autoexecAddCount < int(MAX_LINE_ROWS) ? s.autoexecAddCount : int(MAX_LINE_ROWS);
  bool pathDone = false, changed = false, oldPath = false;
  bool lineLeft[MAX_LINE_ROWS] = {};
  HeldLine held{};
  while (line_read(in)) {
    LogLine log;
    if (!in.continued) {
      LogLine asRead;
      bool wantPath = !pathDone && s.addPathCount && !outsideSection;
      if (wantPath) {
        log_edit_begin(asRead, LOG_AUTOEXEC, in.line);
      }
      if (s.shareRequested) {
        long at = share_position(in.line);
        if (at >= 0) examine_share(in, size_t(at), log);
      }
      if (in.line[0] == ':' && !config.empty())
        outsideSection = !same_letters(in.line + 1, config.c_str(), config.size());
      long valueStart = path_value_start(in.line);
      if (valueStart >= 0) oldPath = true;
      if (wantPath && !outsideSection) {
        if (valueStart >= 0) {
          insert_directories(in, size_t(valueStart), asRead, log, lineLeft);
          pathDone = true;
        }
      }
      if (in.failed) break;
    }
    for (int i = 0; i < addCount; ++i)
      if (!found[i] && strstr(in.line, s.autoexecAddLines.get(i).c_str())) found[i] = true;
    if (held.length) line_write(out, held.text, held.length);
    if (!log.empty()) {
      log_edit_finish(log, in.line);
      append_log_entry(log.c_str());
      changed = true;
    }
    hold(in, held);
  }

  if (!pathDone && s.addPathCount && !statement.empty()) {
    if (oldPath) statement.append(kOldPath);
    log_added(statement.c_str());
    changed = true;
    line_write(out, statement.c_str());
    line_write(out, "\n");
  }
  const bool* left = pathDone ? lineLeft : path.left;
  for (int i = 0; i < s.addPathCount && i < int(MAX_LINE_ROWS); ++i) {
    if (!left[i]) continue;
    path_not_added(out, i);
    changed = true;
  }
  for (int i = 0; i < addCount; ++i) {
    if (found[i]) continue;
    s.scratchText = s.autoexecAddLines.get(i).c_str();
    substitute_variables(s.scratchText.data());
    log_added(s.scratchText.c_str());
    changed = true;
    line_write(out, s.scratchText.c_str());
    line_write(out, "\n");
  }
  if (s.shareRequested) {
    Text<64> share;
    share = "C:\\DOS\\SHARE";
    append_switches(share);
    // Logged, so that the uninstaller can remove it again, but no change
    // to ask about: a SHARE item alone asks nothing.
    Text<64> bare;
    append_bare(bare, share.c_str());
    log_added(bare.c_str());
    line_write(out, share.c_str());
  }
  if (held.length) line_write(out, held.text, held.length);
  free(held.text);
  return changed;
}

void rewrite_autoexec() {
  InstallState& s = g_state;
  if (s.addPathInstallDir && s.addPathCount > 0) {
    PathText installDir;
    installDir = s.defaultDir.c_str();
    if (s.defaultDir.size() == 2 && s.defaultDir[1] == ':') installDir.append('\\');
    s.addPathLines.put(0, installDir);
  }
  // A text too long to substitute ends the program: let it do so before
  // the old file is touched.
  Text<TEXT_LINE_SIZE> dir;
  for (int i = 0; i < s.addPathCount; ++i) path_row(i, dir);
  for (int i = 0; i < s.autoexecAddCount; ++i) {
    s.scratchText = s.autoexecAddLines.get(i).c_str();
    substitute_variables(s.scratchText.data());
  }
  PathStatement statement{};
  if (s.addPathCount) path_statement(statement.line, statement.left);

  const SystemFile file = {kAutoexecBat, kAutoexecBak,
                           s.autoexecMode == SYSTEM_EDIT_ASK ? prompt_text(PROMPT_AUTOEXEC) : nullptr};
  rewrite_system_file(file, write_autoexec, &statement);
}

}  // namespace

void edit_autoexec_bat() {
  rewrite_autoexec();
  restore_background(11, 10, 60, 6);
}
