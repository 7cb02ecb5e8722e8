// Start-up and shut-down of the video part of the PC, the standard video
// BIOS (INT 10h) and the cls of the command interpreter.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/bios.h"
#include "platform/pc/machine.h"
#include "platform/pc/video/display.h"
#include "platform/pc/video/font.h"
#include "platform/pc/video/graphics/graphics.h"
#include "platform/pc/video/video_state.h"

namespace pc {

// The constructor and destructor are defined here because the header only declares Display,
// ConsoleFont and GraphicsState, and unique_ptr needs the complete types to delete them.
VideoState::VideoState() = default;
VideoState::~VideoState() {
  if (screens) std::fclose(screens);
}

namespace {

// Writes count copies of ch from the cursor on, without moving it. A null attr keeps the attribute
// of each cell.
void write_chars(Machine& m, uint8_t ch, const uint8_t* attr, uint16_t count) {
  int row, col;
  hardware_cursor(m, &row, &col);
  if (row >= kScreenRows || col >= kScreenCols) return;
  int at = row * kScreenCols + col;
  // The run continues on the following lines but stops at the end of the page: from row 24, column
  // 70 at most 2000 - 1990 = 10 cells are written.
  int n = std::min<int>(count, kScreenRows * kScreenCols - at);
  for (int i = 0; i < n; ++i) {
    int r = (at + i) / kScreenCols, c = (at + i) % kScreenCols;
    uint8_t a = attr ? *attr : uint8_t(text_cell(m, r, c) >> 8);
    set_text_cell(m, r, c, uint16_t(ch | (a << 8)));
  }
}

void teletype(Machine& m, uint8_t ch) {
  int row, col;
  hardware_cursor(m, &row, &col);
  row = std::min(row, kScreenRows - 1);
  switch (ch) {
    case 7: bios_beep(); return;
    case 8:
      if (col > 0) --col;
      col = std::min(col, kScreenCols - 1);
      break;
    case 10: ++row; break;
    case 13: col = 0; break;
    default:
      if (col >= kScreenCols) {
        col = 0;
        ++row;
      }
      if (row >= kScreenRows) {
        scroll_rect(m, 0, 0, kScreenRows - 1, kScreenCols - 1, 1, uint8_t(text_cell(m, kScreenRows - 1, 0) >> 8));
        row = kScreenRows - 1;
      }
      set_text_cell(m, row, col, uint16_t((text_cell(m, row, col) & 0xFF00) | ch));
      if (++col >= kScreenCols) {
        col = 0;
        ++row;
      }
  }
  if (row >= kScreenRows) {
    // The new bottom row takes the attribute under the cursor, as the BIOS does.
    int c = std::min(col, kScreenCols - 1);
    scroll_rect(m, 0, 0, kScreenRows - 1, kScreenCols - 1, 1, uint8_t(text_cell(m, kScreenRows - 1, c) >> 8));
    row = kScreenRows - 1;
  }
  set_hardware_cursor(m, row, col);
}

// Read display combination exists in the VGA and MCGA BIOS only; older
// adapters leave AL alone, which is how a program tells there is no VGA BIOS.
bool display_combination(const Machine& m, uint8_t* code) {
  const std::string& a = m.desc.adapter;
  bool mono = mono_monitor(m);
  if (a == "vga") *code = mono ? 0x07 : 0x08;
  else if (a == "mcga") *code = mono ? 0x0B : 0x0C;
  else return false;
  return true;
}

void video_bios(Regs& r) {
  Machine& m = current();
  if (vga_bios(m, r) || graphics_bios(m, r)) return;
  switch (r.ah()) {
    case 0x00: set_video_mode(m, r.al()); break;
    case 0x01: set_cursor_shape(m, r.cx); break;
    case 0x02:
      if (r.bh() == 0) {
        set_hardware_cursor(m, uint8_t(r.dx >> 8), uint8_t(r.dx));
      } else if (r.bh() < 8) {
        m.memory[kBdaCursor + r.bh() * 2] = uint8_t(r.dx);
        m.memory[kBdaCursor + 1 + r.bh() * 2] = uint8_t(r.dx >> 8);
      }
      break;
    case 0x03: {
      uint8_t page = r.bh() & 7;
      r.dx = uint16_t(m.memory[kBdaCursor + page * 2] | (m.memory[kBdaCursor + 1 + page * 2] << 8));
      r.cx = m.video->cursorShape;
      break;
    }
    case 0x06:
    case 0x07: {
      int lines = r.al();
      if (r.ah() == 0x07) lines = -lines;
      scroll_rect(m, uint8_t(r.cx >> 8), uint8_t(r.cx), uint8_t(r.dx >> 8), uint8_t(r.dx), lines, r.bh());
      break;
    }
    case 0x08: {
      int row, col;
      hardware_cursor(m, &row, &col);
      r.ax = text_cell(m, row, col);
      break;
    }
    case 0x09: {
      uint8_t attr = r.bl();
      write_chars(m, r.al(), &attr, r.cx);
      break;
    }
    case 0x0A: write_chars(m, r.al(), nullptr, r.cx); break;
    case 0x0E: teletype(m, r.al()); break;
    case 0x0F:
      r.set_al(uint8_t(m.video->mode));
      r.set_ah(m.memory[kBdaColumns]);  // columns of the mode
      r.bx = uint16_t(r.bx & 0x00FF);   // BH = page 0
      break;
    case 0x10:
      if (r.al() == 0x03) set_blink(m, r.bl() != 0);
      break;
    case 0x12:
      if (r.bl() == 0x10 && (m.desc.adapter == "ega" || m.desc.adapter == "vga")) {
        r.bx = uint16_t(((mono_monitor(m) ? 1 : 0) << 8) | 0x03);  // 256 KB
        r.cx = 0x0009;
      }
      break;
    case 0x1A:
      if (uint8_t code; r.al() == 0x00 && display_combination(m, &code)) {
        r.set_al(0x1A);
        r.bx = code;  // BH 0: no second display
      }
      break;
    default: break;
  }
}

}  // namespace

void init_video(Machine& m) {
  m.video = std::make_unique<VideoState>();
  VideoState& v = *m.video;
  // A monochrome monitor on an EGA or VGA starts in mode 07h, as the BIOS
  // finds it from the switches.
  const std::string& a = m.desc.adapter;
  bool mono = mono_monitor(m) && (a == "mda" || a == "hercules" || a == "ega" || a == "vga");
  v.startupMode = mono ? 0x07 : 0x03;
  init_graphics(m);
  apply_video_mode(m, v.startupMode);
  m.vectors[0x10] = video_bios;
  if (!m.desc.screensFile.empty()) {
    v.screens = std::fopen(m.desc.screensFile.c_str(), "w");
    if (!v.screens)
      output_failed(m, "cannot write the snapshots to " + m.desc.screensFile + ": " + std::strerror(errno));
  }
  if (m.desc.useTerminal && isatty(STDOUT_FILENO)) display_open(m, m.desc.keysFile.empty() && isatty(STDIN_FILENO));
}

void shutdown_video(Machine& m) {
  // video is null when init_video has not run.
  if (!m.video) return;
  display_close(m);
}

void video_cls(Machine& m) {
  scroll_rect(m, 0, 0, kScreenRows - 1, kScreenCols - 1, 0, 0x07);
  set_hardware_cursor(m, 0, 0);
  m.video->console.syncedRow = m.video->console.syncedCol = -1;  // the console takes the cursor from here
}

// True means the text was kept in heldStdout and the caller must not print it. Without a machine,
// video state or active display it returns false and keeps nothing.
bool video_hold_stdout(const char* text) {
  Machine* m = current_or_null();
  if (!m || !m->video || !display_active(*m)) return false;
  m->video->heldStdout += text;
  return true;
}

}  // namespace pc
