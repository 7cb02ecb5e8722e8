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

// Gives the program a text console on the emulated PC by reading and writing the machine's own
// memory bytes. The console_ functions at the end take the current machine, and the drawing ones
// hand its TextConsole and a PcScreen to shared text_console_ routines; PcScreen's methods lead
// back to the cell and cursor functions here. Cursor shape, blinking and mode are held both in
// VideoState and in the BIOS data area, so they have to change through the setters that update
// both. A mode change is checked first, then resets all of this state together. Words are stored
// low byte first, as the PC's processor expects.
void put16(Machine& m, uint32_t at, uint16_t v) {
  m.memory[at] = uint8_t(v);
  m.memory[at + 1] = uint8_t(v >> 8);
}

// Red, green and blue in the VGA DAC's 6-bit range, 00h to 3Fh. Entry 6 halves green (2Ah, 15h,
// 00h) to give brown instead of dark yellow.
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

// The console's services on this machine's video memory and BIOS data area.
struct PcScreen {
  // Held by reference, so a PcScreen must not outlive its machine.
  Machine& m;
  uint16_t cell(int row, int col) { return text_cell(m, row, col); }
  void set_cell(int row, int col, uint16_t v) { set_text_cell(m, row, col, v); }
  void cursor(int* row, int* col) { hardware_cursor(m, row, col); }
  void set_cursor(int row, int col) { set_hardware_cursor(m, row, col); }
  void beep() { bios_beep(); }
};

}  // namespace

// Row and column count from 0, and a cell outside the screen reads as 0. The character is in the
// low byte and the attribute in the high one: with 80 columns, row 1, column 2 lies at byte offset
// (80 + 2) * 2 = 164.
uint16_t text_cell(Machine& m, int row, int col) {
  if (row < 0 || row >= kScreenRows || col < 0 || col >= kScreenCols) return 0;
  size_t a = kTextMemory + size_t(row * kScreenCols + col) * 2;
  return uint16_t(m.memory[a] | (m.memory[a + 1] << 8));
}

// Writes outside the screen are dropped, which keeps a bad position from touching other machine
// memory.
void set_text_cell(Machine& m, int row, int col, uint16_t cell) {
  if (row < 0 || row >= kScreenRows || col < 0 || col >= kScreenCols) return;
  put16(m, kTextMemory + uint32_t(row * kScreenCols + col) * 2, cell);
}

void hardware_cursor(Machine& m, int* row, int* col) {
  *col = m.memory[kBdaCursor];
  *row = m.memory[kBdaCursor + 1];
}

// The column goes in the low byte and the row in the high one. Only the first page's slot is
// written.
void set_hardware_cursor(Machine& m, int row, int col) {
  m.memory[kBdaCursor] = uint8_t(col);
  m.memory[kBdaCursor + 1] = uint8_t(row);
}

void set_cursor_shape(Machine& m, uint16_t shape) {
  vs(m).cursorShape = shape;
  put16(m, kBdaCursorShape, shape);
}

// Only bit 5 of the mode control byte changes: 29h becomes 09h when blinking goes off.
void set_blink(Machine& m, bool blink) {
  vs(m).blink = blink;
  uint8_t& ctl = m.memory[kBdaModeControl];
  ctl = uint8_t(blink ? (ctl | 0x20) : (ctl & ~0x20));
}

// The length comes from the destination, so v.palette must not be larger than the 48-byte table.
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

void scroll_rect(Machine& m, int top, int left, int bottom, int right, int lines, uint8_t attr) {
  PcScreen screen{m};
  text_scroll_rect(screen, top, left, bottom, right, lines, attr);
}

