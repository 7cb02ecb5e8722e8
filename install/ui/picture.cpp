// The picture screen: a PCX image in the graphics mode that fits it, shown
// until a key or the INTROSCREEN delay, then the start-up mode again.
#include "install/ui/picture.h"

#include <stdlib.h>
#include <string.h>

#include "install/base/source.h"
#include "install/base/state.h"
#include "install/base/substitute.h"
#include "install/base/text.h"
#include "install/ui/ui_internal.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/hw.h"
#include "platform/interrupts.h"

namespace {

enum : uint16_t { CGA_SEGMENT = 0xB800, GRAPHICS_SEGMENT = 0xA000 };
enum { SECONDS_PER_DAY = 86400, END_MAP_MARKER = 0x0C };
// One heap block holds the line buffer of every plane.
enum : uint32_t { MAX_LINE_BUFFER = 0xFFFF };

struct ModeGeometry {
  int16_t mode;
  int16_t width, height;
  uint16_t stride;  // bytes from one scan line to the next in its bank
};

const ModeGeometry kGeometry[] = {
    {0x04, 320, 200, 80}, {0x06, 640, 200, 80}, {0x0D, 320, 200, 40}, {0x0E, 640, 200, 80},  {0x0F, 640, 350, 80},
    {0x10, 640, 350, 80}, {0x11, 640, 480, 80}, {0x12, 640, 480, 80}, {0x13, 320, 200, 320},
};

const ModeGeometry* geometry_of(int mode) {
  for (const ModeGeometry& g : kGeometry)
    if (g.mode == mode) return &g;
  return nullptr;
}

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

void parse_header(const uint8_t* b, PcxHeader* h) {
  h->manufacturer = b[0];
  h->version = b[1];
  h->encoding = b[2];
  h->bitsPerPixel = b[3];
  h->xMin = le16(b + 4);
  h->yMin = le16(b + 6);
  h->xMax = le16(b + 8);
  h->yMax = le16(b + 10);
  memcpy(h->colorMap, b + 16, PCX_HEADER_MAP_SIZE);
  h->planes = b[65];
  h->bytesPerLine = le16(b + 66);
}

bool read_exactly(SourceReader* file, uint8_t* buffer, uint16_t count) {
  uint16_t done = 0;
  while (done < count) {
    int16_t n = source_read(file, buffer + done, uint16_t(count - done));
    if (n <= 0) return false;
    done = uint16_t(done + n);
  }
  return true;
}

bool read_header(const char* path, PcxHeader* h) {
  SourceReader* file = source_open(path);
  if (!file) return false;
  uint8_t bytes[PCX_HEADER_SIZE];
  bool ok = read_exactly(file, bytes, sizeof bytes);
  source_close(file);
  if (ok) parse_header(bytes, h);
  return ok;
}

// The layouts the mode table is made for: 1 bit x 1 plane, 2 bits x 1
// plane, 1 bit x 4 planes, 8 bits x 1 plane; 0 for any other.
int colour_count(const PcxHeader& h) {
  if (h.planes == 1 && h.bitsPerPixel == 1) return 2;
  if (h.planes == 1 && h.bitsPerPixel == 2) return 4;
  if (h.planes == 4 && h.bitsPerPixel == 1) return 16;
  if (h.planes == 1 && h.bitsPerPixel == 8) return 256;
  return 0;
}

int choose_mode(const PcxHeader& h) {
  long w = long(h.xMax) - h.xMin, hgt = long(h.yMax) - h.yMin;
  switch (colour_count(h)) {
    case 2:
      if (w <= 640 && hgt <= 200) return 0x06;
      if (w <= 640 && hgt <= 350) return 0x0F;
      return 0x11;
    case 4: return 0x04;
    case 16:
      if (w <= 320 && hgt <= 200) return 0x0D;
      if (w <= 640 && hgt <= 200) return 0x0E;
      if (w <= 640 && hgt <= 350) return 0x10;
      return 0x12;
    case 256: return 0x13;
    default: return -1;
  }
}

// Video bytes of one plane's scan line and the mask of its last byte for
// the width cut to the mode's width.
void line_geometry(const PcxHeader& h, const ModeGeometry& g, uint16_t* bytes, uint8_t* mask) {
  long width = long(h.xMax) - h.xMin + 1;
  if (width > g.width) width = g.width;
  int pixelsPerByte = g.mode == 0x13 ? 1 : g.mode == 0x04 ? 4 : 8;
  *bytes = uint16_t((width + pixelsPerByte - 1) / pixelsPerByte);
  int used = int(width % pixelsPerByte);  // pixels in the last byte; 0 = all
  int bitsPerPixel = 8 / pixelsPerByte;
  *mask = used == 0 ? 0xFF : uint8_t(0xFF << (8 - used * bitsPerPixel));
}

// A header the decoder can draw without leaving its buffers: a known
// layout, a window that is not upside down, and scan lines that hold the
// video bytes and fit one heap block.
int checked_mode(const PcxHeader& h) {
  if (h.manufacturer != 0x0A || h.encoding != 1) return -1;
  if (h.xMax < h.xMin || h.yMax < h.yMin) return -1;
  int mode = choose_mode(h);
  const ModeGeometry* g = geometry_of(mode);
  if (!g) return -1;
  uint16_t bytes;
  uint8_t mask;
  line_geometry(h, *g, &bytes, &mask);
  if (h.bytesPerLine < bytes) return -1;
  if (uint32_t(h.planes) * h.bytesPerLine > MAX_LINE_BUFFER) return -1;
  return mode;
}

bool same_header(const PcxHeader& a, const PcxHeader& b) {
  return a.manufacturer == b.manufacturer && a.version == b.version && a.encoding == b.encoding &&
         a.bitsPerPixel == b.bitsPerPixel && a.xMin == b.xMin && a.yMin == b.yMin && a.xMax == b.xMax &&
         a.yMax == b.yMax && a.planes == b.planes && a.bytesPerLine == b.bytesPerLine;
}

void copy_video_bytes(const PictureReader* r, uint16_t segment, uint16_t offset, const uint8_t* src) {
  uint16_t n = r->videoBytesPerLine;
  for (uint16_t i = 0; i + 1 < n; ++i) mem_write8(segment, uint16_t(offset + i), src[i]);
  if (n) mem_write8(segment, uint16_t(offset + n - 1), uint8_t(src[n - 1] & r->lastByteMask));
}

// Modes 04h and 06h: even scan lines in the first bank, odd ones 2000h on.
void write_cga_line(const PictureReader* r, const uint8_t* line, int y) {
  copy_video_bytes(r, CGA_SEGMENT, uint16_t(r->pageOffset + (y & 1) * 0x2000 + (y / 2) * 80), line);
}

// The EGA and VGA modes: each plane's part of the line through the map mask,
// in write mode 0.
void write_planar_line(const PictureReader* r, const uint8_t* line, int y) {
  const ModeGeometry* g = geometry_of(r->mode);
  uint16_t offset = uint16_t(r->pageOffset + uint32_t(y) * g->stride);
  port_out(0x3CE, 5);
  port_out(0x3CF, 0);
  for (int p = 0; p < r->header.planes; ++p) {
    port_out(0x3C4, 2);
    port_out(0x3C5, uint8_t(1 << p));
    copy_video_bytes(r, GRAPHICS_SEGMENT, offset, line + p * r->header.bytesPerLine);
  }
  port_out(0x3C4, 2);
  port_out(0x3C5, 0x0F);
}

// y * 320 passes 32767 from line 103 on: not in an int.
void write_linear_line(const PictureReader* r, const uint8_t* line, int y) {
  copy_video_bytes(r, GRAPHICS_SEGMENT, uint16_t(r->pageOffset + uint32_t(y) * 320), line);
}

// The end-of-file map of a version-5 256-colour picture, when it is there.
// False only when its marker is there and the map cannot be read.
bool read_end_map(PictureReader* r) {
  int32_t size = source_size(r->file);
  if (size < int32_t(PCX_HEADER_SIZE + 1 + PCX_END_MAP_SIZE)) return true;
  uint8_t marker = 0;
  int32_t at = size - int32_t(1 + PCX_END_MAP_SIZE);
  if (source_seek(r->file, at, 0) != at || !read_exactly(r->file, &marker, 1)) return false;
  if (marker != END_MAP_MARKER) return true;
  if (!read_exactly(r->file, r->map256, PCX_END_MAP_SIZE)) return false;
  r->hasMap256 = 1;
  r->colorMap = r->map256;
  return true;
}

int set_palette(const PictureReader* r) {
  const uint8_t* map = r->colorMap;
  switch (r->mode) {
    case 0x04:
    case 0x06: {
      Regs regs;
      regs.ax = 0x0B00;
      regs.bx = uint16_t(map[0] >> 4);  // BH 0: background
      video_bios(regs);
      if (r->mode == 0x04) {
        uint8_t b = map[3];
        console_set_cga_palette((b & 0x20) ? ((b & 0x40) ? 3 : 1) : ((b & 0x40) ? 2 : 0));
      }
      return 1;
    }
    case 0x13: {
      // Without the end map only the header's 16 colours are known; the
      // rest of the DAC keeps the mode's colours.
      uint8_t dac[PCX_END_MAP_SIZE];
      uint16_t count = r->hasMap256 ? 256 : 16;
      for (int i = 0; i < int(count) * 3; ++i) dac[i] = uint8_t(map[i] / 4);
      Regs regs;
      regs.ax = 0x1012;
      regs.bx = 0;
      regs.cx = count;
      regs.buffer = dac;
      video_bios(regs);
      return 1;
    }
    default: {
      uint8_t state[64] = {};
      Regs regs;
      regs.ax = 0x1B00;
      regs.bx = 0;
      regs.buffer = state;
      video_bios(regs);
      if (regs.al() == 0x1B) {
        uint8_t rgb[PCX_HEADER_MAP_SIZE];
        for (int i = 0; i < PCX_HEADER_MAP_SIZE; ++i) rgb[i] = uint8_t(map[i] / 4);
        console_set_palette(rgb);
        return 1;
      }
      // EGA: the two top bits of each component as rgbRGB, border 0.
      uint8_t table[17] = {};
      for (int i = 0; i < 16; ++i) {
        uint8_t red = map[i * 3], green = map[i * 3 + 1], blue = map[i * 3 + 2];
        table[i] = uint8_t(((red >> 6) & 1) << 5 | ((green >> 6) & 1) << 4 | ((blue >> 6) & 1) << 3 |
                           ((red >> 7) & 1) << 2 | ((green >> 7) & 1) << 1 | ((blue >> 7) & 1));
      }
      Regs set;
      set.ax = 0x1002;
      set.buffer = table;
      video_bios(set);
      return 1;
    }
  }
}

bool next_byte(PictureReader* r, uint8_t* b) {
  if (r->inputPosition >= r->inputLength) {
    int16_t n = source_read(r->file, r->input, PICTURE_INPUT_SIZE);
    if (n <= 0) return false;
    r->inputLength = uint16_t(n);
    r->inputPosition = 0;
  }
  *b = r->input[r->inputPosition++];
  return true;
}

// Steps 3 to 7 of loading, once the mode is set.
int draw_picture(PictureReader* r, const PcxHeader& first) {
  uint8_t bytes[PCX_HEADER_SIZE];
  if (!read_exactly(r->file, bytes, sizeof bytes)) return 0;
  parse_header(bytes, &r->header);
  // The file must still be the one the mode was chosen for.
  if (!same_header(r->header, first)) return 0;
  const PcxHeader& h = r->header;
  const ModeGeometry* g = geometry_of(r->mode);
  r->colorMap = h.colorMap;
  if (r->mode == 0x13 && h.version == 5 && !read_end_map(r)) return 0;
  r->writer = r->mode == 0x13                        ? write_linear_line
              : (r->mode == 0x04 || r->mode == 0x06) ? write_cga_line
                                                     : write_planar_line;
  line_geometry(h, *g, &r->videoBytesPerLine, &r->lastByteMask);

  uint16_t length = uint16_t(h.planes * h.bytesPerLine);
  uint8_t* line = static_cast<uint8_t*>(malloc(length));
  if (!line) return 0;
  int ok = source_seek(r->file, PCX_HEADER_SIZE, 0) == PCX_HEADER_SIZE;
  r->inputLength = r->inputPosition = 0;
  if (ok && h.version != 3) ok = set_palette(r);
  // Lines below the last screen row could not be seen: they are not read.
  long rows = long(h.yMax) - h.yMin + 1;
  if (rows > g->height) rows = g->height;
  for (long y = 0; ok && y < rows; ++y) {
    if (!decode_line(r, line, length)) ok = 0;
    else r->writer(r, line, int(y));
  }
  free(line);
  return ok;
}

}  // namespace

