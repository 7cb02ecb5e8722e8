// The text console over video memory: one window, one position, one text
// colour and one background colour, the cursor shape, blinking and the
// video mode.
#include "platform/console.h"

#include <algorithm>
#include <cstring>

#include "platform/bios.h"
#include "platform/pc/machine.h"
#include "platform/pc/video/graphics/graphics.h"
#include "platform/pc/video/video_state.h"

namespace pc {
namespace {

void put16(Machine& m, uint32_t at, uint16_t v) {
  m.memory[at] = uint8_t(v);
  m.memory[at + 1] = uint8_t(v >> 8);
}

// Components run from 0 to 3Fh, the six bits of the DAC. Entry 6 has its green halved to 15h,
// which makes it brown instead of dark yellow.
const uint8_t kDefaultPalette[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0x2A}, {0x00, 0x2A, 0x00}, {0x00, 0x2A, 0x2A},
    {0x2A, 0x00, 0x00}, {0x2A, 0x00, 0x2A}, {0x2A, 0x15, 0x00}, {0x2A, 0x2A, 0x2A},
    {0x15, 0x15, 0x15}, {0x15, 0x15, 0x3F}, {0x15, 0x3F, 0x15}, {0x15, 0x3F, 0x3F},
    {0x3F, 0x15, 0x15}, {0x3F, 0x15, 0x3F}, {0x3F, 0x3F, 0x15}, {0x3F, 0x3F, 0x3F},
};

bool mono_adapter(const Machine& m) { return m.desc.adapter == "mda" || m.desc.adapter == "hercules"; }

bool text_mode_available(const Machine& m, int mode) {
  const std::string& a = m.desc.adapter;
  if (mode == 0x07) return mono_adapter(m) || a == "ega" || a == "vga";
  if (mode == 0x02 || mode == 0x03) return !mono_adapter(m);
  return false;
}

VideoState& vs(Machine& m) { return *m.video; }
int win_height(const VideoState& v) { return v.winBottom - v.winTop + 1; }
int win_width(const VideoState& v) { return v.winRight - v.winLeft + 1; }

// Bit 4 of the text colour (values 16 to 31) moves to attribute bit 7, the blink bit. Background 1
// with text colour 30 gives 10h | 0Eh | 80h = 9Eh.
uint8_t console_attr(const VideoState& v) {
  return uint8_t((v.background << 4) | (v.textColor & 15) | ((v.textColor & 16) ? 0x80 : 0));
}

// The console follows the hardware cursor when something else moved it.
void sync_position(Machine& m) {
  VideoState& v = vs(m);
  int r, c;
  hardware_cursor(m, &r, &c);
  // An unchanged cursor must leave the position alone: with wrap off posCol may stand one past the
  // right edge, which the hardware cursor does not show and a recalculation would lose.
  if (r == v.syncedRow && c == v.syncedCol) return;
  // Turns a 0-based screen row into a 1-based window row: with winTop 5, screen row 6 becomes 6 +
  // 1 - 5 + 1 = 3. A cursor outside the window is pulled to its nearest edge.
  v.posRow = std::clamp(r + 1 - v.winTop + 1, 1, win_height(v));
  v.posCol = std::clamp(c + 1 - v.winLeft + 1, 1, win_width(v));
  v.syncedRow = r;
  v.syncedCol = c;
}

// The window origin and the position both count from 1 and the hardware cursor from 0, hence the 2
// taken off. Recording the result in syncedRow and syncedCol keeps the next sync_position from
// taking this move for someone else's.
void place_cursor(Machine& m) {
  VideoState& v = vs(m);
  int r = v.winTop + v.posRow - 2;
  int c = v.winLeft + std::min(v.posCol, win_width(v)) - 2;
  set_hardware_cursor(m, r, c);
  v.syncedRow = r;
  v.syncedCol = c;
}

// Moves down without touching the column. On the last row the window scrolls if wrap is on; with
// wrap off the position stays there and later text overwrites that row.
void line_feed(Machine& m) {
  VideoState& v = vs(m);
  if (v.posRow < win_height(v)) {
    ++v.posRow;
  } else if (v.wrap) {
    scroll_rect(m, v.winTop - 1, v.winLeft - 1, v.winBottom - 1, v.winRight - 1, 1, console_attr(v));
  }
}

void put_glyph(Machine& m, uint8_t ch) {
  VideoState& v = vs(m);
  if (v.posCol > win_width(v)) return;  // wrap off: past the right edge
  set_text_cell(m, v.winTop + v.posRow - 2, v.winLeft + v.posCol - 2,
                uint16_t(ch | (console_attr(v) << 8)));
  ++v.posCol;
  // The wrap comes as soon as the last column is filled, not with the next character, so a glyph
  // in the bottom right corner scrolls the window at once.
  if (v.posCol > win_width(v) && v.wrap) {
    v.posCol = 1;
    line_feed(m);
  }
}

void put_one(Machine& m, uint8_t ch) {
  VideoState& v = vs(m);
  switch (ch) {
    case '\r':
      v.posCol = 1;
      break;
    case '\n':
      line_feed(m);
      break;
    case '\b':
      // From one past the edge this lands on the last column: in an 80-column window 81 becomes
      // 80. The character there is not erased.
      if (v.posCol > 1) v.posCol = std::min(v.posCol, win_width(v) + 1) - 1;
      break;
    case '\a':
      bios_beep();
      break;
    case '\t': {
      // Tab stops count from the window's left edge, at columns 1, 9, 17 and so on: from column 3
      // it writes 8 - 2 = 6 blanks and reaches 9. The blanks overwrite what was there and carry
      // the current colours.
      int n = 8 - (v.posCol - 1) % 8;
      for (int i = 0; i < n; ++i) put_glyph(m, ' ');
      break;
    }
    default:
      put_glyph(m, ch);
  }
}

}  // namespace

