// The rules of the text console (platform/console.h), written once for both
// machines: the window, the text position inside it, the colours, line
// breaks, tab stops, wrapping and scrolling. The emulated PC's console and
// the DOS back end's keep a TextConsole each and call these with a
// `screen` object, the few services they need:
//   uint16_t cell(int row, int col);              // 0-based screen cell
//   void set_cell(int row, int col, uint16_t v);
//   void cursor(int* row, int* col);              // the hardware cursor, 0-based
//   void set_cursor(int row, int col);
//   void beep();
// Header-only and freestanding, as platform/child_window.h.
#pragma once
#include <stdint.h>

enum { TEXT_CONSOLE_ROWS = 25, TEXT_CONSOLE_COLUMNS = 80 };

struct TextConsole {
  // The window in 1-based screen cells, corners inclusive; the position is
  // window-relative and may stand one past the right edge with wrap off.
  int winTop, winLeft, winBottom, winRight;
  int posRow, posCol;
  int textColor;   // 0..31; 16..31 set attribute bit 7
  int background;  // 0..7
  bool wrap;
  // Where the console last put the hardware cursor (0-based); when someone
  // else moved it (INT 10h 02h, cls) the console follows the hardware cursor.
  int syncedRow, syncedCol;
};

// The whole screen, grey on black, at the top-left cell; the cursor is
// taken from the hardware at the first use.
constexpr TextConsole kTextConsoleStart = {1, 1, TEXT_CONSOLE_ROWS, TEXT_CONSOLE_COLUMNS, 1, 1, 7, 0, true, -1, -1};

namespace text_console_detail {

inline int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
inline int height(const TextConsole& c) { return c.winBottom - c.winTop + 1; }
inline int width(const TextConsole& c) { return c.winRight - c.winLeft + 1; }

}  // namespace text_console_detail

inline uint8_t text_console_attribute(const TextConsole& c) {
  return uint8_t((c.background << 4) | (c.textColor & 15) | ((c.textColor & 16) ? 0x80 : 0));
}

// The window back to the whole screen, the position to its top-left cell.
inline void text_console_reset_window(TextConsole& c, int syncedRow, int syncedCol) {
  c.winTop = c.winLeft = 1;
  c.winBottom = TEXT_CONSOLE_ROWS;
  c.winRight = TEXT_CONSOLE_COLUMNS;
  c.posRow = c.posCol = 1;
  c.syncedRow = syncedRow;
  c.syncedCol = syncedCol;
}

// Scrolls a rectangle of 0-based screen cells (cut to the screen) up by
// lines > 0 or down by lines < 0; 0, or a count of the whole height, blanks it.
template <class Screen>
void text_scroll_rect(Screen& s, int top, int left, int bottom, int right, int lines, uint8_t attribute) {
  top = top < 0 ? 0 : top;
  left = left < 0 ? 0 : left;
  bottom = bottom > TEXT_CONSOLE_ROWS - 1 ? TEXT_CONSOLE_ROWS - 1 : bottom;
  right = right > TEXT_CONSOLE_COLUMNS - 1 ? TEXT_CONSOLE_COLUMNS - 1 : right;
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  uint16_t blank = uint16_t(' ' | (attribute << 8));
  if (lines == 0 || lines >= height || lines <= -height) {
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c) s.set_cell(r, c, blank);
    return;
  }
  if (lines > 0) {
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c) s.set_cell(r, c, r + lines <= bottom ? s.cell(r + lines, c) : blank);
  } else {
    int n = -lines;
    for (int r = bottom; r >= top; --r)
      for (int c = left; c <= right; ++c) s.set_cell(r, c, r - n >= top ? s.cell(r - n, c) : blank);
  }
}

template <class Screen>
void text_console_sync(TextConsole& c, Screen& s) {
  using namespace text_console_detail;
  int r, col;
  s.cursor(&r, &col);
  if (r == c.syncedRow && col == c.syncedCol) return;
  c.posRow = clamp(r + 1 - c.winTop + 1, 1, height(c));
  c.posCol = clamp(col + 1 - c.winLeft + 1, 1, width(c));
  c.syncedRow = r;
  c.syncedCol = col;
}

