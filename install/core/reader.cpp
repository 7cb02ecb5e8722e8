// Reading the script: a counting pass that sizes the tables and applies the
// prompt texts, a parsing pass through the keyword handler, and the IF
// blocks that wait for the user's answers.
#include "install/core/reader.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "install/copy/disk_error.h"
#include "install/base/source.h"
#include "install/core/conditions.h"
#include "install/base/errors.h"
#include "install/core/keywords.h"
#include "install/base/lexer.h"
#include "install/base/state.h"
#include "install/ui/ui.h"
#include "platform/process.h"

namespace {

// The open script; a script error leaves it open, so the next read and
// the program's end close it.
SourceReader* g_script;
bool g_closeHookRegistered;

// Slots of the depth array in first_pass. The order matches both keyword lists below, so an index
// found in a list is the slot; DEPTH_EXIT has no begin entry and is opened by EXITMESSAGE on its
// own.
enum { DEPTH_FIRST, DEPTH_LAST, DEPTH_GROUP, DEPTH_POP, DEPTH_EXIT, DEPTH_COUNT };

const char* const kBeginKeywords[] = {"BEGINFIRSTSCREEN", "BEGINLASTSCREEN", "BEGINGROUP", "POPMESSAGE", "EXITMESSAGE"};
const char* const kEndKeywords[] = {"ENDFIRSTSCREEN", "ENDLASTSCREEN", "ENDGROUP", "ENDPOP", "EXIT"};

void close_script() {
  if (g_script) source_close(g_script);
  g_script = nullptr;
}

// Returns false at the end of the script or when check_disk_error gives no retry; otherwise a
// failed read is tried again.
bool read_line(char* buffer) {
  for (;;) {
    if (source_read_line(buffer, SCRIPT_LINE_SIZE - 1, g_script)) return true;
    // The end of the script is no failed read, whatever error an earlier
    // call left recorded.
    int32_t at = source_tell(g_script);
    if (at >= 0 && at >= source_size(g_script)) return false;
    if (!check_disk_error(-1, -1)) return false;
  }
}

void next_line_number() {
  if (g_state.scriptLineNumber < INT16_MAX) ++g_state.scriptLineNumber;
}

int index_of(const char* keyword, const char* const* list, int count) {
  for (int i = 0; i < count; ++i)
    if (same_word(keyword, list[i])) return i;
  return -1;
}

void reset_before_first_pass() {
  InstallState& s = g_state;
  free_install_tables();
  free_deferred_blocks();
  s.autoexecAddCount = s.configAddCount = s.addPathCount = 0;
  s.exitMessage.lineCount = s.lastScreen.lineCount = s.firstScreen.lineCount = 0;
  for (PopMessage& p : s.popMessages) {
    p.lineCount = 0;
    p.popId = -1;
  }
  for (GroupEntry& g : s.groups) {
    g.lineCount = 0;
    g.parentNumber = -1;
    g.firstItem = 0;
  }
  s.groupCount = s.popMessageCount = s.itemCount = 0;
  for (int i = 0; i < MAX_ITEMS; ++i) {
    // -1 marks a group number without an item; a GROUP condition that reaches such a number is a
    // script error.
    s.itemOfGroupNumber[i] = -1;
    s.groupNumberSpace[i] = -1;
    s.itemSelected[i] = 0;
  }
  s.screenFillText = "\xB0";
  s.ifState = IF_NORMAL;
}

// The keywords that only the counting pass applies.
void apply_first_pass_keyword(const char* kw, char* value) {
  if (same_word(kw, "YESNOKEY")) set_yes_no_keys(value);
  else if (int prompt = find_prompt(kw); prompt >= 0) set_prompt_text(prompt, value);
}

void first_pass() {
  InstallState& s = g_state;
  int depth[DEPTH_COUNT] = {};
  char line[SCRIPT_LINE_SIZE];
  s.scriptLineNumber = 0;
  while (read_line(line)) {
    next_line_number();
    s.scriptCurrentLine = line;
    char* value = split_keyword(line);
    const char* kw = line;

    if (skipped_by_if(kw)) continue;

    bool open = false;
    for (int d : depth) open = open || d != 0;
    if (open) {
      // Inside a section only its own end keyword counts, tested as the
      // second pass tests it; every other line is text. A prompt text or
      // the yes/no keys there still take effect.
      int section = 0;
      while (depth[section] == 0) ++section;
      const char* t = s.scriptCurrentLine.c_str();
      t += strspn(t, " \t");
      // A second opener of the same section counts, so the pass ends with
      // the section unclosed and a script error.
      if (same_word(kw, kBeginKeywords[section])) ++depth[section];
      else if (starts_with_word(t, kEndKeywords[section])) --depth[section];
      else apply_first_pass_keyword(kw, value);
      if (depth[DEPTH_FIRST] && s.firstScreen.lineCount < INT16_MAX) ++s.firstScreen.lineCount;
      if (depth[DEPTH_LAST] && s.lastScreen.lineCount < INT16_MAX) ++s.lastScreen.lineCount;
      continue;
    }
    if (same_word(kw, "FILE") || same_word(kw, "INSERTDISK")) {
      if (s.fileCount >= MAX_FILE_ROWS) script_error();
      ++s.fileCount;
    } else if (same_word(kw, "AUTOEXEC")) {
      parse_autoexec_value(value, true);
    } else if (same_word(kw, "CONFIG")) {
      parse_config_value(value, true);
    }

    // No section is open here, so an end keyword closes nothing and counts
    // for nothing; the keyword handler judges it on its own line.
    int begin = index_of(kw, kBeginKeywords, DEPTH_COUNT);
    if (begin >= 0) {
      depth[begin] = 1;
    } else if (index_of(kw, kEndKeywords, DEPTH_COUNT) >= 0 || is_ignored_keyword(kw)) {
    } else if (same_word(kw, "IF")) {
      int kind = 0;
      int result = evaluate_condition(value, &kind);
      if (result < 0) script_error();
      s.ifState = int16_t(result);
      if (result == IF_DEFERRED) create_deferred_block(value);
    } else if (same_word(kw, "ELSE")) {
      s.ifState = IF_SKIP_TO_ENDIF;
    } else if (same_word(kw, "ENDIF")) {
      s.ifState = IF_NORMAL;
    } else {
      apply_first_pass_keyword(kw, value);
    }

    TextBlock* counted = depth[DEPTH_FIRST] ? &s.firstScreen : depth[DEPTH_LAST] ? &s.lastScreen : nullptr;
    if (counted && counted->lineCount < INT16_MAX) ++counted->lineCount;
  }

  s.scriptCurrentLine.clear();
  for (int d : depth)
    if (d != 0) script_error();
  if (s.ifState != IF_NORMAL) script_error();
  if (s.firstScreen.lineCount) --s.firstScreen.lineCount;
  if (s.lastScreen.lineCount) --s.lastScreen.lineCount;

  if (s.fileCount > 0 && !s.files.resize(s.fileCount)) table_out_of_memory();
  allocate_line_tables();
}

// Rewinds and hands each raw line to the keyword handler. Until the end fileCount is the size of
// the table, and fileParseIndex the number of rows filled.
void second_pass() {
  InstallState& s = g_state;
  source_seek(g_script, 0, 0);
  s.scriptLineNumber = 0;
  s.fileParseIndex = 0;
  s.ifState = IF_NORMAL;
  // The sections are counted again; a count the first pass made for a
  // section this pass never opens must not stand for lines that are not
  // there.
  s.firstScreen.lineCount = s.lastScreen.lineCount = 0;
  reset_keyword_handler();
  char line[SCRIPT_LINE_SIZE];
  while (read_line(line)) {
    next_line_number();
    s.scriptCurrentLine = line;
    handle_script_line(line);
  }
  if (section_open()) {
    s.scriptCurrentLine.clear();
    script_error();
  }
  // Rows the first pass counted but this pass never filled do not exist.
  s.fileCount = s.fileParseIndex;
  finish_line_tables();
}

// An item takes the space of the lowest group number mapped to it, or minDiskSpace when that space
// is negative. If numbers 5 and 7 both map to item 2, only 5 is looked at, even when its space is
// -1.
void compute_item_space() {
  InstallState& s = g_state;
  if (s.itemCount == 0) {
    s.itemSpace[0] = s.minDiskSpace;
    return;
  }
  for (int k = 0; k < s.itemCount && k < MAX_ITEMS; ++k) {
    s.itemSpace[k] = s.minDiskSpace;
    for (int n = 0; n < MAX_ITEMS; ++n) {
      if (s.itemOfGroupNumber[n] == k) {
        if (s.groupNumberSpace[n] >= 0) s.itemSpace[k] = s.groupNumberSpace[n];
        break;
      }
    }
  }
}

}  // namespace

