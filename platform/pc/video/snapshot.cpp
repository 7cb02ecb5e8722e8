// Snapshots of the text screen: the text form of --screens and the PNG
// pictures of --png; the final snapshot when the program ends.
#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/pc/machine.h"
#include "platform/pc/video/cp437.h"
#include "platform/pc/video/font.h"
#include "platform/pc/video/graphics/graphics.h"
#include "platform/pc/video/video_state.h"

namespace pc {

namespace {

// A graphics mode has no text cells: its snapshot text is blank.
uint16_t snapshot_cell(Machine& m, int row, int col) {
  // The blank has attribute 0, so the attribute part of the snapshot shows 00 for each cell.
  return graphics_active(m) ? uint16_t(' ') : text_cell(m, row, col);
}

// Returns "" on success, otherwise the path with libpng's message. rgb must hold width * height *
// 3 bytes, rows from top to bottom without padding.
std::string write_rgb_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
  png_image image;
  // libpng's simplified interface expects a cleared structure with its version set before use.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = uint32_t(width);
  image.height = uint32_t(height);
  image.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), width * 3, nullptr)) {
    std::string err = path + ": " + image.message;
    png_image_free(&image);
    return err;
  }
  return "";
}

}  // namespace

// The heading gives the cursor 1-based, although the cells are read 0-based. The characters come
// first as UTF-8 lines, then the attributes as two hex digits a cell.
std::string snapshot_text(Machine& m, int number, const std::string& reason) {
  const VideoState& v = *m.video;
  int row, col;
  hardware_cursor(m, &row, &col);
  char head[128];
  std::snprintf(head, sizeof head, "=== screen %d %s cursor=%d,%d shape=%04X mode=%02X\n", number, reason.c_str(),
                row + 1, col + 1, unsigned(v.cursorShape), unsigned(v.mode));
  std::string out = head;
  // Room for three UTF-8 bytes per character, the 15 bytes of the separator line, and 160 hex
  // digits plus a newline for each attribute row.
  out.reserve(out.size() + 25 * 81 * 3 + 15 + 25 * 161);
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenCols; ++c) append_cp437_utf8(out, uint8_t(snapshot_cell(m, r, c)));
    out += '\n';
  }
  out += "--- attributes\n";
  static const char hex[] = "0123456789ABCDEF";
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenCols; ++c) {
      uint8_t a = uint8_t(snapshot_cell(m, r, c) >> 8);
      out += hex[a >> 4];
      out += hex[a & 15];
    }
    out += '\n';
  }
  return out;
}

// Draws the 80 x 25 cells as 8 x 16 glyphs. It reads the text page whatever the mode is, so
// take_snapshot calls it only outside the graphics modes.
std::string render_png(Machine& m, const ConsoleFont& font, const std::string& path) {
  const VideoState& v = *m.video;
  constexpr int W = kScreenCols * 8, H = kScreenRows * 16;
  std::vector<uint8_t> rgb(size_t(W) * H * 3);
  uint8_t colors[16][3];
  for (int i = 0; i < 16; ++i)
    for (int k = 0; k < 3; ++k) colors[i][k] = uint8_t((v.palette[i][k] & 0x3F) * 255 / 63);
  int curRow, curCol;
  hardware_cursor(m, &curRow, &curCol);
  int start = (v.cursorShape >> 8) & 0x1F, end = v.cursorShape & 0x1F;
  // Bit 13 of the shape hides the cursor, as does a start line below the end line or a position
  // off the screen.
  bool cursorShown = !(v.cursorShape & 0x2000) && start <= end && curRow < kScreenRows && curCol < kScreenCols;
  if (end < 8) {  // shapes in 8-line units (CGA) cover the same share of a 16-line cell
    start *= 2;
    end = end * 2 + 1;
  }
  for (int r = 0; r < kScreenRows; ++r)
    for (int c = 0; c < kScreenCols; ++c) {
      uint16_t cell = text_cell(m, r, c);
      uint8_t attr = uint8_t(cell >> 8);
      const uint8_t* fg = colors[attr & 15];
      // With blinking on, attribute bit 7 means blink and not a bright background: 9Fh has
      // background 1 then, and 9 otherwise.
      const uint8_t* bg = colors[(attr >> 4) & (v.blink ? 7 : 15)];
      const uint8_t* rows = font.glyph[cell & 0xFF];
      bool cursorHere = cursorShown && r == curRow && c == curCol;
      for (int y = 0; y < 16; ++y) {
        uint8_t bits = rows[y];
        // Cursor lines are solid foreground and cover the glyph there.
        if (cursorHere && y >= start && y <= end) bits = 0xFF;
        uint8_t* px = &rgb[(size_t(r * 16 + y) * W + size_t(c) * 8) * 3];
        for (int x = 0; x < 8; ++x, px += 3) std::memcpy(px, (bits & (0x80 >> x)) ? fg : bg, 3);
      }
    }
  return write_rgb_png(path, W, H, rgb);
}

std::string render_graphics_png(Machine& m, const std::string& path) {
  std::vector<uint8_t> rgb;
  int w = 0, h = 0;
  if (!graphics_frame(m, rgb, &w, &h)) return path + ": not a graphics mode";
  return write_rgb_png(path, w, h, rgb);
}

// Text and picture share one number, so screen 7 of the text file matches 0007.png.
void take_snapshot(Machine& m, const std::string& reason) {
  VideoState& v = *m.video;
  // After one failure pngFailed keeps the pictures off for the rest of the run.
  bool png = !m.desc.pngDir.empty() && !v.pngFailed;
  if (!v.screens && !png) return;
  int n = ++v.snapshotCount;
  if (v.screens) {
    std::string text = snapshot_text(m, n, reason);
    if (std::fwrite(text.data(), 1, text.size(), v.screens) != text.size() || std::fflush(v.screens) != 0)
      output_failed(m, "cannot write the snapshots to " + m.desc.screensFile + ": " + std::strerror(errno));
  }
  if (png) {
    std::string err;
    char name[32];
    std::snprintf(name, sizeof name, "/%04d.png", n);
    if (graphics_active(m)) {
      // The picture itself: no font needed.
      mkdir(m.desc.pngDir.c_str(), 0777);
      err = render_graphics_png(m, m.desc.pngDir + name);
    } else {
      // The font is loaded at the first text picture and kept. If loading fails, pngFailed is set
      // below, so the incomplete font is not used later.
      if (!v.font) {
        v.font = std::make_unique<ConsoleFont>();
        err = load_console_font(*v.font);
      }
      if (err.empty()) {
        mkdir(m.desc.pngDir.c_str(), 0777);
        err = render_png(m, *v.font, m.desc.pngDir + name);
      }
    }
    if (!err.empty()) {
      // Said once, at the end; the text snapshots go on.
      output_failed(m, "--png: " + err);
      v.pngFailed = true;
    }
  }
}

// The snapshot is taken while the final screen is still in video memory. The forced redraw needs
// the display open, so closing it comes last.
void program_ended(Machine& m, int status, bool reboot) {
  take_snapshot(m, reboot ? std::string("reboot") : "exit " + std::to_string(status));
  display_refresh(m, true);
  display_close(m);
}

}  // namespace pc
