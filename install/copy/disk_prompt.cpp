// The prompt for a distribution disk near the bottom of the screen, and
// the volume-label check that keeps asking until the right disk is in.
#include "install/copy/disk_prompt.h"

#include <stdio.h>
#include <string.h>

#include "install/base/lexer.h"
#include "install/base/ascii.h"
#include "install/copy/disk_error.h"
#include "install/copy/copy_common.h"
#include "install/base/source.h"
#include "install/base/state.h"
#include "install/ui/ui.h"
#include "platform/console.h"
#include "platform/dos.h"

namespace {

// A prompt line of more characters would make its window (the line and a
// cell on each side) wider than the screen.
enum { PROMPT_LINE_MAX = 78 };
using PromptLine = Text<PROMPT_LINE_MAX + 1>;

void format_line(PromptLine* line, const char* first, const char* second) {
  char text[2 * TEXT_LINE_SIZE + 2];
  snprintf(text, sizeof text, "%s %s", first, second);
  line->assign(text);
}

// The volume label of the source drive, compared with the expected one.
bool label_matches(const char* expected) {
  char drive = g_state.sourceDir[0];
  if (!((drive | 0x20) >= 'a' && (drive | 0x20) <= 'z')) drive = char('A' + dos_get_drive());
  char pattern[7] = {drive, ':', '\\', '*', '.', '*', 0};
  DosFind find;
  int result;
  do {
    result = dos_find_first(pattern, DOS_ATTR_VOLUME, &find);
  } while (check_disk_error(result, 0));
  if (result != 0) return false;

  Text<16> found;
  found.assign(find.name);
  // DOS gives a label of more than 8 characters as name and extension.
  char* dot = strchr(found.data(), '.');
  if (found.size() > strlen(expected) && dot) memmove(dot, dot + 1, strlen(dot + 1) + 1);
  return same_word(found.c_str(), expected);
}

}  // namespace

int prompt_for_disk(int row, const char* missingFile) {
  InstallState& s = g_state;
  const int textColor = console_get_text_color();
  const int background = console_get_background();

  FileEntry diskRow = row >= 0 && row < s.fileCount ? s.files.get(row) : FileEntry{};
  const FileEntry* disk = row >= 0 && row < s.fileCount && diskRow.kind != FILE_KIND_FILE ? &diskRow : nullptr;
  const char* description = disk ? disk->name.c_str() : "the next disk";
  const char* label = disk && disk->checkFile && !disk->checkFile->empty() ? disk->checkFile->c_str() : nullptr;
  const int popId = disk ? disk->popId : -1;

  if (popId != -1) {
    show_pop_message(popId);
    show_installing_file("");
  }
  // From the first disk prompt on, every file comes from the disks.
  storeDisabled = 1;
  store_close();
  source_let_go();

  PromptLine line1, line2;
  int column1 = 2, column2 = 2, width, height;
  if (missingFile) {
    format_line(&line1, prompt_text(PROMPT_FILE_NOT_FOUND), missingFile);
    format_line(&line2, prompt_text(PROMPT_INSERT_DISK), description);
    int l1 = int(line1.size()), l2 = int(line2.size());
    int longer = l1 > l2 ? l1 : l2;
    width = longer + 2;
    height = 4;
    if (l1 < l2) column1 = (l2 - l1) / 2 + 2;
    else column2 = (l1 - l2) / 2 + 2;
  } else {
    format_line(&line1, prompt_text(PROMPT_INSERT_DISK), description);
    width = int(line1.size()) + 2;
    height = 3;
  }
  const int column = (80 - width) / 2 + 1;

  for (;;) {
    int top, left, bottom, right;
    console_get_window(&top, &left, &bottom, &right);
    draw_bottom_line(prompt_text(PROMPT_ESC));
    draw_window(WINDOW_NONE, column, 20, width, height, s.colors.promptBg, s.colors.promptFg, nullptr);
    put_text(column1, 2, line1.c_str());
    if (missingFile) put_text(column2, 3, line2.c_str());
    beep();
    read_key(true);
    restore_background(column, 20, width, height);
    draw_bottom_line("");
    console_set_window(top, left, bottom, right);
    if (!label || label_matches(label)) break;
  }

  console_set_text_color(textColor);
  console_set_background(background);
  if (popId != -1) {
    show_pop_message(popId);
    show_installing_file("");
  }
  return disk ? 0 : -1;
}

int16_t advance_to_next_disk(int16_t row, bool movingOn) {
  InstallState& s = g_state;
  if (movingOn) {
    ++row;
    currentDiskRow = row;
  }
  while (currentDiskRow >= 0 && currentDiskRow < s.fileCount && s.files.get(currentDiskRow).kind == FILE_KIND_FILE) {
    ++currentDiskRow;
    ++row;
  }
  prompt_for_disk(currentDiskRow, nullptr);
  return row;
}
