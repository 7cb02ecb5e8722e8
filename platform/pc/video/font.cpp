/*
 * Builds the 8x16 glyphs for the 256 character codes of the text screen from PSF console fonts on
 * disk. Each file is read whole through zlib, its magic bytes pick one of two parsers, and the
 * result is a block of bitmaps plus a map from Unicode to glyph number. The builder then merges
 * the fonts in list order, looking codes up by their Unicode value, and draws by hand what no font
 * supplied. Errors travel as strings, where an empty one means success.
 */
#include "platform/pc/video/font.h"

#include <zlib.h>

#include <cstring>

#include "platform/pc/video/cp437.h"

namespace pc {
namespace {

// Counted on the decompressed bytes, so a small compressed file cannot expand without limit.
constexpr size_t kMaxFontFile = 4u << 20;  // far more than any console font

// Neither reader checks bounds: the caller must know that all 2 or 4 bytes from at lie inside d.
uint16_t le16(const std::vector<uint8_t>& d, size_t at) { return uint16_t(d[at] | (d[at + 1] << 8)); }
uint32_t le32(const std::vector<uint8_t>& d, size_t at) {
  return uint32_t(d[at]) | (uint32_t(d[at + 1]) << 8) | (uint32_t(d[at + 2]) << 16) | (uint32_t(d[at + 3]) << 24);
}

void add_mapping(PsfFont& f, uint32_t cp, int glyph) { f.glyphOf.emplace(cp, glyph); }

// A 4-byte header, the glyphs, then an optional table of 16-bit values. With 512 glyphs of height
// 16 the bitmaps take 8192 bytes and the table starts at 8196.
std::string parse_psf1(const std::vector<uint8_t>& d, PsfFont& f) {
  if (d.size() < 4) return "PSF1 header cut short";
  int mode = d[2];
  f.width = 8;
  f.height = d[3];
  f.count = (mode & 0x01) ? 512 : 256;
  f.bytesPerGlyph = f.height;
  if (f.height == 0) return "PSF1 glyph height 0";
  size_t glyphBytes = size_t(f.count) * size_t(f.bytesPerGlyph);
  if (d.size() - 4 < glyphBytes) return "PSF1 glyphs cut short";
  f.bitmaps.assign(d.begin() + 4, d.begin() + 4 + long(glyphBytes));
  if (mode & 0x06) {
    size_t p = 4 + glyphBytes;
    // A table that ends early is no error; the remaining glyphs just get no mapping.
    for (int g = 0; g < f.count && p + 1 < d.size(); ++g) {
      bool sequence = false;
      while (p + 1 < d.size()) {
        uint16_t u = le16(d, p);
        p += 2;
        if (u == 0xFFFF) break;
        // From here to 0xFFFF the values form combined sequences, which must not be mapped as
        // single characters.
        if (u == 0xFFFE) sequence = true;
        else if (!sequence) add_mapping(f, u, g);
      }
    }
  }
  return "";
}

std::string parse_psf2(const std::vector<uint8_t>& d, PsfFont& f) {
  if (d.size() < 32) return "PSF2 header cut short";
  uint32_t headerSize = le32(d, 8), flags = le32(d, 12), count = le32(d, 16), charSize = le32(d, 20);
  uint32_t height = le32(d, 24), width = le32(d, 28);
  // Also keeps the subtraction from d.size() below from wrapping around.
  if (headerSize < 32 || headerSize > d.size()) return "PSF2 header size out of range";
  if (width == 0 || width > 64 || height == 0 || height > 128) return "PSF2 glyph size out of range";
  // Rows are padded to whole bytes: a 12x24 glyph needs 24 * 2 = 48.
  if (charSize != height * ((width + 7) / 8)) return "PSF2 glyph size does not match its width and height";
  if (count == 0 || count > 65536) return "PSF2 glyph count out of range";
  uint64_t glyphBytes = uint64_t(count) * charSize;
  if (glyphBytes > d.size() - headerSize) return "PSF2 glyphs cut short";
  f.width = int(width);
  f.height = int(height);
  f.count = int(count);
  f.bytesPerGlyph = int(charSize);
  f.bitmaps.assign(d.begin() + headerSize, d.begin() + long(headerSize + glyphBytes));
  if (flags & 1) {
    size_t p = headerSize + size_t(glyphBytes);
    std::string entry;
    for (int g = 0; g < f.count && p < d.size(); ++g) {
      entry.clear();
      while (p < d.size() && d[p] != 0xFF) entry += char(d[p++]);
      ++p;  // the 0xFF ending the glyph's entry
      size_t i = 0;
      while (i < entry.size()) {
        if (uint8_t(entry[i]) == 0xFE) break;  // sequences follow: not single characters
        // Moves i forward even on malformed bytes, so the loop ends; those bytes are skipped.
        int32_t cp = decode_utf8(entry, &i);
        if (cp >= 0) add_mapping(f, uint32_t(cp), g);
      }
    }
  }
  return "";
}

bool read_file(const std::string& path, std::vector<uint8_t>& out, std::string& err) {
  gzFile gz = gzopen(path.c_str(), "rb");  // also reads files that are not compressed
  if (!gz) {
    err = "cannot open " + path;
    return false;
  }
  out.clear();
  uint8_t buf[16384];
  for (;;) {
    int n = gzread(gz, buf, sizeof buf);
    if (n < 0) {
      err = path + ": damaged compressed data";
      gzclose(gz);
      return false;
    }
    if (n == 0) break;
    if (out.size() + size_t(n) > kMaxFontFile) {
      err = path + ": too large for a console font";
      gzclose(gz);
      return false;
    }
    out.insert(out.end(), buf, buf + n);
  }
  gzclose(gz);
  return true;
}

// Block elements are simple enough to draw when no font has them.
bool draw_block_element(uint32_t cp, uint8_t rows[16]) {
  // Bit 7 is the leftmost pixel. An unknown character returns in the first pass, before any row is
  // written.
  for (int r = 0; r < 16; ++r) {
    uint8_t v;
    switch (cp) {
      // The three shades light 2, 4 and 6 of every 8 pixels, shifted between even and odd rows.
      case 0x2591: v = (r & 1) ? 0x88 : 0x22; break;
      case 0x2592: v = (r & 1) ? 0xAA : 0x55; break;
      case 0x2593: v = (r & 1) ? 0x77 : 0xDD; break;
      case 0x2588: v = 0xFF; break;
      case 0x2584: v = r >= 8 ? 0xFF : 0x00; break;
      case 0x2580: v = r < 8 ? 0xFF : 0x00; break;
      case 0x258C: v = 0xF0; break;
      case 0x2590: v = 0x0F; break;
      case 0x25A0: v = (r >= 4 && r <= 11) ? 0x7E : 0x00; break;
      case 0x0020:
      case 0x00A0: v = 0; break;
      default: return false;
    }
    rows[r] = v;
  }
  return true;
}

// A hollow box, 6 pixels wide, from row 3 to row 12.
void draw_missing(uint8_t rows[16]) {
  for (int r = 0; r < 16; ++r) rows[r] = (r == 3 || r == 12) ? 0x7E : (r > 3 && r < 12) ? 0x42 : 0x00;
}

}  // namespace

int PsfFont::glyph_for(uint32_t cp) const {
  if (glyphOf.empty()) {
    // A font without a table is in code page 437 order.
    int c = cp437_from_unicode(cp);
    // The font may hold fewer than 256 glyphs, so the code is checked against count.
    return c >= 0 && c < count ? c : -1;
  }
  auto it = glyphOf.find(cp);
  return it == glyphOf.end() ? -1 : it->second;
}

std::string parse_psf(const std::vector<uint8_t>& d, PsfFont& f) {
  // Clears mappings left from an earlier font; after an error f may still be partly filled.
  f = PsfFont();
  if (d.size() >= 2 && d[0] == 0x36 && d[1] == 0x04) return parse_psf1(d, f);
  if (d.size() >= 4 && d[0] == 0x72 && d[1] == 0xB5 && d[2] == 0x4A && d[3] == 0x86) return parse_psf2(d, f);
  return "not a PSF font";
}

std::string read_psf(const std::string& path, PsfFont& f) {
  std::vector<uint8_t> data;
  std::string err;
  if (!read_file(path, data, err)) return err;
  err = parse_psf(data, f);
  return err.empty() ? "" : path + ": " + err;
}

// Earlier paths win: a later font only fills codes still empty. Unusable files are skipped, and
// the first error is returned only if no font was usable, in which case out is untouched.
std::string build_console_font(const std::vector<std::string>& paths, ConsoleFont& out) {
  bool have[256] = {};
  bool any = false;
  std::string firstError;
  for (const std::string& path : paths) {
    PsfFont f;
    std::string err = read_psf(path, f);
    // The copy below relies on this size, which makes each glyph exactly 16 bytes.
    if (err.empty() && (f.width != 8 || f.height != 16)) err = path + ": not an 8x16 font";
    if (!err.empty()) {
      if (firstError.empty()) firstError = err;
      continue;
    }
    any = true;
    for (int c = 0; c < 256; ++c) {
      if (have[c]) continue;
      int g = f.glyph_for(kCp437Unicode[c]);
      if (g < 0 && c == 0xFF) g = f.glyph_for(0x20);  // no-break space
      if (g < 0) continue;
      std::memcpy(out.glyph[c], &f.bitmaps[size_t(g) * 16], 16);
      have[c] = true;
    }
  }
  if (!any) return firstError.empty() ? "no font file given" : firstError;
  for (int c = 0; c < 256; ++c) {
    if (have[c]) continue;
    if (!draw_block_element(kCp437Unicode[c], out.glyph[c])) draw_missing(out.glyph[c]);
  }
  // Done last, so it overrides whatever a font or the fallback put there.
  std::memset(out.glyph[0], 0, 16);  // 00h is a blank cell
  return "";
}

// The order of names is a preference, since the first font having a character supplies its glyph.
// The detailed error is replaced by one general message.
std::string load_console_font(ConsoleFont& font) {
  static const char* dirs[] = {"/usr/share/consolefonts/", "/usr/share/kbd/consolefonts/"};
  static const char* names[] = {"Uni2-VGA16.psf.gz", "Lat15-VGA16.psf.gz", "default8x16.psf.gz", "Uni1-VGA16.psf.gz",
                                "Uni3-Terminus16.psf.gz"};
  std::vector<std::string> paths;
  for (const char* dir : dirs)
    for (const char* name : names) paths.push_back(std::string(dir) + name);
  std::string err = build_console_font(paths, font);
  if (!err.empty()) return "no 8x16 console font found in /usr/share/consolefonts (package console-setup-linux)";
  return "";
}

}  // namespace pc