uint16_t text_cell(Machine& m, int row, int col) {
  if (row < 0 || row >= kScreenRows || col < 0 || col >= kScreenCols) return 0;
  // The character is the low byte of a cell and the attribute the high one. The address does not
  // depend on the mode, so mode 07h uses the same memory.
  size_t a = kTextMemory + size_t(row * kScreenCols + col) * 2;
  return uint16_t(m.memory[a] | (m.memory[a + 1] << 8));
}

void set_text_cell(Machine& m, int row, int col, uint16_t cell) {
  if (row < 0 || row >= kScreenRows || col < 0 || col >= kScreenCols) return;
  put16(m, kTextMemory + uint32_t(row * kScreenCols + col) * 2, cell);
}

void hardware_cursor(Machine& m, int* row, int* col) {
  *col = m.memory[kBdaCursor];
  *row = m.memory[kBdaCursor + 1];
}

void set_hardware_cursor(Machine& m, int row, int col) {
  m.memory[kBdaCursor] = uint8_t(col);
  m.memory[kBdaCursor + 1] = uint8_t(row);
}

void set_cursor_shape(Machine& m, uint16_t shape) {
  vs(m).cursorShape = shape;
  put16(m, kBdaCursorShape, shape);
}

void set_blink(Machine& m, bool blink) {
  vs(m).blink = blink;
  uint8_t& ctl = m.memory[kBdaModeControl];
  ctl = uint8_t(blink ? (ctl | 0x20) : (ctl & ~0x20));
}

void reset_palette(VideoState& v) { std::memcpy(v.palette, kDefaultPalette, sizeof v.palette); }

uint8_t adapter_code(const Machine& m) {
  const std::string& a = m.desc.adapter;
  if (a == "mda") return 0x01;
  if (a == "cga") return 0x02;
  if (a == "ega") return 0x04;
  if (a == "mcga") return 0x10;
  if (a == "hercules") return 0x20;
  return 0x08;
}

bool mono_monitor(const Machine& m) { return m.desc.mono || mono_adapter(m); }