template <class Screen>
void text_console_place_cursor(TextConsole& c, Screen& s) {
  using namespace text_console_detail;
  int r = c.winTop + c.posRow - 2;
  int col = c.winLeft + (c.posCol < width(c) ? c.posCol : width(c)) - 2;
  s.set_cursor(r, col);
  c.syncedRow = r;
  c.syncedCol = col;
}

namespace text_console_detail {

template <class Screen>
void line_feed(TextConsole& c, Screen& s) {
  if (c.posRow < height(c)) ++c.posRow;
  else if (c.wrap)
    text_scroll_rect(s, c.winTop - 1, c.winLeft - 1, c.winBottom - 1, c.winRight - 1, 1, text_console_attribute(c));
}

template <class Screen>
void put_glyph(TextConsole& c, Screen& s, uint8_t ch) {
  if (c.posCol > width(c)) return;  // wrap off: past the right edge
  s.set_cell(c.winTop + c.posRow - 2, c.winLeft + c.posCol - 2, uint16_t(ch | (text_console_attribute(c) << 8)));
  ++c.posCol;
  if (c.posCol > width(c) && c.wrap) {
    c.posCol = 1;
    line_feed(c, s);
  }
}

template <class Screen>
void put_one(TextConsole& c, Screen& s, uint8_t ch) {
  switch (ch) {
    case '\r': c.posCol = 1; break;
    case '\n': line_feed(c, s); break;
    case '\b':
      if (c.posCol > 1) c.posCol = (c.posCol < width(c) + 1 ? c.posCol : width(c) + 1) - 1;
      break;
    case '\a': s.beep(); break;
    case '\t': {
      int n = 8 - (c.posCol - 1) % 8;
      for (int i = 0; i < n; ++i) put_glyph(c, s, ' ');
      break;
    }
    default: put_glyph(c, s, ch);
  }
}

}  // namespace text_console_detail

// The operations of platform/console.h on the record.
template <class Screen>
void text_console_set_window(TextConsole& c, Screen& s, int top, int left, int bottom, int right) {
  using text_console_detail::clamp;
  top = clamp(top, 1, TEXT_CONSOLE_ROWS);
  bottom = clamp(bottom, 1, TEXT_CONSOLE_ROWS);
  left = clamp(left, 1, TEXT_CONSOLE_COLUMNS);
  right = clamp(right, 1, TEXT_CONSOLE_COLUMNS);
  if (top > bottom || left > right) return;  // not a window: keep the old one
  c.winTop = top;
  c.winLeft = left;
  c.winBottom = bottom;
  c.winRight = right;
  c.posRow = c.posCol = 1;
  text_console_place_cursor(c, s);
}

template <class Screen>
void text_console_set_position(TextConsole& c, Screen& s, int row, int col) {
  using namespace text_console_detail;
  c.posRow = clamp(row, 1, height(c));
  c.posCol = clamp(col, 1, width(c));
  text_console_place_cursor(c, s);
}

template <class Screen>
void text_console_get_position(TextConsole& c, Screen& s, int* row, int* col) {
  using namespace text_console_detail;
  text_console_sync(c, s);
  *row = c.posRow;
  *col = c.posCol < width(c) ? c.posCol : width(c);
}

template <class Screen>
void text_console_put(TextConsole& c, Screen& s, const char* text, int length) {
  text_console_sync(c, s);
  for (int i = 0; i < length; ++i) text_console_detail::put_one(c, s, uint8_t(text[i]));
  text_console_place_cursor(c, s);
}

template <class Screen>
void text_console_clear_window(TextConsole& c, Screen& s) {
  text_scroll_rect(s, c.winTop - 1, c.winLeft - 1, c.winBottom - 1, c.winRight - 1, 0, text_console_attribute(c));
  c.posRow = c.posCol = 1;
  text_console_place_cursor(c, s);
}

template <class Screen>
void text_console_scroll(TextConsole& c, Screen& s, int lines) {
  if (lines == 0) return;
  text_scroll_rect(s, c.winTop - 1, c.winLeft - 1, c.winBottom - 1, c.winRight - 1, lines, text_console_attribute(c));
}
