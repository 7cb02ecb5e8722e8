// The text console of the 32-bit image, straight into video memory as the
// emulated PC's console does, with the BIOS keeping the hardware cursor,
// the cursor shape, the mode and the palettes.
#include "platform/console.h"

#include <string.h>

#include "platform/bios.h"
#include "platform/bios_data.h"
#include "platform/dos/pm/child_window.h"
#include "platform/dos/pm/real.h"
#include "platform/hw.h"
#include "platform/text_console.h"

namespace {

// Keeps the window, position, colours and wrap setting in g and hands it, with g_screen, to the
// shared text_console functions. Through g_screen these reach cells in video memory directly,
// while cursor moves, shapes, modes and palettes go through video() to INT 10h. What the BIOS
// knows, such as the current mode and cursor, is read from its data area and not cached here.
// console_start has to run before the first mode change, or console_restore_mode has no startup
// mode to return to.
constexpr int kRows = TEXT_CONSOLE_ROWS, kCols = TEXT_CONSOLE_COLUMNS;

TextConsole g = kTextConsoleStart;
// -1 until console_start has run; console_restore_mode then does nothing.
int g_startupMode = -1;

// Volatile, because the BIOS changes these bytes behind the compiler's back.
volatile uint8_t* bda(uint16_t offset) { return static_cast<volatile uint8_t*>(dx_real_ptr(BDA_SEGMENT, offset)); }

// Looked up at each access, so a mode change takes effect at once. Mode 7 is the monochrome text
// mode at B000h; bit 7 is masked off before the comparison.
volatile uint16_t* text_memory() {
  return static_cast<volatile uint16_t*>(dx_real_ptr((*bda(BDA_VIDEO_MODE) & 0x7F) == 7 ? 0xB000 : 0xB800, 0));
}

// Past a child window's hook, when one is in place.
void video(DxRegs& r) {
  // The flag must be cleared again afterwards, or a child's own requests would bypass the window
  // too.
  dosx::child_window_busy(true);
  dosx::real_int(0x10, r);
  dosx::child_window_busy(false);
}

// Coordinates count from 0, and the index counts 16-bit cells, character in the low byte and
// attribute in the high one. Outside the screen a read gives 0 and a write is dropped, so no other
// memory is touched.
uint16_t cell(int row, int col) {
  if (row < 0 || row >= kRows || col < 0 || col >= kCols) return 0;
  return text_memory()[row * kCols + col];
}

void set_cell(int row, int col, uint16_t value) {
  if (row < 0 || row >= kRows || col < 0 || col >= kCols) return;
  text_memory()[row * kCols + col] = value;
}

// The console's services: video memory directly, the cursor through the BIOS.
struct DosScreen {
  // The leading :: is needed: without it the member would call itself.
  uint16_t cell(int row, int col) { return ::cell(row, col); }
  void set_cell(int row, int col, uint16_t v) { ::set_cell(row, col, v); }
  void cursor(int* row, int* col) {
    *col = *bda(BDA_CURSOR);
    *row = *bda(BDA_CURSOR + 1);
  }
  void set_cursor(int row, int col) {
    DxRegs r{};
    // BH stays 0 for page 0; DH is the row and DL the column, so row 3, column 10 gives 030Ah.
    r.eax = 0x0200;
    r.edx = uint32_t(row << 8 | col);
    video(r);
  }
  void beep() { bios_beep(); }
};
DosScreen g_screen;

bool ega_or_better(uint8_t adapter) { return adapter == 0x04 || adapter == 0x08 || adapter == 0x10; }

}  // namespace

namespace dosx {
void console_start() { g_startupMode = *bda(BDA_VIDEO_MODE); }
}  // namespace dosx

void console_set_window(int top, int left, int bottom, int right) {
  text_console_set_window(g, g_screen, top, left, bottom, right);
}

void console_get_window(int* top, int* left, int* bottom, int* right) {
  *top = g.winTop;
  *left = g.winLeft;
  *bottom = g.winBottom;
  *right = g.winRight;
}

void console_set_position(int row, int col) { text_console_set_position(g, g_screen, row, col); }
void console_get_position(int* row, int* col) { text_console_get_position(g, g_screen, row, col); }

// Higher bits are dropped: text colour 33 becomes 1, and background 9 becomes 1.
void console_set_text_color(int color) { g.textColor = color & 31; }
int console_get_text_color() { return g.textColor; }
void console_set_background(int color) { g.background = color & 7; }
int console_get_background() { return g.background; }

