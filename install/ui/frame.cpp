// The screen frame: title and bottom lines, the fill pattern, framed
// windows, two-line messages, the error box and the beep.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "install/base/errors.h"
#include "install/base/state.h"
#include "install/ui/ui.h"
#include "install/ui/ui_internal.h"
#include "platform/bios.h"
#include "platform/console.h"

namespace {

// Draws everything that frames the dialogs, from title line, bottom line and fill pattern to
// framed windows, message strips and the error box. Drawing goes through the console's current
// window: a window is set, and positions then count from 1 at its top left corner. Code that
// interrupts a dialog saves window, cursor position and colours with save_console and puts them
// back with restore_console. Both use a single slot, so a second save before the restore
// overwrites the first. Windows are erased by repainting the fill pattern, not by bringing back
// what they covered.
struct ConsoleSlot {
  int top = 1, left = 1, bottom = SCREEN_ROWS, right = SCREEN_COLUMNS;
  int row = 1, column = 1;
  int background = 0, foreground = 7;
};

ConsoleSlot slot;

// Frame characters: top-left, top-right, bottom-left, bottom-right,
// horizontal, vertical.
const unsigned char kSingleFrame[6] = {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
const unsigned char kDoubleFrame[6] = {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};

const char kDefaultFill[2] = {char(0xB0), '\0'};

// Widest line a window row or the wrap layout ever needs.
enum { LINE_BUFFER = 256, WRAP_BUFFER = 256, WRAP_MAX_WIDTH = 127, STATUS_BUFFER = 134 };

int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

struct ScreenRect {
  int left, top, right, bottom;
};

// The rectangle as the current window, cut to the screen; never empty.
ScreenRect set_window_rect(int column, int row, int width, int height) {
  // The left and top edges come first because they are the lower limits for the right and bottom
  // ones. Column 79 with width 10 gives 79 to 80, and a width of 0 still gives one cell.
  int left = clamp(column, 1, SCREEN_COLUMNS);
  int top = clamp(row, 1, SCREEN_ROWS);
  int right = clamp(column + width - 1, left, SCREEN_COLUMNS);
  int bottom = clamp(row + height - 1, top, SCREEN_ROWS);
  console_set_window(top, left, bottom, right);
  return {left, top, right, bottom};
}

// The buffer needs count + 1 bytes for the terminator. A negative count gives an empty string.
void fill_chars(char* out, int count, char c) {
  for (int i = 0; i < count; ++i) out[i] = c;
  out[count < 0 ? 0 : count] = '\0';
}

}  // namespace

void set_colors(int background, int foreground) {
  console_set_background(background & 7);
  console_set_text_color(foreground & 31);
}

// The window colours swapped, so that an entry field stands out from the window around it.
void set_field_colors() { set_colors(g_state.colors.windowFg, g_state.colors.windowBg); }

// Moves a window that sticks out instead of cutting it there, as set_window_rect does. The size is
// limited first, because the last possible column and row depend on it: on 80 columns, width 90 at
// column -4 becomes width 80 at column 1.
void fit_window(int* column, int* row, int* width, int* height) {
  *width = clamp(*width, 1, SCREEN_COLUMNS);
  *height = clamp(*height, 1, SCREEN_ROWS);
  *column = clamp(*column, 1, SCREEN_COLUMNS - *width + 1);
  *row = clamp(*row, 1, SCREEN_ROWS - *height + 1);
}

void put_text(int column, int row, const char* text) {
  console_set_position(row, column);
  console_put(text);
}

void put_char_at(int column, int row, char ch) {
  console_set_position(row, column);
  console_put_char(ch);
}

// draw_bottom_line saves here too, so it must not be called between another caller's save and
// restore. The cursor shape is not part of the slot.
void save_console() {
  console_get_window(&slot.top, &slot.left, &slot.bottom, &slot.right);
  console_get_position(&slot.row, &slot.column);
  slot.background = console_get_background();
  slot.foreground = console_get_text_color();
}

void restore_console() {
  // The window goes first and the position last, since the saved row and column count from that
  // window's corner.
  console_set_window(slot.top, slot.left, slot.bottom, slot.right);
  console_set_background(slot.background);
  console_set_text_color(slot.foreground);
  console_set_position(slot.row, slot.column);
}

void draw_window(int style, int column, int row, int width, int height, int background, int foreground,
                 const char* title) {
  set_window_rect(column, row, width, height);
  set_colors(background, foreground | 8);
  console_clear_window();

  int t = title ? int(strlen(title)) : 0;
  if (t > width - 2) t = width - 2;
  if (t < 0) t = 0;
  int p = (width - t) / 2;

  if (style != WINDOW_NONE && !g_state.borderOff && width >= 2 && height >= 2) {
    const unsigned char* f = style == WINDOW_SINGLE ? kSingleFrame : kDoubleFrame;
    char line[LINE_BUFFER];
    int inner = clamp(width - 2, 0, LINE_BUFFER - 3);
    for (int r = 2; r <= height - 1; ++r) {
      put_char_at(1, r, char(f[5]));
      put_char_at(width, r, char(f[5]));
    }
    line[0] = char(f[2]);
    fill_chars(line + 1, inner, char(f[4]));
    line[inner + 1] = char(f[3]);
    line[inner + 2] = '\0';
    put_text(1, height, line);
    if (t == 0) {
      line[0] = char(f[0]);
      line[inner + 1] = char(f[1]);
      put_text(1, 1, line);
    } else {
      // Corner and line up to the title, the title in the plain text
      // colour, then the line on to the other corner.
      line[0] = char(f[0]);
      fill_chars(line + 1, clamp(p - 1, 0, LINE_BUFFER - 2), char(f[4]));
      put_text(1, 1, line);
      char head[LINE_BUFFER];
      copy_text(head, size_t(t) + 1 < sizeof head ? size_t(t) + 1 : sizeof head, title);
      console_set_text_color(foreground & 31);
      put_text(p + 1, 1, head);
      console_set_text_color((foreground | 8) & 31);
      int rest = clamp(width - p - t - 1, 0, LINE_BUFFER - 2);
      fill_chars(line, rest, char(f[4]));
      line[rest] = char(f[1]);
      line[rest + 1] = '\0';
      put_text(p + t + 1, 1, line);
    }
  }
  if (style != WINDOW_NONE) set_window_rect(column + 1, row + 1, width - 2, height - 2);
  console_set_text_color(foreground & 31);
  console_set_position(1, 1);
}

// The strip is three rows high with the text on the middle one. A text of 20 characters on 80
// columns gives width 24 at column 29. The caller needs the returned column and width to erase the
// strip with restore_background.
MessageStrip draw_message_strip(const char* text, int row, int background, int foreground) {
  int width = int(strlen(text)) + 4;
  if (width > SCREEN_COLUMNS) width = SCREEN_COLUMNS;
  int column = ((SCREEN_COLUMNS - width) >> 1) + 1;
  draw_window(WINDOW_NONE, column, row, width, 3, background, foreground, nullptr);
  put_text(2, 2, text);
  return {column, width};
}

void restore_background(int column, int row, int width, int height) {
  const auto [left, top, right, bottom] = set_window_rect(column, row, width, height);
  set_colors(g_state.colors.screenBg, g_state.colors.screenFg);

  // An empty fill text falls back to one character, so the length is at least 1 and the remainders
  // below never divide by zero.
  const char* pattern = g_state.screenFillText.empty() ? kDefaultFill : g_state.screenFillText.c_str();
  int length = int(strlen(pattern));
  int step = g_state.screenFillOffset;
  char line[SCREEN_COLUMNS + 1];
  int cells = right - left + 1;
  for (int r = top; r <= bottom; ++r) {
    // Every cell shows the pattern character of its own screen position,
    // so any rectangle repaints without a seam.
    int offset = ((r - 2) * step + left - 1) % length;
    // Row 1 can make the sum negative, and the remainder keeps that sign; the index must not fall
    // before the pattern.
    if (offset < 0) offset = 0;
    for (int i = 0; i < cells; ++i) line[i] = pattern[(offset + i) % length];
    line[cells] = '\0';
    put_text(1, r - top + 1, line);
  }
}

void draw_bottom_line(const char* text) {
  save_console();
  set_colors(g_state.colors.bottomBg, g_state.colors.bottomFg);
  console_set_window(1, 1, SCREEN_ROWS, SCREEN_COLUMNS);
  char blank[SCREEN_COLUMNS + 1];
  fill_chars(blank, SCREEN_COLUMNS, ' ');
  // The whole line is blanked first, so that a shorter text leaves nothing of the longer one
  // before it.
  put_text(1, SCREEN_ROWS, blank);
  put_text(1, SCREEN_ROWS, text ? text : "");
  restore_console();
}

// Row 1 counts from the window in force, which is not set here, so that window must start at the
// screen's corner.
void draw_title_line() {
  set_colors(g_state.colors.titleBg, g_state.colors.titleFg);
  char line[SCREEN_COLUMNS + 1];
  fill_chars(line, SCREEN_COLUMNS, ' ');
  int t = int(g_state.titleText.size());
  if (t > SCREEN_COLUMNS) t = SCREEN_COLUMNS;
  memcpy(line + (SCREEN_COLUMNS - t) / 2, g_state.titleText.c_str(), size_t(t));
  put_text(1, 1, line);
  draw_bottom_line(prompt_text(PROMPT_ENTER_KEY));
}

// Shows at most two rows of text and drops what does not fit. The cursor is left behind the last
// character, where a caller can go on.
void show_wrapped(int column, int row, const char* text, int width) {
  static char wrap[WRAP_BUFFER];
  width = clamp(width, 1, WRAP_MAX_WIDTH);
  for (char& c : wrap) c = ' ';
  int n = int(strnlen(text, WRAP_BUFFER - 1));
  memcpy(wrap, text, size_t(n));
  wrap[n] = '\0';

  char line1[WRAP_MAX_WIDTH + 1];
  char line2[WRAP_MAX_WIDTH + 1];
  // Both rows are padded to the full width, so a new message covers an older one completely.
  fill_chars(line1, width, ' ');
  fill_chars(line2, width, ' ');
  int cursorColumn, cursorRow;
  if (n <= width) {
    memcpy(line1, wrap, size_t(n));
    if (n < width - 1) {
      cursorColumn = column + n;
      cursorRow = row;
    } else {
      cursorColumn = column;
      cursorRow = row + 1;
    }
  } else {
    // The search starts at the character just past the first row, so a word ending exactly at the
    // edge stays whole. Width 10 and "Insert the disk" break at index 10: "Insert the", then
    // "disk", with the cursor 4 columns in.
    int brk = width;
    while (brk >= 0 && wrap[brk] != ' ') --brk;
    // No blank to break at: the first line is cut hard at the width.
    int firstLength = brk >= 0 ? brk : width;
    int restStart = brk >= 0 ? brk + 1 : width;
    memcpy(line1, wrap, size_t(firstLength));
    int m = n - restStart;
    memcpy(line2, wrap + restStart, size_t(m < width ? m : width));
    cursorColumn = column + (m < width - 1 ? m : width - 1);
    cursorRow = row + 1;
  }
  put_text(column, row, line1);
  put_text(column, row + 1, line2);
  console_set_position(cursorRow, cursorColumn);
}

void show_status_message(const char* format, ...) {
  char buffer[STATUS_BUFFER];
  va_list args;
  va_start(args, format);
  vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  show_wrapped(2, 2, buffer, 40);
}

void beep() { bios_beep(); }

// Waits for a key and then puts back window, colours, cursor position and shape, so a dialog can
// continue where it was. Rows 19 to 23 under the box come back as fill pattern only.
void show_error_box(const char* message, bool quitting) {
  const char* second = prompt_text(quitting ? PROMPT_PRESS_KEY_QUIT : PROMPT_PRESS_KEY);
  int l1 = int(strlen(message));
  int l2 = int(strlen(second));
  save_console();
  uint16_t shape = console_get_cursor_shape();
  console_set_cursor_shape(0x2000);
  beep();
  // Rounded down to an even width, which centres exactly on an even screen width. A longer text of
  // 19 characters gives 26, at column 28 of 80.
  int w = (((l1 > l2 ? l1 : l2) + 8) / 2) * 2;
  if (w > SCREEN_COLUMNS) w = SCREEN_COLUMNS;
  int x = (SCREEN_COLUMNS - w) / 2 + 1;
  draw_window(WINDOW_SINGLE, x, 19, w, 5, g_state.colors.alertBg, g_state.colors.alertFg, nullptr);
  int c1 = (w - l1 - 2) / 2;
  int c2 = (w - l2 - 2) / 2;
  put_text(c1 < 1 ? 1 : c1, 1, message);
  put_text(c2 < 1 ? 1 : c2, 3, second);
  read_key(false);
  restore_background(x, 19, w, 5);
  console_set_cursor_shape(shape);
  restore_console();
}

namespace ui_detail {
void reset_frame() { slot = ConsoleSlot{}; }
}  // namespace ui_detail

// Registers the error box and returns the static state of the user interface modules to its
// starting values.
void reset_ui_state() {
  set_error_box(show_error_box);
  ui_detail::reset_frame();
  ui_detail::reset_prompts();
  ui_detail::reset_destination();
  ui_detail::reset_progress();
}
