// Code page 437, the glyphs of the PC's text screen, as Unicode: one table
// for the terminal display, the text snapshots, the PNG font and the keys.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace pc {

// Unicode of each glyph; 00h shows as a blank.
extern const uint16_t kCp437Unicode[256];

void append_utf8(std::string& out, uint32_t codePoint);
// The glyph of byte c in UTF-8.
inline void append_cp437_utf8(std::string& out, uint8_t c) { append_utf8(out, kCp437Unicode[c]); }
// The byte whose glyph is this character (a few look-alikes accepted), or -1.
int cp437_from_unicode(uint32_t codePoint);
// Decodes one UTF-8 sequence at text[*i] (advancing *i past it); -1 for a
// malformed sequence (then *i moves by one byte).
int32_t decode_utf8(const std::string& text, size_t* i);

}  // namespace pc
