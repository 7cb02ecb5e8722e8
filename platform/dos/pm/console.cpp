// The text console of the 32-bit image, straight into video memory as the
// emulated PC's console does, with the BIOS keeping the hardware cursor,
// the cursor shape, the mode and the palettes.
#include "platform/console.h"

#include <string.h>

#include "platform/bios.h"
#include "platform/dos/pm/child_window.h"
#include "platform/dos/pm/real.h"
#include "platform/hw.h"

namespace {

// Writes text as 16-bit cells, glyph in the low byte and attribute in the high byte, straight into
// video memory, and leaves the cursor, mode, shape and palettes to INT 10h. All state is in g: the
// window in 1-based screen coordinates, the position counted from the window's corner, and the
// colours. Output first calls sync_position() to pick up a cursor moved elsewhere, then put_one()
// per character, then place_cursor() to move the hardware cursor once. BIOS calls go through
// video(), which marks the child window busy for their duration.
constexpr int kRows = 25, kCols = 80;

// posCol may stand one past the window's width when wrap is off, meaning the line is full. The
// synced pair is the last hardware position seen or set, counted from 0; -1 matches no real
// position and so forces a fresh reading.
struct Console {
  int winTop = 1, winLeft = 1, winBottom = kRows, winRight = kCols;
  int posRow = 1, posCol = 1;
  int syncedRow = -1, syncedCol = -1;
  int textColor = 7, background = 0;
  bool wrap = true;
  int startupMode = -1;
};
Console g;

volatile uint8_t* bda(uint16_t offset) { return static_cast<volatile uint8_t*>(dx_real_ptr(0x40, offset)); }

volatile uint16_t* text_memory() {
  // Bit 7 of the mode byte is masked off, so 87h selects the monochrome segment just as 07h does.
  return static_cast<volatile uint16_t*>(dx_real_ptr((*bda(0x49) & 0x7F) == 7 ? 0xB000 : 0xB800, 0));
}

// Past a child window's hook, when one is in place.
void video(DxRegs& r) {
  dosx::child_window_busy(true);
  dosx::real_int(0x10, r);
  dosx::child_window_busy(false);
}

int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
int win_height() { return g.winBottom - g.winTop + 1; }
int win_width() { return g.winRight - g.winLeft + 1; }

// Bit 4 of the text colour asks for blinking and moves to bit 7: text colour 20 on background 1
// gives 94h.
uint8_t attr() { return uint8_t((g.background << 4) | (g.textColor & 15) | ((g.textColor & 16) ? 0x80 : 0)); }

uint16_t cell(int row, int col) {
  if (row < 0 || row >= kRows || col < 0 || col >= kCols) return 0;
  return text_memory()[row * kCols + col];
}

// Row and column count from 0 here. A cell outside the screen is dropped, so callers need no
// bounds check of their own.
void set_cell(int row, int col, uint16_t value) {
  if (row < 0 || row >= kRows || col < 0 || col >= kCols) return;
  text_memory()[row * kCols + col] = value;
}

void hardware_cursor(int* row, int* col) {
  *col = *bda(0x50);
  *row = *bda(0x51);
}

void set_hardware_cursor(int row, int col) {
  DxRegs r{};
  r.eax = 0x0200;
  // DH takes the row and DL the column, both from 0; BH stays 0 for the first page.
  r.edx = uint32_t(row << 8 | col);
  video(r);
}

// The console follows the hardware cursor when something else moved it.
void sync_position() {
  int r, c;
  hardware_cursor(&r, &c);
  // An unmoved cursor must leave posCol alone. With wrap off a full line parks the cursor on the
  // last column, and recomputing from there would let the next glyph overwrite that column.
  if (r == g.syncedRow && c == g.syncedCol) return;
  // From 0-based screen to 1-based window: with the window's top at 5, hardware row 6 becomes 6 +
  // 1 - 5 + 1 = 3. A cursor outside the window is pulled to its nearest edge.
  g.posRow = clamp(r + 1 - g.winTop + 1, 1, win_height());
  g.posCol = clamp(c + 1 - g.winLeft + 1, 1, win_width());
  g.syncedRow = r;
  g.syncedCol = c;
}

void place_cursor() {
  // Two 1-based values are added, hence the 2 taken off: window top 5 and row 3 give hardware row
  // 6.
  int r = g.winTop + g.posRow - 2;
  int c = g.winLeft + (g.posCol < win_width() ? g.posCol : win_width()) - 2;
  set_hardware_cursor(r, c);
  g.syncedRow = r;
  g.syncedCol = c;
}

void scroll_rect(int top, int left, int bottom, int right, int lines, uint8_t attribute) {
  top = top < 0 ? 0 : top;
  left = left < 0 ? 0 : left;
  bottom = bottom > kRows - 1 ? kRows - 1 : bottom;
  right = right > kCols - 1 ? kCols - 1 : right;
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  uint16_t blank = uint16_t(' ' | (attribute << 8));
  // Zero lines clears the whole rectangle, and so does a count that would push every row out.
  if (lines == 0 || lines >= height || lines <= -height) {
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c) set_cell(r, c, blank);
    return;
  }
  if (lines > 0) {
    // Upward scrolling runs from the top so that each source row is read before it is overwritten.
    // By 1 over rows 0 to 24, row 0 takes row 1 and row 24 turns blank.
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c) set_cell(r, c, r + lines <= bottom ? cell(r + lines, c) : blank);
  } else {
    int n = -lines;
    // Downward scrolling copies from below its source, so it must run from the bottom row up.
    for (int r = bottom; r >= top; --r)
      for (int c = left; c <= right; ++c) set_cell(r, c, r - n >= top ? cell(r - n, c) : blank);
  }
}

