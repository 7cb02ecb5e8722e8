// The graphics screen as pictures: at its real resolution (for the PNG
// snapshots) and as half-block characters in the terminal.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/pc/machine.h"
#include "platform/pc/video/graphics/graphics.h"
#include "platform/pc/video/video_state.h"

namespace pc {
namespace {

// Decodes the emulated screen into 8-bit RGB and turns that picture into terminal escape
// sequences. graphics_frame builds a colour table for the mode and looks up each pixel in it; the
// terminal functions both start from its result. graphics_terminal_frame records the frame and
// terminal size in the graphics state, and graphics_frame_changed compares a fresh decode with
// that record without updating it, so a difference keeps being reported until the next draw.
constexpr uint32_t kLinearMemory = 0xA0000;
constexpr uint32_t kCgaMemory = 0xB8000;

// The 16 colours of the CGA (6-bit), which modes 04h and 06h show.
const uint8_t kCgaColours[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0x2A}, {0x00, 0x2A, 0x00}, {0x00, 0x2A, 0x2A},
    {0x2A, 0x00, 0x00}, {0x2A, 0x00, 0x2A}, {0x2A, 0x15, 0x00}, {0x2A, 0x2A, 0x2A},
    {0x15, 0x15, 0x15}, {0x15, 0x15, 0x3F}, {0x15, 0x3F, 0x15}, {0x15, 0x3F, 0x3F},
    {0x3F, 0x15, 0x15}, {0x3F, 0x15, 0x3F}, {0x3F, 0x3F, 0x15}, {0x3F, 0x3F, 0x3F},
};
// Colours 1-3 of mode 04h for each palette: green/red/brown,
// cyan/magenta/light grey, and their bright forms.
const uint8_t kCgaPalettes[4][3] = {{2, 4, 6}, {3, 5, 7}, {10, 12, 14}, {11, 13, 15}};

// Scales so that 3Fh becomes 255; 15h and 2Ah become 85 and 170, the very values in kAnsi, so
// standard colours match exactly.
uint8_t eight_bit(uint8_t six) { return uint8_t((six & 0x3F) * 255 / 63); }

void to_rgb(const uint8_t six[3], uint8_t* out) {
  for (int k = 0; k < 3; ++k) out[k] = eight_bit(six[k]);
}

// The 16 ANSI colours as a terminal shows them, for the nearest match.
const uint8_t kAnsi[16][3] = {
    {0, 0, 0},     {170, 0, 0},     {0, 170, 0},    {170, 85, 0},    {0, 0, 170},   {170, 0, 170},
    {0, 170, 170}, {170, 170, 170}, {85, 85, 85},   {255, 85, 85},   {85, 255, 85}, {255, 255, 85},
    {85, 85, 255}, {255, 85, 255},  {85, 255, 255}, {255, 255, 255},
};

// The squared distance is enough, as results are just compared with each other.
long distance(const uint8_t* a, int r, int g, int b) {
  return long(a[0] - r) * (a[0] - r) + long(a[1] - g) * (a[1] - g) + long(a[2] - b) * (a[2] - b);
}

int nearest_ansi(const uint8_t* c) {
  int best = 0;
  for (int i = 1; i < 16; ++i)
    if (distance(c, kAnsi[i][0], kAnsi[i][1], kAnsi[i][2]) <
        distance(c, kAnsi[best][0], kAnsi[best][1], kAnsi[best][2]))
      best = i;
  return best;
}

int nearest_256(const uint8_t* c) {
  static const int levels[6] = {0, 95, 135, 175, 215, 255};
  int idx[3];
  for (int k = 0; k < 3; ++k) {
    int best = 0;
    for (int i = 1; i < 6; ++i)
      if (std::abs(levels[i] - c[k]) < std::abs(levels[best] - c[k])) best = i;
    idx[k] = best;
  }
  // The colour cube starts at index 16, with red weighing 36, green 6 and blue 1.
  int cube = 16 + 36 * idx[0] + 6 * idx[1] + idx[2];
  // The grey ramp holds 8, 18 and so on to 238 at indexes 232 to 255. Average 128 gives step 12,
  // which is 128 exactly, while the cube offers 135, so 244 is returned.
  int grey = std::clamp((c[0] + c[1] + c[2]) / 3 - 8, 0, 230) / 10;
  int g = 8 + 10 * grey;
  if (distance(c, g, g, g) < distance(c, levels[idx[0]], levels[idx[1]], levels[idx[2]])) return 232 + grey;
  return cube;
}

void append_colour(std::string& out, bool background, const uint8_t* c, TerminalColours kind) {
  char buf[32];
  if (kind == TerminalColours::True) {
    std::snprintf(buf, sizeof buf, "\x1b[%d;2;%d;%d;%dm", background ? 48 : 38, c[0], c[1], c[2]);
  } else if (kind == TerminalColours::Indexed256) {
    std::snprintf(buf, sizeof buf, "\x1b[%d;5;%dm", background ? 48 : 38, nearest_256(c));
  } else {
    int n = nearest_ansi(c);
    // Bright colours have their own code range: foreground 12 becomes 90 + 4 = 94.
    int base = background ? (n < 8 ? 40 : 100) : (n < 8 ? 30 : 90);
    std::snprintf(buf, sizeof buf, "\x1b[%dm", base + (n & 7));
  }
  out += buf;
}

}  // namespace