int decode_line(PictureReader* reader, uint8_t* buffer, uint16_t length) {
  uint16_t produced = 0;
  while (produced < length) {
    uint8_t b;
    if (!next_byte(reader, &b)) return 0;
    uint16_t count = 1;
    uint8_t value = b;
    if ((b & 0xC0) == 0xC0) {
      count = b & 0x3F;
      if (!next_byte(reader, &value)) return 0;
    }
    if (count > length - produced) count = uint16_t(length - produced);  // cut at the end
    memset(buffer + produced, value, count);
    produced = uint16_t(produced + count);
  }
  return 1;
}

int load_picture(const char* path) {
  PcxHeader first;
  if (!read_header(path, &first)) return 0;
  int mode = checked_mode(first);
  if (mode < 0) return 0;
  if (console_set_mode(mode) != 0) return 0;
  PictureReader* r = static_cast<PictureReader*>(calloc(1, sizeof(PictureReader)));
  if (!r) return 0;
  r->mode = int16_t(mode);
  r->pageOffset = 0;
  r->file = source_open(path);
  int ok = r->file ? draw_picture(r, first) : 0;
  source_close(r->file);
  free(r);
  return ok;
}

void show_intro_picture() {
  InstallState& s = g_state;
  substitute_path(s.introScreenFile.data());
  PathText path;
  path.assign(script_path(s.introScreenFile.c_str()));
  if (load_picture(path.c_str())) {
    if (s.introScreenDelay == 0) {
      // Only a key ends the wait.
      read_raw_key();
    } else {
      // Seconds of the day wrap at midnight; the wait does not.
      long start = bios_time_seconds();
      while (!bios_key_waiting()) {
        long elapsed = (bios_time_seconds() - start + SECONDS_PER_DAY) % SECONDS_PER_DAY;
        if (elapsed >= s.introScreenDelay) break;
        bios_wait_ticks(1);
      }
      // The key that ended the wait is not seen by the first dialog.
      if (bios_key_waiting()) read_raw_key();
    }
  }
  console_restore_mode();
}
