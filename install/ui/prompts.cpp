// Keyboard input: the key reader with its quit question, the line editor,
// the ASK questions, yes/no answers and the reboot question.
#include <string.h>

#include "install/base/errors.h"
#include "install/base/state.h"
#include "install/ui/ui.h"
#include "install/ui/ui_internal.h"
#include "platform/bios.h"
#include "platform/console.h"

// Joins BIOS key codes into single key values and builds the line editor, the question windows and
// the yes/no answers on them. Input passes from read_raw_key through read_key, which can put the
// quit question in between, to edit_line and read_yes_no; ask_question and ask_reboot wrap those
// two in a window of their own. The quit question uses the one save_console slot, so code that
// already holds the slot must read keys with allowQuit false.
bool quitShown = false;

namespace {

const uint16_t kCursorUnderline = 0x0607;
const uint16_t kCursorBlock = 0x0007;

// Longest text the editor keeps a starting copy of (every field of the
// record is shorter).
enum { EDIT_COPY = 256 };

bool is_extended_prefix(int code) { return code == 0 || code == 0xE0; }

}  // namespace

bool driveOnlyEdit = false;

// A key is a 16-bit code on every build: 256 x a scan code of 80h or more
// does not fit an int at 16 bits, so it is made in 16 unsigned bits and
// read back signed (negative, as no key the program waits for).
int read_raw_key() {
  int code = bios_read_key();
  if (is_extended_prefix(code)) code = int16_t(uint16_t(unsigned(code) + 256u * unsigned(bios_read_key())));
  return code;
}

int read_key(bool allowQuit) {
  quitShown = false;
  int key = read_raw_key();
  if (!allowQuit || key != KEY_ESC) return key;

  quitShown = true;
  save_console();
  restore_background(1, 20, 80, 5);
  draw_window(WINDOW_NONE, 23, 21, 36, 3, g_state.colors.promptBg, g_state.colors.promptFg, nullptr);
  const char* question = prompt_text(PROMPT_QUIT);
  put_text(((36 - int(strlen(question))) >> 1) + 1, 2, question);
  int answer = bios_read_key();
  // The second code of an extended key must not reach the next reader as
  // a character.
  if (is_extended_prefix(answer)) bios_read_key();
  // Setting this bit turns an ASCII capital into its small letter, 'Y' (59h) into 'y' (79h), so
  // yesKey has to be stored in lower case.
  answer |= 0x20;
  restore_background(23, 21, 36, 3);
  // Comes after restore_background, which itself changes the current window and colours.
  restore_console();
  if (answer == g_state.yesKey) quit_program();
  return 0;
}

void pause_briefly() { bios_wait_ticks(3); }

// While editing, n is the text length and c the cursor, with c from 0 to n. The buffer is padded
// with blanks up to maximum so that each redraw also wipes cells freed by deletions.
void edit_line(char* buffer, int maximum) {
  if (maximum < 0) maximum = 0;
  char start[EDIT_COPY];
  copy_text(start, sizeof start, buffer);
  uint16_t shape = console_get_cursor_shape();
  int fieldRow, fieldColumn;
  console_get_position(&fieldRow, &fieldColumn);
  const int textColor = console_get_text_color();
  const int background = console_get_background();

  // Esc as the first key asks the quit question. Any other key, or a declined quit, disarms it, so
  // the next Esc restores the starting text and only the one after that asks again.
  bool quitArmed = true;
  bool insert = true;
  int n = 0, c = 0;

  auto redraw = [&] {
    console_set_background(background);
    console_set_text_color(textColor);
    console_set_position(fieldRow, fieldColumn);
    console_put(buffer);
  };
  auto pad = [&] {
    if (n < maximum) {
      for (int i = n; i < maximum; ++i) buffer[i] = ' ';
      buffer[maximum] = '\0';
    }
  };
  auto restart = [&] {
    n = int(strlen(buffer));
    // With the cursor on the first cell in overwrite mode, the first key typed replaces the drive
    // letter.
    if (driveOnlyEdit) {
      c = 0;
      insert = false;
    } else {
      c = n;
      insert = true;
    }
    pad();
    redraw();
    console_set_position(fieldRow, fieldColumn + c);
    console_set_cursor_shape(kCursorUnderline);
  };

  restart();
  for (;;) {
    int key = read_key(quitArmed);
    if (key == KEY_ESC) {
      // Esc with the question not armed gives the starting text back and
      // arms it.
      strcpy(buffer, start);
      quitArmed = true;
      restart();
      continue;
    }
    quitArmed = false;
    if (key == KEY_ENTER) break;

    if (key >= 32 && key <= 255) {
      char ch = char(key);
      if (insert) {
        if (n < maximum) {
          memmove(buffer + c + 1, buffer + c, size_t(n - c));
          buffer[c] = ch;
          ++c;
          ++n;
        } else {
          beep();
        }
      } else if (c < maximum) {
        buffer[c] = ch;
        if (c == n) {
          ++n;
          buffer[n] = '\0';
        }
        ++c;
      } else {
        beep();
      }
    } else if (key == KEY_BACKSPACE) {
      if (c > 0) {
        // With the cursor after the B of "ABC", insert mode closes the gap to "AC", while
        // overwrite mode leaves "A C" and the length unchanged.
        if (insert) {
          memmove(buffer + c - 1, buffer + c, size_t(n - c));
          buffer[n - 1] = ' ';
          --n;
          --c;
        } else {
          buffer[c - 1] = ' ';
          --c;
        }
      }
    } else if (key == KEY_DELETE) {
      if (c < n) {
        memmove(buffer + c, buffer + c + 1, size_t(n - c - 1));
        buffer[n - 1] = ' ';
        --n;
      }
    } else if (key == KEY_LEFT) {
      if (c > 0) --c;
    } else if (key == KEY_RIGHT) {
      if (c < n) ++c;
    } else if (key == KEY_HOME) {
      c = 0;
    } else if (key == KEY_END) {
      c = n;
    } else if (key == KEY_INSERT) {
      insert = !insert;
      console_set_cursor_shape(insert ? kCursorUnderline : kCursorBlock);
    }
    // Anything else (a declined quit gives 0) leaves the text alone.
    redraw();
    console_set_position(fieldRow, fieldColumn + c);
  }

  console_set_cursor_shape(shape);
  pad();
  redraw();
  // The padding is cut off only after the last redraw has used it; blanks typed within the length
  // stay in the answer.
  buffer[n] = '\0';
}