bool graphics_frame(Machine& m, std::vector<uint8_t>& rgb, int* width, int* height) {
  const VideoState& v = *m.video;
  const GraphicsMode* gm = graphics_mode(v.mode);
  // In a text mode the buffer and both sizes are left untouched.
  if (!gm) return false;
  const GraphicsState& g = *v.graphics;
  const int w = gm->width, h = gm->height;
  *width = w;
  *height = h;
  rgb.resize(size_t(w) * h * 3);
  uint8_t colours[256][3] = {};
  switch (gm->layout) {
    case GraphicsLayout::Cga2:
      to_rgb(kCgaColours[g.cgaBackground & 15], colours[0]);
      for (int i = 0; i < 3; ++i) to_rgb(kCgaColours[kCgaPalettes[v.cgaPalette & 3][i]], colours[i + 1]);
      break;
    case GraphicsLayout::Cga1:
      to_rgb(kCgaColours[g.cgaBackground & 15], colours[0]);
      to_rgb(kCgaColours[15], colours[1]);
      break;
    case GraphicsLayout::Planar:
      // Planar pixels use the 16 attribute colours already resolved through the palette registers,
      // while mode 13h below reads the DAC directly.
      for (int i = 0; i < 16; ++i) to_rgb(v.palette[i], colours[i]);
      break;
    case GraphicsLayout::Linear:
      for (int i = 0; i < 256; ++i) to_rgb(g.dac[i], colours[i]);
      break;
  }
  uint8_t* px = rgb.data();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x, px += 3) {
      int value = 0;
      switch (gm->layout) {
        case GraphicsLayout::Cga2: {
          // Odd lines lie in the second bank, 2000h further on. For x = 5, y = 3 the byte is at
          // 2000h + 80 + 1, and shifting by 4 brings its second pixel down.
          uint8_t b = m.memory[kCgaMemory + (y & 1) * 0x2000 + (y >> 1) * 80 + (x >> 2)];
          value = (b >> (6 - 2 * (x & 3))) & 3;
          break;
        }
        case GraphicsLayout::Cga1: {
          uint8_t b = m.memory[kCgaMemory + (y & 1) * 0x2000 + (y >> 1) * 80 + (x >> 3)];
          value = (b >> (7 - (x & 7))) & 1;
          break;
        }
        case GraphicsLayout::Planar: {
          size_t at = size_t(y) * gm->bytesPerLine + (x >> 3);
          int bit = 7 - (x & 7);
          // Gathers one bit from each plane, plane 0 lowest, at the same byte offset; bit 7 is the
          // leftmost pixel.
          for (int p = 0; p < 4; ++p) value |= ((g.planes[p][at] >> bit) & 1) << p;
          // Drops planes the mode does not display: in 0Fh a value of 3 becomes 3 & 5 = 1.
          value &= gm->planesShown;
          break;
        }
        case GraphicsLayout::Linear: value = m.memory[kLinearMemory + size_t(y) * 320 + x]; break;
      }
      std::memcpy(px, colours[value], 3);
    }
  }
  return true;
}