// Bounds are 0-based and inclusive. Positive lines move the text up, negative ones down; 0 or a
// count of at least the height blanks the whole rectangle with attr.
void scroll_rect(Machine& m, int top, int left, int bottom, int right, int lines, uint8_t attr) {
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, kScreenRows - 1);
  right = std::min(right, kScreenCols - 1);
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  uint16_t blank = uint16_t(' ' | (attr << 8));
  if (lines == 0 || lines >= height || lines <= -height) {
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c) set_text_cell(m, r, c, blank);
    return;
  }
  if (lines > 0) {
    // Rows are copied from the top down, so each source row is read before it is overwritten.
    // Scrolling rows 0 to 24 by 1 fills row 0 from row 1 and blanks row 24.
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c)
        set_text_cell(m, r, c, r + lines <= bottom ? text_cell(m, r + lines, c) : blank);
  } else {
    int n = -lines;
    // Moving down needs the opposite order, or the top rows would be copied over the ones still to
    // be read.
    for (int r = bottom; r >= top; --r)
      for (int c = left; c <= right; ++c)
        set_text_cell(m, r, c, r - n >= top ? text_cell(m, r - n, c) : blank);
  }
}

// Does not check the mode; set_video_mode does that first. Bit 7 of the request asks to keep video
// memory, and the low seven bits are the mode.
void apply_video_mode(Machine& m, int requested) {
  VideoState& v = vs(m);
  int mode = requested & 0x7F;
  v.mode = mode;
  bool mono = mode == 0x07;
  m.memory[kBdaMode] = uint8_t(mode);
  put16(m, kBdaColumns, kScreenCols);
  put16(m, kBdaPageSize, 0x1000);
  put16(m, kBdaPageStart, 0);
  m.memory[kBdaActivePage] = 0;
  put16(m, kBdaCrtcBase, mono ? 0x3B4 : 0x3D4);
  m.memory[kBdaModeControl] = 0x29;  // 80 x 25 text, video on, blinking
  m.memory[kBdaCgaPalette] = 0x30;
  m.memory[kBdaRows] = kScreenRows - 1;
  const std::string& a = m.desc.adapter;
  put16(m, kBdaCharHeight, a == "vga" || a == "mcga" ? 16 : a == "ega" ? 14 : 8);
  if (!(requested & 0x80))
    for (int r = 0; r < kScreenRows; ++r)
      for (int c = 0; c < kScreenCols; ++c) set_text_cell(m, r, c, 0x0720);
  set_blink(m, true);
  set_cursor_shape(m, mono ? 0x0B0C : 0x0607);
  for (int p = 0; p < 8; ++p) put16(m, kBdaCursor + uint32_t(p) * 2, 0);
  reset_palette(v);
  v.cgaPalette = 0;
  v.winTop = v.winLeft = 1;
  v.winBottom = kScreenRows;
  v.winRight = kScreenCols;
  v.posRow = v.posCol = 1;
  // Matches the cursor just homed in the BIOS data, so the next sync_position sees no move.
  v.syncedRow = v.syncedCol = 0;
  graphics_mode_set(m, mode, requested & 0x80);
}

int set_video_mode(Machine& m, int requested) {
  int mode = requested & 0x7F;
  // Refused before anything is changed, so after -1 the old mode is intact.
  if (!text_mode_available(m, mode) && !graphics_mode_available(m, mode)) return -1;
  apply_video_mode(m, requested);
  m.trace_line("mode %02X", requested & 0x7F);
  return 0;
}

}  // namespace pc

using pc::Machine;

void console_set_window(int top, int left, int bottom, int right) {
  Machine& m = pc::current();
  pc::VideoState& v = *m.video;
  // Edges are pulled onto the screen before their order is tested: a bottom of 30 becomes 25, and
  // the window is accepted if top is not below that.
  top = std::clamp(top, 1, pc::kScreenRows);
  bottom = std::clamp(bottom, 1, pc::kScreenRows);
  left = std::clamp(left, 1, pc::kScreenCols);
  right = std::clamp(right, 1, pc::kScreenCols);
  if (top > bottom || left > right) return;  // not a window: keep the old one
  v.winTop = top;
  v.winLeft = left;
  v.winBottom = bottom;
  v.winRight = right;
  v.posRow = v.posCol = 1;
  pc::place_cursor(m);
}

