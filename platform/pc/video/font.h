// Console fonts in the PSF formats (gzip-compressed or plain) and the 8x16
// code page 437 font the PNG snapshots are drawn with.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace pc {

struct PsfFont {
  int width = 0, height = 0;
  int count = 0;                              // glyphs
  int bytesPerGlyph = 0;                      // rows of (width + 7) / 8 bytes
  std::vector<uint8_t> bitmaps;               // count x bytesPerGlyph
  std::unordered_map<uint32_t, int> glyphOf;  // Unicode -> glyph (empty: no table)
  // Glyph for a Unicode character, or -1.
  int glyph_for(uint32_t codePoint) const;
};

// Reads a PSF1 or PSF2 file; returns "" or what is wrong with it.
std::string read_psf(const std::string& path, PsfFont& font);
std::string parse_psf(const std::vector<uint8_t>& data, PsfFont& font);

// 16 rows of 8 pixels (bit 7 = leftmost) for each code page 437 byte.
struct ConsoleFont {
  uint8_t glyph[256][16] = {};
};

// Fills the font from the given 8x16 PSF files: each glyph from the first
// file that has it; block elements missing from all of them are drawn, any
// other missing glyph shows as a small box. "" or an error when no file could
// be used.
std::string build_console_font(const std::vector<std::string>& paths, ConsoleFont& font);
// The same from the console fonts installed on the host.
std::string load_console_font(ConsoleFont& font);

}  // namespace pc