int read_script(const char* path) {
  close_script();
  char name[PATH_SIZE + 8];
  copy_text(name, sizeof name, path ? path : "");
  char full[128];
  copy_text(full, sizeof full, script_path(name));
  SourceReader* reader = source_open(full);
  while (!reader && check_disk_error(-1, -1)) reader = source_open(full);
  if (!reader) return -1;
  g_script = reader;
  if (!g_closeHookRegistered && register_exit_hook([] {
                                  g_closeHookRegistered = false;
                                  close_script();
                                }) == 0)
    g_closeHookRegistered = true;

  reset_before_first_pass();
  first_pass();
  second_pass();
  compute_item_space();
  close_script();
  return 0;
}

void replay_deferred_blocks() {
  InstallState& s = g_state;
  s.ifState = IF_NORMAL;
  reset_keyword_handler();
  for (int b = 0; b < s.deferredBlockCount; ++b) {
    const DeferredBlock* block = s.deferredBlocks[b];
    s.scriptLineNumber = block->firstLineNumber;
    for (int i = 0; i < block->lineCount; ++i) {
      LineText line = block->lines.get(i);
      s.scriptCurrentLine = line.c_str();
      handle_script_line(line.c_str());
      next_line_number();
    }
    if (section_open()) {
      // Its end keyword never came: report the block's last line.
      --s.scriptLineNumber;
      s.scriptCurrentLine.clear();
      script_error();
    }
    if (s.exitMessage.lineCount) {
      draw_bottom_line(prompt_text(PROMPT_PRESS_KEY_QUIT));
      show_text_page(s.exitMessage, false);
      quit_program();
    }
  }
}

// Forgets the hook registration too, so the next read_script registers it anew.
void reset_reader() {
  close_script();
  g_closeHookRegistered = false;
}