void console_get_window(int* top, int* left, int* bottom, int* right) {
  const pc::VideoState& v = *pc::current().video;
  *top = v.winTop;
  *left = v.winLeft;
  *bottom = v.winBottom;
  *right = v.winRight;
}

void console_set_position(int row, int col) {
  Machine& m = pc::current();
  pc::VideoState& v = *m.video;
  v.posRow = std::clamp(row, 1, pc::win_height(v));
  v.posCol = std::clamp(col, 1, pc::win_width(v));
  pc::place_cursor(m);
}

void console_get_position(int* row, int* col) {
  Machine& m = pc::current();
  pc::sync_position(m);
  const pc::VideoState& v = *m.video;
  *row = v.posRow;
  *col = std::min(v.posCol, pc::win_width(v));
}

void console_set_text_color(int color) { pc::current().video->textColor = color & 31; }
int console_get_text_color() { return pc::current().video->textColor; }
// Three bits only, because the attribute's top bit is the blink bit, which comes from the text
// colour.
void console_set_background(int color) { pc::current().video->background = color & 7; }
int console_get_background() { return pc::current().video->background; }

void console_put(const char* text) {
  Machine& m = pc::current();
  pc::sync_position(m);
  for (const char* p = text; *p; ++p) pc::put_one(m, uint8_t(*p));
  pc::place_cursor(m);
}

void console_put_char(char c) {
  Machine& m = pc::current();
  pc::sync_position(m);
  pc::put_one(m, uint8_t(c));
  pc::place_cursor(m);
}

void console_set_wrap(bool on) { pc::current().video->wrap = on; }

void console_clear_window() {
  Machine& m = pc::current();
  pc::VideoState& v = *m.video;
  pc::scroll_rect(m, v.winTop - 1, v.winLeft - 1, v.winBottom - 1, v.winRight - 1, 0, pc::console_attr(v));
  v.posRow = v.posCol = 1;
  pc::place_cursor(m);
}

void console_scroll(int lines) {
  Machine& m = pc::current();
  pc::VideoState& v = *m.video;
  // scroll_rect would take 0 as a request to clear.
  if (lines == 0) return;
  pc::scroll_rect(m, v.winTop - 1, v.winLeft - 1, v.winBottom - 1, v.winRight - 1, lines, pc::console_attr(v));
}

uint16_t console_get_cursor_shape() { return pc::current().video->cursorShape; }
void console_set_cursor_shape(uint16_t shape) { pc::set_cursor_shape(pc::current(), shape); }

void console_video_config(uint8_t* adapter, uint8_t* monitor) {
  const Machine& m = pc::current();
  *adapter = pc::adapter_code(m);
  *monitor = pc::mono_monitor(m) ? 1 : 0;
}

void console_set_blink(bool blink) { pc::set_blink(pc::current(), blink); }

int console_set_mode(int mode) { return pc::set_video_mode(pc::current(), mode & 0xFF); }

void console_restore_mode() {
  Machine& m = pc::current();
  pc::set_video_mode(m, m.video->startupMode);
}

// cgaPalette keeps both bits of the number, but the BIOS byte records only the low one, as bit 5:
// palettes 1 and 3 set it, 0 and 2 clear it.
void console_set_cga_palette(int palette) {
  Machine& m = pc::current();
  m.video->cgaPalette = palette & 3;
  m.memory[pc::kBdaCgaPalette] = uint8_t((m.memory[pc::kBdaCgaPalette] & ~0x20) | ((palette & 1) ? 0x20 : 0));
}

void console_set_palette(const uint8_t rgb[48]) { pc::graphics_remap_palette(pc::current(), rgb); }

// Counts rows and columns from 1 on the whole screen, not in the window; a cell off the screen
// reads as 0.
uint16_t console_read_cell(int row, int col) { return pc::text_cell(pc::current(), row - 1, col - 1); }
void console_write_cell(int row, int col, uint16_t cell) { pc::set_text_cell(pc::current(), row - 1, col - 1, cell); }