bool graphics_frame_changed(Machine& m, int rows, int cols) {
  GraphicsState& g = *m.video->graphics;
  std::vector<uint8_t> frame;
  int w = 0, h = 0;
  if (!graphics_frame(m, frame, &w, &h)) return false;
  // Comparing decoded colours rather than video memory also catches palette changes.
  return rows != g.shownRows || cols != g.shownCols || frame != g.shownFrame;
}

std::string graphics_terminal_frame(Machine& m, int rows, int cols, TerminalColours colours, bool utf8) {
  GraphicsState& g = *m.video->graphics;
  int w = 0, h = 0;
  // Decodes straight into shownFrame, which makes this frame the reference for
  // graphics_frame_changed.
  if (!graphics_frame(m, g.shownFrame, &w, &h)) return "";
  g.shownRows = rows;
  g.shownCols = cols;
  if (rows < 1 || cols < 1) return "";
  // A cell is about twice as tall as wide, so its two halves are square
  // pixels; every mode fills a 4:3 screen.
  int outW = cols, outH = cols * 3 / 4;
  // Height limits wide terminals: 80 x 25 cells first give 60 pixel rows, more than the 50
  // available, so the picture becomes 66 x 50 with a left margin of 7.
  if (outH > rows * 2) {
    outH = rows * 2;
    outW = std::min(cols, outH * 4 / 3);
  }
  // The height must be even, since each cell takes two pixel rows.
  outH = std::max(2, outH - outH % 2);
  outW = std::max(1, outW);
  int top = std::max(0, (rows - outH / 2) / 2), left = std::max(0, (cols - outW) / 2);

  // Each terminal pixel is the average of the screen pixels it covers.
  auto sample = [&](int ox, int oy, uint8_t* c) {
    // The max keeps at least one source pixel when the terminal is finer than the screen, so n
    // below cannot be zero. Shrinking 320 to 66 columns, ox = 1 covers pixels 4 to 8.
    int x0 = ox * w / outW, x1 = std::max(x0 + 1, (ox + 1) * w / outW);
    int y0 = oy * h / outH, y1 = std::max(y0 + 1, (oy + 1) * h / outH);
    long sum[3] = {0, 0, 0};
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        for (int k = 0; k < 3; ++k) sum[k] += g.shownFrame[(size_t(y) * w + x) * 3 + k];
    long n = long(x1 - x0) * (y1 - y0);
    for (int k = 0; k < 3; ++k) c[k] = uint8_t(sum[k] / n);
  };

  std::string out;
  out.reserve(size_t(outW) * (outH / 2) * 40);
  char move[32];
  for (int r = 0; r < outH / 2; ++r) {
    // Cursor positions in the escape sequence count from 1.
    std::snprintf(move, sizeof move, "\x1b[%d;%dH", top + r + 1, left + 1);
    out += move;
    uint8_t lastFg[3] = {}, lastBg[3] = {};
    bool started = false;
    for (int c = 0; c < outW; ++c) {
      uint8_t upper[3], lower[3];
      sample(c, 2 * r, upper);
      sample(c, 2 * r + 1, lower);
      if (!utf8) {
        // No half blocks: one colour a cell.
        for (int k = 0; k < 3; ++k) upper[k] = lower[k] = uint8_t((upper[k] + lower[k]) / 2);
      }
      // Colours are sent on change alone to keep the output short. started forces both at the
      // beginning of a row, where the zeroed last colours would otherwise pass for black already
      // sent.
      if (!started || std::memcmp(lastFg, upper, 3) != 0) append_colour(out, false, upper, colours);
      if (!started || std::memcmp(lastBg, lower, 3) != 0) append_colour(out, true, lower, colours);
      std::memcpy(lastFg, upper, 3);
      std::memcpy(lastBg, lower, 3);
      started = true;
      // The half block paints the upper pixel in the foreground and leaves the lower one to the
      // background; a space shows the background alone.
      out += utf8 ? "\xe2\x96\x80" : " ";
    }
  }
  // Resets the colours so that later terminal output does not inherit them.
  out += "\x1b[0m";
  return out;
}

}  // namespace pc