void line_feed() {
  // The column is kept. On the last row the window scrolls with wrap on; with wrap off nothing
  // moves.
  if (g.posRow < win_height())
    ++g.posRow;
  else if (g.wrap)
    scroll_rect(g.winTop - 1, g.winLeft - 1, g.winBottom - 1, g.winRight - 1, 1, attr());
}

void put_glyph(uint8_t ch) {
  if (g.posCol > win_width()) return;  // wrap off: past the right edge
  set_cell(g.winTop + g.posRow - 2, g.winLeft + g.posCol - 2, uint16_t(ch | (attr() << 8)));
  ++g.posCol;
  // The wrap happens as soon as the last column is filled, so a glyph in the bottom right corner
  // scrolls the window at once.
  if (g.posCol > win_width() && g.wrap) {
    g.posCol = 1;
    line_feed();
  }
}

void put_one(uint8_t ch) {
  switch (ch) {
    case '\r':
      g.posCol = 1;
      break;
    case '\n':
      line_feed();
      break;
    case '\b':
      // Steps left without erasing. From the place past the edge, 81 in an 80-column window, it
      // goes to 80.
      if (g.posCol > 1) g.posCol = (g.posCol < win_width() + 1 ? g.posCol : win_width() + 1) - 1;
      break;
    case '\a':
      bios_beep();
      break;
    case '\t': {
      // Tab stops are 8 columns apart from the window's left edge: column 6 gets 3 blanks and
      // lands on 9. The count is fixed first, so a wrap on the way does not change it.
      int n = 8 - (g.posCol - 1) % 8;
      for (int i = 0; i < n; ++i) put_glyph(' ');
      break;
    }
    default:
      put_glyph(ch);
  }
}

void reset_window() {
  g.winTop = g.winLeft = 1;
  g.winBottom = kRows;
  g.winRight = kCols;
  g.posRow = g.posCol = 1;
  g.syncedRow = g.syncedCol = -1;
}

// Takes the adapter codes that console_video_config() stores: 04h EGA, 08h VGA, 10h MCGA.
bool ega_or_better(uint8_t adapter) { return adapter == 0x04 || adapter == 0x08 || adapter == 0x10; }

}  // namespace