void console_put(const char* text) { text_console_put(g, g_screen, text, int(strlen(text))); }
void console_put_char(char c) { text_console_put(g, g_screen, &c, 1); }

void console_set_wrap(bool on) { g.wrap = on; }

void console_clear_window() { text_console_clear_window(g, g_screen); }
void console_scroll(int lines) { text_console_scroll(g, g_screen, lines); }

uint16_t console_get_cursor_shape() { return uint16_t(*bda(BDA_CURSOR_SHAPE) | (*bda(BDA_CURSOR_SHAPE + 1) << 8)); }

void console_set_cursor_shape(uint16_t shape) {
  DxRegs r{};
  r.eax = 0x0100;
  r.ecx = shape;
  video(r);
}

// Asks from the newest BIOS service to the oldest, since an older adapter leaves the newer calls
// unanswered. The monitor value is 1 for monochrome and 0 for colour.
void console_video_config(uint8_t* adapter, uint8_t* monitor) {
  DxRegs r{};
  r.eax = 0x1A00;
  video(r);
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
  // An EGA BIOS replaces BL with its memory size; 10h coming back means nobody answered.
  if (uint8_t(r.ebx) != 0x10) {
    *adapter = 0x04;
    *monitor = uint8_t(r.ebx >> 8) ? 1 : 0;
    return;
  }
  // Equipment word: 11b in bits 4-5 is a monochrome adapter; a Hercules
  // card toggles the vertical retrace bit of its status port.
  if ((*bda(BDA_EQUIPMENT) & 0x30) == 0x30) {
    uint8_t first = port_in(0x3BA) & 0x80;
    bool toggles = false;
    // Stops at the first change of the bit; the limit ends the wait on a card where it stays
    // constant.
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
  // Older cards take blinking from bit 5 of the mode control register. That register cannot be
  // read back, so the new value starts from the BIOS's copy, which is kept in step.
  uint8_t control = *bda(BDA_MODE_CONTROL);
  control = uint8_t(blink ? (control | 0x20) : (control & ~0x20));
  *bda(BDA_MODE_CONTROL) = control;
  // The register lies 4 above the CRTC's base: 3D4h gives 3D8h, 3B4h gives 3B8h.
  port_out(uint16_t((*bda(BDA_CRTC_BASE) | (*bda(BDA_CRTC_BASE + 1) << 8)) + 4), control);
}

int console_set_mode(int mode) {
  DxRegs r{};
  r.eax = uint32_t(mode & 0xFF);
  video(r);
  // The BIOS call reports no failure, so the mode it recorded is compared. On a mismatch the
  // window stays as it was.
  if ((*bda(BDA_VIDEO_MODE) & 0x7F) != (mode & 0x7F)) return -1;
  text_console_reset_window(g, -1, -1);
  return 0;
}

void console_restore_mode() {
  if (g_startupMode >= 0) console_set_mode(g_startupMode);
}

void console_set_cga_palette(int palette) {
  DxRegs r{};
  r.eax = 0x0B00;
  r.ebx = 0x0100 | uint32_t(palette & 1);
  video(r);
  // The intensity of the palette: bit 4 with the background colour.
  r = DxRegs{};
  // Palette 3 selects set 1 above and sets bit 4 here; the low four bits keep the current
  // background colour.
  r.eax = 0x0B00;
  r.ebx = uint32_t((*bda(BDA_CGA_PALETTE) & 0x0F) | ((palette & 2) ? 0x10 : 0));
  video(r);
}

void console_set_palette(const uint8_t rgb[48]) {
  for (int i = 0; i < 16; ++i) {
    DxRegs r{};
    r.eax = 0x1007;
    r.ebx = uint32_t(i);
    video(r);
    // A colour reaches the DAC through its palette register, and the numbers can differ: by
    // default colour 6 uses DAC register 20. Writing to DAC register i would therefore miss some
    // colours.
    uint8_t dac = uint8_t(r.ebx >> 8);
    r = DxRegs{};
    r.eax = 0x1010;
    r.ebx = dac;
    r.edx = uint32_t(rgb[i * 3] << 8);
    r.ecx = uint32_t(rgb[i * 3 + 1] << 8 | rgb[i * 3 + 2]);
    video(r);
  }
}

// Callers count from 1, so (1, 1) is cell (0, 0).
uint16_t console_read_cell(int row, int col) { return cell(row - 1, col - 1); }
void console_write_cell(int row, int col, uint16_t value) { set_cell(row - 1, col - 1, value); }