void show_input_error(const char* message) {
  int textColor = console_get_text_color();
  int background = console_get_background();
  save_console();
  MessageStrip strip = draw_message_strip(message, 20, g_state.colors.alertBg, g_state.colors.alertFg);
  beep();
  // Quitting is not offered because the quit question would overwrite the console slot saved
  // above.
  read_key(false);
  restore_background(strip.column, 20, strip.width, 3);
  restore_console();
  console_set_text_color(textColor);
  console_set_background(background);
}

void ask_question(char* answer, const char* question) {
  int q = int(strlen(question));
  // A question of 40 or more characters gets a taller window, and the edit field moves from row 4
  // to row 5. The answer buffer needs 41 bytes.
  int height = q >= 40 ? 8 : 7;
  draw_window(WINDOW_SINGLE, 19, 10, 44, height, g_state.colors.windowBg, g_state.colors.windowFg, "");
  show_wrapped(2, 2, question, 40);
  set_field_colors();
  console_set_position(q >= 40 ? 5 : 4, 2);
  edit_line(answer, 40);
  restore_background(19, 10, 44, height);
}

bool read_yes_no(int row) {
  const char* hint = prompt_text(PROMPT_YES_NO);
  int length = int(strlen(hint));
  int column = (42 - length) / 2 + 1;
  if (column < 1) column = 1;
  put_text(column, row, hint);
  for (;;) {
    // A declined quit question returns 0, which becomes 32 here and is compared like any other
    // key.
    int answer = read_key(true) | 0x20;
    if (answer == g_state.yesKey) return true;
    if (answer == g_state.noKey) return false;
    // Any other key: the hint blinks once.
    char blank[256];
    int cut = length < int(sizeof blank) - 1 ? length : int(sizeof blank) - 1;
    memset(blank, ' ', size_t(cut));
    blank[cut] = '\0';
    put_text(column, row, blank);
    pause_briefly();
    put_text(column, row, hint);
  }
}

bool ask_reboot() {
  draw_window(WINDOW_SINGLE, 21, 10, 44, 7, g_state.colors.windowBg, g_state.colors.windowFg, "");
  const char* question = prompt_text(PROMPT_REBOOT);
  // A question over 40 characters starts one row higher, filling rows 1 and 2 and keeping row 3
  // free above the hint on row 4.
  show_wrapped(2, strlen(question) > 40 ? 1 : 2, question, 40);
  bool yes = read_yes_no(4);
  restore_background(21, 10, 44, 7);
  return yes;
}

void reboot() { bios_reboot(); }

namespace ui_detail {
void reset_prompts() {
  quitShown = false;
  driveOnlyEdit = false;
}
}  // namespace ui_detail