namespace dosx {
// Must run before the first mode change; until then startupMode is -1 and console_restore_mode()
// does nothing.
void console_start() { g.startupMode = *bda(0x49); }
}  // namespace dosx

void console_set_window(int top, int left, int bottom, int right) {
  top = clamp(top, 1, kRows);
  bottom = clamp(bottom, 1, kRows);
  left = clamp(left, 1, kCols);
  right = clamp(right, 1, kCols);
  // Corners are clamped to the screen first, so only a crossed pair is refused. An accepted window
  // sends the cursor to its top left corner.
  if (top > bottom || left > right) return;  // not a window: keep the old one
  g.winTop = top;
  g.winLeft = left;
  g.winBottom = bottom;
  g.winRight = right;
  g.posRow = g.posCol = 1;
  place_cursor();
}

void console_get_window(int* top, int* left, int* bottom, int* right) {
  *top = g.winTop;
  *left = g.winLeft;
  *bottom = g.winBottom;
  *right = g.winRight;
}

void console_set_position(int row, int col) {
  g.posRow = clamp(row, 1, win_height());
  g.posCol = clamp(col, 1, win_width());
  place_cursor();
}

void console_get_position(int* row, int* col) {
  sync_position();
  *row = g.posRow;
  *col = g.posCol < win_width() ? g.posCol : win_width();
}

void console_set_text_color(int color) { g.textColor = color & 31; }
int console_get_text_color() { return g.textColor; }
// Three bits only, as bit 7 of the attribute is the blink bit.
void console_set_background(int color) { g.background = color & 7; }
int console_get_background() { return g.background; }

void console_put(const char* text) {
  sync_position();
  for (const char* p = text; *p; ++p) put_one(uint8_t(*p));
  place_cursor();
}

void console_put_char(char c) {
  sync_position();
  put_one(uint8_t(c));
  place_cursor();
}

void console_set_wrap(bool on) { g.wrap = on; }

void console_clear_window() {
  scroll_rect(g.winTop - 1, g.winLeft - 1, g.winBottom - 1, g.winRight - 1, 0, attr());
  g.posRow = g.posCol = 1;
  place_cursor();
}

void console_scroll(int lines) {
  // scroll_rect() takes 0 as a request to clear, so a scroll by nothing has to stop here.
  if (lines == 0) return;
  scroll_rect(g.winTop - 1, g.winLeft - 1, g.winBottom - 1, g.winRight - 1, lines, attr());
}

// End line in the low byte and start line in the high byte, the same layout CX needs in
// console_set_cursor_shape().
uint16_t console_get_cursor_shape() { return uint16_t(*bda(0x60) | (*bda(0x61) << 8)); }

void console_set_cursor_shape(uint16_t shape) {
  DxRegs r{};
  r.eax = 0x0100;
  r.ecx = shape;
  video(r);
}

// Probes from the newest hardware to the oldest: the display combination call, then the EGA
// information call, then the equipment word. The monitor is 1 for monochrome and 0 for colour.
void console_video_config(uint8_t* adapter, uint8_t* monitor) {
  DxRegs r{};
  r.eax = 0x1A00;
  video(r);
  // AL comes back as 1Ah only where the BIOS knows this call; BL then holds the active display.
  if (uint8_t(r.eax) == 0x1A) {
    switch (uint8_t(r.ebx)) {
      case 0x01: *adapter = 0x01, *monitor = 1; return;
      case 0x02: *adapter = 0x02, *monitor = 0; return;
      case 0x04: *adapter = 0x04, *monitor = 0; return;
      case 0x05: *adapter = 0x04, *monitor = 1; return;
      case 0x07: *adapter = 0x08, *monitor = 1; return;
      case 0x08: *adapter = 0x08, *monitor = 0; return;
      case 0x0B: *adapter = 0x10, *monitor = 1; return;
      case 0x0C: *adapter = 0x10, *monitor = 0; return;
      default: break;
    }
  }
  r = DxRegs{};
  r.eax = 0x1200;
  r.ebx = 0x10;
  video(r);
  // A BIOS without the EGA call leaves BL at the 10h put in; an EGA replaces it with its memory
  // size, 0 to 3, and reports a monochrome mode in BH.
  if (uint8_t(r.ebx) != 0x10) {
    *adapter = 0x04;
    *monitor = uint8_t(r.ebx >> 8) ? 1 : 0;
    return;
  }
  // Equipment word: 11b in bits 4-5 is a monochrome adapter; a Hercules
  // card toggles the vertical retrace bit of its status port.
  if ((*bda(0x10) & 0x30) == 0x30) {
    uint8_t first = port_in(0x3BA) & 0x80;
    bool toggles = false;
    // The count bounds the wait on a card whose bit never changes.
    for (int i = 0; i < 30000 && !toggles; ++i) toggles = (port_in(0x3BA) & 0x80) != first;
    *adapter = toggles ? 0x20 : 0x01;
    *monitor = 1;
    return;
  }
  *adapter = 0x02;
  *monitor = 0;
}

