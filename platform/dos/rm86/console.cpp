// The text console of the real-mode back end, straight into video memory
// as the emulated PC's console does, with the BIOS keeping the hardware
// cursor, the cursor shape, the mode and the palettes.
#include "platform/console.h"

#include <string.h>

#include "platform/bios.h"
#include "platform/bios_data.h"
#include "platform/dos/rm86/rm86.h"
#include "platform/hw.h"
#include "platform/text_console.h"

namespace {

constexpr int kRows = TEXT_CONSOLE_ROWS, kCols = TEXT_CONSOLE_COLUMNS;

TextConsole g = kTextConsoleStart;
int g_startupMode = -1;

uint8_t bda(uint16_t offset) { return far_peek(BDA_SEGMENT, offset); }

uint16_t text_segment() { return (bda(BDA_VIDEO_MODE) & 0x7F) == 7 ? 0xB000 : 0xB800; }

uint16_t cell(int row, int col) {
  if (row < 0 || row >= kRows || col < 0 || col >= kCols) return 0;
  return rm86::peek16(text_segment(), uint16_t((row * kCols + col) * 2));
}

void set_cell(int row, int col, uint16_t value) {
  if (row < 0 || row >= kRows || col < 0 || col >= kCols) return;
  rm86::poke16(text_segment(), uint16_t((row * kCols + col) * 2), value);
}

// The console's services: video memory directly, the cursor through the BIOS.
struct DosScreen {
  uint16_t cell(int row, int col) { return ::cell(row, col); }
  void set_cell(int row, int col, uint16_t v) { ::set_cell(row, col, v); }
  void cursor(int* row, int* col) {
    *col = bda(BDA_CURSOR);
    *row = bda(BDA_CURSOR + 1);
  }
  void set_cursor(int row, int col) {
    cc86_regs r = {};
    r.ax = 0x0200;
    r.dx = unsigned(row << 8 | col);
    rm86::video(r);
  }
  void beep() { bios_beep(); }
};
DosScreen g_screen;

bool ega_or_better(uint8_t adapter) { return adapter == 0x04 || adapter == 0x08 || adapter == 0x10; }

}  // namespace

namespace rm86 {

void console_start() { g_startupMode = bda(BDA_VIDEO_MODE); }

void video(cc86_regs& r) {
  rm86_child_window_busy(true);
  rm86_int10(&r);
  rm86_child_window_busy(false);
}

uint16_t peek16(uint16_t segment, uint16_t offset) {
  uint16_t v;
  far_read(&v, segment, offset, 2);
  return v;
}

void poke16(uint16_t segment, uint16_t offset, uint16_t value) { far_write(segment, offset, &value, 2); }

}  // namespace rm86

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

void console_set_text_color(int color) { g.textColor = color & 31; }
int console_get_text_color() { return g.textColor; }
void console_set_background(int color) { g.background = color & 7; }
int console_get_background() { return g.background; }

void console_put(const char* text) { text_console_put(g, g_screen, text, int(strlen(text))); }
void console_put_char(char c) { text_console_put(g, g_screen, &c, 1); }

void console_set_wrap(bool on) { g.wrap = on; }

void console_clear_window() { text_console_clear_window(g, g_screen); }
void console_scroll(int lines) { text_console_scroll(g, g_screen, lines); }

uint16_t console_get_cursor_shape() { return rm86::peek16(BDA_SEGMENT, BDA_CURSOR_SHAPE); }

void console_set_cursor_shape(uint16_t shape) {
  cc86_regs r = {};
  r.ax = 0x0100;
  r.cx = shape;
  rm86::video(r);
}

void console_video_config(uint8_t* adapter, uint8_t* monitor) {
  cc86_regs r = {};
  r.ax = 0x1A00;
  rm86::video(r);
  if (uint8_t(r.ax) == 0x1A) {
    switch (uint8_t(r.bx)) {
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
  r = cc86_regs{};
  r.ax = 0x1200;
  r.bx = 0x10;
  rm86::video(r);
  if (uint8_t(r.bx) != 0x10) {
    *adapter = 0x04;
    *monitor = uint8_t(r.bx >> 8) ? 1 : 0;
    return;
  }
  // Equipment word: 11b in bits 4-5 is a monochrome adapter; a Hercules
  // card toggles the vertical retrace bit of its status port.
  if ((bda(BDA_EQUIPMENT) & 0x30) == 0x30) {
    uint8_t first = port_in(0x3BA) & 0x80;
    bool toggles = false;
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
    cc86_regs r = {};
    r.ax = 0x1003;
    r.bx = blink ? 1 : 0;
    rm86::video(r);
    return;
  }
  uint8_t control = bda(BDA_MODE_CONTROL);
  control = uint8_t(blink ? (control | 0x20) : (control & ~0x20));
  far_poke(BDA_SEGMENT, BDA_MODE_CONTROL, control);
  port_out(uint16_t(rm86::peek16(BDA_SEGMENT, BDA_CRTC_BASE) + 4), control);
}

int console_set_mode(int mode) {
  cc86_regs r = {};
  r.ax = unsigned(mode & 0xFF);
  rm86::video(r);
  if ((bda(BDA_VIDEO_MODE) & 0x7F) != (mode & 0x7F)) return -1;
  text_console_reset_window(g, -1, -1);
  return 0;
}

void console_restore_mode() {
  if (g_startupMode >= 0) console_set_mode(g_startupMode);
}

void console_set_cga_palette(int palette) {
  cc86_regs r = {};
  r.ax = 0x0B00;
  r.bx = 0x0100 | unsigned(palette & 1);
  rm86::video(r);
  // The intensity of the palette: bit 4 with the background colour.
  r = cc86_regs{};
  r.ax = 0x0B00;
  r.bx = unsigned((bda(BDA_CGA_PALETTE) & 0x0F) | ((palette & 2) ? 0x10 : 0));
  rm86::video(r);
}

void console_set_palette(const uint8_t rgb[48]) {
  for (int i = 0; i < 16; ++i) {
    cc86_regs r = {};
    r.ax = 0x1007;
    r.bx = unsigned(i);
    rm86::video(r);
    uint8_t dac = uint8_t(r.bx >> 8);
    r = cc86_regs{};
    r.ax = 0x1010;
    r.bx = dac;
    r.dx = unsigned(rgb[i * 3] << 8);
    r.cx = unsigned(rgb[i * 3 + 1] << 8 | rgb[i * 3 + 2]);
    rm86::video(r);
  }
}

uint16_t console_read_cell(int row, int col) { return cell(row - 1, col - 1); }
void console_write_cell(int row, int col, uint16_t value) { set_cell(row - 1, col - 1, value); }
