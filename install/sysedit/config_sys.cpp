// CONFIG.SYS: the FILES and BUFFERS minimums and the script's own lines,
// with CONFIG.BAK left behind and, in ask mode, the user's last word.
#include "install/sysedit/config_sys.h"

#include <stdio.h>
#include <string.h>

#include "install/base/lexer.h"
#include "install/base/state.h"
#include "install/base/substitute.h"
#include "install/sysedit/line_file.h"
#include "install/sysedit/system_file.h"
#include "install/base/log.h"
#include "install/ui/ui.h"
#include "platform/dos.h"

namespace {

const char kConfigSys[] = "C:\\CONFIG.SYS";
const char kConfigBak[] = "C:\\CONFIG.BAK";

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A statement whose name fills the first `nameLength` characters: when its
// number is below `minimum`, everything from the number on becomes the
// minimum and a line break, and the log text gets its old part.
// FILESHIGH and BUFFERSHIGH count as the statement; the rest of the word
// is kept in front of the number so the line stays a valid statement, and
// a word with nothing after it (a bare FILES) gets an "=".
bool raise_statement(LineReader& r, size_t nameLength, int minimum, LogLine& log) {
  char* line = r.line;
  size_t at = nameLength;
  while (is_letter(line[at])) ++at;
  size_t wordEnd = at;
  while (line[at] == ' ' || line[at] == '\t' || line[at] == '=') ++at;
  bool found;
  if (parse_number(line + at, &found) >= minimum) return false;
  log_edit_begin(log, LOG_CONFIG, line);
  char number[16];
  snprintf(number, sizeof number, at == wordEnd ? "=%d\n" : "%d\n", minimum);
  if (!line_reserve(r, at + strlen(number))) return false;
  line = r.line;
  memcpy(line + at, number, strlen(number) + 1);
  r.length = strlen(line);
  return true;
}

// The new CONFIG.SYS from the old one: the minimums raised or added and
// the script's lines that are not there yet.
bool write_config(LineReader& in, LineWriter& out, void*) {
  InstallState& s = g_state;
  bool found[MAX_LINE_ROWS] = {};
  int addCount = s.configAddCount < int(MAX_LINE_ROWS) ? s.configAddCount : int(MAX_LINE_ROWS);
  bool filesDone = false, buffersDone = false, changed = false;
  bool endedWithBreak = true;
  bool dropRest = false;  // the rest of a raised line that came in pieces
  while (line_read(in)) {
    if (in.continued && dropRest) continue;
    dropRest = false;
    LogLine log;
    bool raised = false;
    if (!in.continued) {
      if (!filesDone && same_letters(in.line, "FILES", 5)) {
        raised = raise_statement(in, 5, s.filesMin, log);
        filesDone = true;
      } else if (!buffersDone && same_letters(in.line, "BUFFERS", 7)) {
        raised = raise_statement(in, 7, s.buffersMin, log);
        buffersDone = true;
      }
      if (in.failed) break;
    }
    for (int i = 0; i < addCount; ++i)
      if (!found[i] && strstr(in.line, s.configAddLines.get(i).c_str())) found[i] = true;
    if (raised) {
      log_edit_finish(log, in.line);
      append_log_entry(log.c_str());
      changed = true;
      dropRest = true;
    }
    line_write(out, in.line, in.length);
    endedWithBreak = has_line_break(in.line, in.length);
  }

  auto add_line = [&](const char* text) {
    if (!endedWithBreak) line_write(out, "\n");
    endedWithBreak = true;
    LogLine log;
    log_edit_begin(log, LOG_CONFIG, "");
    log_edit_finish(log, text);
    append_log_entry(log.c_str());
    line_write(out, text);
    line_write(out, "\n");
    changed = true;
  };
  char statement[32];
  if (!filesDone && s.filesMin != 0) {
    snprintf(statement, sizeof statement, "%s = %d", "FILES", s.filesMin);
    add_line(statement);
  }
  if (!buffersDone && s.buffersMin != 0) {
    snprintf(statement, sizeof statement, "%s = %d", "BUFFERS", s.buffersMin);
    add_line(statement);
  }
  for (int i = 0; i < addCount; ++i) {
    if (found[i]) continue;
    s.scratchText = s.configAddLines.get(i).c_str();
    substitute_variables(s.scratchText.data());
    add_line(s.scratchText.c_str());
  }
  return changed;
}

}  // namespace

void edit_config_sys() {
  InstallState& s = g_state;
  // A line too long to substitute ends the program: let it do so before
  // the old file is touched.
  for (int i = 0; i < s.configAddCount; ++i) {
    s.scratchText = s.configAddLines.get(i).c_str();
    substitute_variables(s.scratchText.data());
  }

  const SystemFile file = {kConfigSys, kConfigBak,
                           s.configMode == SYSTEM_EDIT_ASK ? prompt_text(PROMPT_CONFIG) : nullptr};
  rewrite_system_file(file, write_config, nullptr);
}