void console_set_blink(bool blink) {
  uint8_t adapter = 0, monitor = 0;
  console_video_config(&adapter, &monitor);
  if (ega_or_better(adapter)) {
    DxRegs r{};
    r.eax = 0x1003;
    r.ebx = blink ? 1 : 0;
    video(r);
    return;
  }
  uint8_t control = *bda(0x65);
  control = uint8_t(blink ? (control | 0x20) : (control & ~0x20));
  *bda(0x65) = control;
  // The mode control register lies 4 above the CRT controller's base, so 3D4h gives 3D8h and 3B4h
  // gives 3B8h. It cannot be read back, which is why the new value is built from the BIOS copy and
  // stored there too.
  port_out(uint16_t((*bda(0x63) | (*bda(0x64) << 8)) + 4), control);
}

int console_set_mode(int mode) {
  DxRegs r{};
  r.eax = uint32_t(mode & 0xFF);
  video(r);
  // The BIOS mode byte tells whether the mode was taken. Bit 7 of the request, which keeps the
  // screen's contents, is left out of the comparison.
  if ((*bda(0x49) & 0x7F) != (mode & 0x7F)) return -1;
  reset_window();
  return 0;
}

void console_restore_mode() {
  if (g.startupMode >= 0) console_set_mode(g.startupMode);
}

void console_set_cga_palette(int palette) {
  DxRegs r{};
  r.eax = 0x0B00;
  // BH = 1 selects the palette by bit 0. Bit 1 is the intensity, set by the second call, so
  // palette 3 is palette 1 in bright colours.
  r.ebx = 0x0100 | uint32_t(palette & 1);
  video(r);
  // The intensity of the palette: bit 4 with the background colour.
  r = DxRegs{};
  r.eax = 0x0B00;
  // This call sets the background as well, so the current one is taken from the BIOS copy to keep
  // it.
  r.ebx = uint32_t((*bda(0x66) & 0x0F) | ((palette & 2) ? 0x10 : 0));
  video(r);
}

void console_set_palette(const uint8_t rgb[48]) {
  for (int i = 0; i < 16; ++i) {
    DxRegs r{};
    r.eax = 0x1007;
    // An attribute colour reaches the DAC through a palette register, so its DAC index is asked
    // for first and returned in BH. On a default VGA colour 6 uses DAC register 14h, not 6.
    r.ebx = uint32_t(i);
    video(r);
    uint8_t dac = uint8_t(r.ebx >> 8);
    r = DxRegs{};
    r.eax = 0x1010;
    r.ebx = dac;
    // The DAC call wants red in DH, green in CH and blue in CL.
    r.edx = uint32_t(rgb[i * 3] << 8);
    r.ecx = uint32_t(rgb[i * 3 + 1] << 8 | rgb[i * 3 + 2]);
    video(r);
  }
}

// Coordinates are of the screen, from 1, and ignore the window; off the screen the result is 0.
uint16_t console_read_cell(int row, int col) { return cell(row - 1, col - 1); }
void console_write_cell(int row, int col, uint16_t value) { set_cell(row - 1, col - 1, value); }