// Does not check that the adapter has the mode; set_video_mode does that before calling.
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
  // Bit 7 of the request keeps the screen contents: 03h fills it with spaces in attribute 07h, 83h
  // sets the same mode without clearing.
  if (!(requested & 0x80))
    for (int r = 0; r < kScreenRows; ++r)
      for (int c = 0; c < kScreenCols; ++c) set_text_cell(m, r, c, 0x0720);
  // Bit 5 is already set in the 29h stored above; this call brings VideoState's copy into line.
  set_blink(m, true);
  set_cursor_shape(m, mono ? 0x0B0C : 0x0607);
  // One two-byte cursor position for each of eight pages.
  for (int p = 0; p < 8; ++p) put16(m, kBdaCursor + uint32_t(p) * 2, 0);
  reset_palette(v);
  v.cgaPalette = 0;
  text_console_reset_window(v.console, 0, 0);
  graphics_mode_set(m, mode, requested & 0x80);
}

// Returns -1 with nothing changed when the adapter has the mode neither as text nor as graphics.
int set_video_mode(Machine& m, int requested) {
  int mode = requested & 0x7F;
  if (!text_mode_available(m, mode) && !graphics_mode_available(m, mode)) return -1;
  apply_video_mode(m, requested);
  m.trace_line("mode %02X", requested & 0x7F);
  return 0;
}

}  // namespace pc

using pc::Machine;

namespace {

struct Console {
  pc::PcScreen screen;
  TextConsole& c;
};
// Built afresh on each call, so it follows whichever machine is current.
Console console() {
  Machine& m = pc::current();
  return {pc::PcScreen{m}, m.video->console};
}

}  // namespace

void console_set_window(int top, int left, int bottom, int right) {
  Console k = console();
  text_console_set_window(k.c, k.screen, top, left, bottom, right);
}

void console_get_window(int* top, int* left, int* bottom, int* right) {
  const TextConsole& c = pc::current().video->console;
  *top = c.winTop;
  *left = c.winLeft;
  *bottom = c.winBottom;
  *right = c.winRight;
}

void console_set_position(int row, int col) {
  Console k = console();
  text_console_set_position(k.c, k.screen, row, col);
}

void console_get_position(int* row, int* col) {
  Console k = console();
  text_console_get_position(k.c, k.screen, row, col);
}

// Keeps five bits, so 33 becomes 1; the background below keeps three, so 9 becomes 1.
void console_set_text_color(int color) { pc::current().video->console.textColor = color & 31; }
int console_get_text_color() { return pc::current().video->console.textColor; }
void console_set_background(int color) { pc::current().video->console.background = color & 7; }
int console_get_background() { return pc::current().video->console.background; }

void console_put(const char* text) {
  Console k = console();
  text_console_put(k.c, k.screen, text, int(std::strlen(text)));
}

// The explicit length of 1 passes even a zero character on, where console_put would stop at it.
void console_put_char(char c) {
  Console k = console();
  text_console_put(k.c, k.screen, &c, 1);
}

void console_set_wrap(bool on) { pc::current().video->console.wrap = on; }

void console_clear_window() {
  Console k = console();
  text_console_clear_window(k.c, k.screen);
}

void console_scroll(int lines) {
  Console k = console();
  text_console_scroll(k.c, k.screen, lines);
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

// Goes through the full mode set, so window, palette, cursor and blinking are reset too.
void console_restore_mode() {
  Machine& m = pc::current();
  pc::set_video_mode(m, m.video->startupMode);
}

// VideoState keeps both bits, while the BIOS byte takes only bit 0, as its bit 5: from 30h,
// palette 2 gives 10h and palette 3 gives 30h.
void console_set_cga_palette(int palette) {
  Machine& m = pc::current();
  m.video->cgaPalette = palette & 3;
  m.memory[pc::kBdaCgaPalette] = uint8_t((m.memory[pc::kBdaCgaPalette] & ~0x20) | ((palette & 1) ? 0x20 : 0));
}

void console_set_palette(const uint8_t rgb[48]) { pc::graphics_remap_palette(pc::current(), rgb); }

// Callers count from 1, so (1, 1) is the top left cell; row or column 0 becomes -1 and reads as 0.
uint16_t console_read_cell(int row, int col) { return pc::text_cell(pc::current(), row - 1, col - 1); }
void console_write_cell(int row, int col, uint16_t cell) { pc::set_text_cell(pc::current(), row - 1, col - 1, cell); }
