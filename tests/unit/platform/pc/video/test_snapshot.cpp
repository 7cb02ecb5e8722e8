// Snapshots: the text format, code page 437 glyphs, the PSF fonts and the
// PNG pictures.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>

#include "tests/unit/platform/pc/machine_fixture.h"
#include "platform/console.h"
#include "platform/interrupts.h"
#include "platform/pc/video/cp437.h"
#include "platform/pc/video/font.h"
#include "platform/pc/video/video_state.h"

namespace {

using harness::MachineTest;

class Snapshot : public MachineTest {};

TEST_F(Snapshot, TextFormatIsExact) {
  desc.screensFile = dir / "screens.txt";
  start();
  // The high byte of a cell is the attribute and the low byte the character; rows and columns
  // count from 1. 1F41h is therefore "A" in attribute 1F in the top left corner.
  console_write_cell(1, 1, 0x1F00 | 'A');
  console_write_cell(1, 2, 0x07C9);
  console_write_cell(2, 80, 0xCE01);
  console_write_cell(25, 80, 0x0000);
  console_set_position(3, 5);
  console_set_cursor_shape(0x2000);
  pc::take_snapshot(*machine, "key-wait");
  // Changing the corner between the two snapshots proves that each one shows the screen of its own
  // moment: "A" in 1F first, then "B" in 07.
  console_write_cell(1, 1, 0x0742);
  pc::program_ended(*machine, 7, false);

  // Builds the whole expected text of one snapshot. The number is made by adding to '0', so it
  // works for one digit only.
  auto screen = [](int n, const char* reason, const char* first) {
    std::string s = std::string("=== screen ") + char('0' + n) + " " + reason + " cursor=3,5 shape=2000 mode=03\n";
    // The first row is passed as two glyphs, and 78 blanks fill it to 80 columns. Glyphs outside
    // ASCII take several bytes, so rows are equal in columns but not in bytes.
    s += first + std::string(78, ' ') + "\n";
    s += std::string(79, ' ') + "\xe2\x98\xba\n";
    for (int r = 3; r <= 25; ++r) s += std::string(80, ' ') + "\n";
    s += "--- attributes\n";
    // Row 1 is 80 two-digit attributes: the changing corner, one 07 for the double corner and 78
    // more.
    s += std::string(n == 1 ? "1F" : "07") + "07" + [] {
      std::string a;
      for (int i = 0; i < 78; ++i) a += "07";
      return a;
    }() + "\n";
    // 79 columns of 07 are shared by rows 2 to 25, which differ in the last column only: CE in row
    // 2, 07 in rows 3 to 24, and 00 in row 25, where character 00h shows as a blank.
    std::string a;
    for (int i = 0; i < 79; ++i) a += "07";
    s += a + "CE\n";
    for (int r = 3; r <= 24; ++r) s += a + "07\n";
    s += a + "00\n";
    return s;
  };
  // Both snapshots stand in the one file in the order taken, so the second must be appended and
  // not replace the first.
  std::string want = screen(1, "key-wait", "A\xe2\x95\x94") + screen(2, "exit 7", "B\xe2\x95\x94");
  EXPECT_EQ(harness::read_file(desc.screensFile), want);
}

TEST(Cp437, GlyphsAndTheWayBack) {
  struct Case {
    uint8_t byte;
    const char* utf8;
  } cases[] = {{0x00, " "},
               {0x01, "\xe2\x98\xba"},
               {0x41, "A"},
               {0x7F, "\xe2\x8c\x82"},
               {0x82, "\xc3\xa9"},
               {0xB0, "\xe2\x96\x91"},
               {0xC9, "\xe2\x95\x94"},
               {0xDB, "\xe2\x96\x88"},
               {0xE1, "\xc3\x9f"},
               {0xFA, "\xc2\xb7"},
               {0xFF, "\xc2\xa0"}};
  for (const Case& c : cases) {
    std::string s;
    pc::append_cp437_utf8(s, c.byte);
    EXPECT_EQ(s, c.utf8) << int(c.byte);
    size_t i = 0;
    int32_t cp = pc::decode_utf8(s, &i);
    EXPECT_EQ(i, s.size());
    // Byte 00h is written as a space, which decodes to U+0020, so the way back cannot give 0 and
    // the round trip is not asked of it.
    if (c.byte != 0) {
      EXPECT_EQ(pc::cp437_from_unicode(uint32_t(cp)), c.byte) << int(c.byte);
    }
  }
  EXPECT_EQ(pc::cp437_from_unicode(0x03B2), 0xE1);  // beta looks like sharp s
  EXPECT_EQ(pc::cp437_from_unicode(0x2603), -1);
  // Malformed UTF-8 never reads past the end.
  for (const std::string bad : {"\xe2\x95", "\xc0\xaf", "\xed\xa0\x80", "\x80"}) {
    size_t i = 0;
    EXPECT_EQ(pc::decode_utf8(bad, &i), -1);
    // A failed decode moves on by exactly one byte, so a caller looping over damaged text still
    // makes progress. The inputs are a sequence cut short, an overlong form, a surrogate and a
    // lone continuation byte.
    EXPECT_EQ(i, 1u);
  }
}

// Appends the value lowest byte first, as PSF2 headers hold it: 32 becomes 20 00 00 00.
void put32(std::string& s, uint32_t v) {
  for (int k = 0; k < 4; ++k) s += char(v >> (8 * k));
}

// A PSF2 font of three 8x16 glyphs: "A", a double corner (with a sequence
// after it) and both light and medium shade.
std::string small_psf2() {
  std::string s = "\x72\xb5\x4a\x86";
  // The fields follow the PSF2 order: version, header size, flags (1 means a Unicode table
  // follows), glyph count, bytes per glyph, height, width. The damage test patches them by offset,
  // so the order here must stay.
  put32(s, 0);
  put32(s, 32);
  put32(s, 1);
  put32(s, 3);
  put32(s, 16);
  put32(s, 16);
  put32(s, 8);
  for (int g = 0; g < 3; ++g)
    for (int r = 0; r < 16; ++r) s += char(g == 0 ? (r == 5 ? 0x18 : 0x01) : g == 1 ? 0x80 : 0x55);
  // Each glyph's table entry ends with FF, and entries come in glyph order.
  s += "A\xff";
  // FE starts a sequence, here A with U+0300. The A is written as \x41 because a plain A after
  // \xfe would be read as one more hex digit.
  s += "\xe2\x95\x94\xfe\x41\xcc\x80\xff";
  s += "\xe2\x96\x91\xe2\x96\x92\xff";
  return s;
}

void write_gzip(const std::string& path, const std::string& data) {
  gzFile f = gzopen(path.c_str(), "wb");
  // ASSERT leaves this helper only; the calling test goes on and fails when it reads the font.
  ASSERT_NE(f, nullptr);
  gzwrite(f, data.data(), unsigned(data.size()));
  gzclose(f);
}

TEST(PsfFont, ReadsPsf1AndPsf2WithTheirUnicodeTables) {
  harness::ScratchDir dir;
  write_gzip(dir / "small.psf.gz", small_psf2());
  pc::PsfFont f;
  ASSERT_EQ(pc::read_psf(dir / "small.psf.gz", f), "");
  EXPECT_EQ(f.width, 8);
  EXPECT_EQ(f.height, 16);
  EXPECT_EQ(f.count, 3);
  EXPECT_EQ(f.glyph_for('A'), 0);
  EXPECT_EQ(f.glyph_for(0x2554), 1);
  EXPECT_EQ(f.glyph_for(0x2591), 2);
  EXPECT_EQ(f.glyph_for(0x2592), 2);
  EXPECT_EQ(f.glyph_for('B'), -1);
  EXPECT_EQ(f.glyph_for(0x300), -1);  // only inside a sequence

  // PSF1, 256 glyphs, no table: the glyphs stand in code page 437 order.
  std::string psf1 = "\x36\x04";
  // The zero is appended as a char, since a literal holding it would be cut at the zero byte.
  psf1 += char(0);
  psf1 += char(16);
  // Every row of a glyph holds the glyph's own number, so one bitmap byte tells which glyph was
  // fetched.
  for (int g = 0; g < 256; ++g) psf1 += std::string(16, char(g));
  harness::write_file(dir / "plain.psf", psf1);  // not compressed
  // The same object is read into again; U+2554 moving from glyph 1 to C9h shows that nothing of
  // the earlier table is left.
  ASSERT_EQ(pc::read_psf(dir / "plain.psf", f), "");
  EXPECT_EQ(f.count, 256);
  EXPECT_EQ(f.glyph_for(0x263A), 1);
  EXPECT_EQ(f.glyph_for(0x2554), 0xC9);
  EXPECT_EQ(f.bitmaps[0xC9 * 16], 0xC9);

  // The console font takes each glyph from the first file that has it and
  // draws what none has.
  pc::ConsoleFont cf;
  // A missing file is passed over as long as another can be read. Order decides: "A" has 18h in
  // row 5 from the small font, where the plain one would give 41h.
  ASSERT_EQ(pc::build_console_font({dir / "missing.psf", dir / "small.psf.gz", dir / "plain.psf"}, cf), "");
  EXPECT_EQ(cf.glyph[0x41][5], 0x18);
  EXPECT_EQ(cf.glyph[0xB0][0], 0x55);
  EXPECT_EQ(cf.glyph[0x42][0], 'B');
  EXPECT_EQ(cf.glyph[0][0], 0);  // 00h is blank
  ASSERT_EQ(pc::build_console_font({dir / "small.psf.gz"}, cf), "");
  EXPECT_EQ(cf.glyph[0xDC][15], 0xFF);  // lower half block, drawn
  EXPECT_EQ(cf.glyph[0xDC][0], 0x00);
  // The build before had 5Ah in this row, from the plain font, so the box also shows that old
  // glyphs do not stay in a reused object.
  EXPECT_EQ(cf.glyph[0x5A][3], 0x7E);  // a box for the rest
  EXPECT_NE(pc::build_console_font({dir / "missing.psf"}, cf), "");
}

TEST(PsfFont, DamagedFilesAreRefused) {
  std::string good = small_psf2();
  // Returns a copy of the good font with one header field replaced. Glyph size 15, for example,
  // contradicts 8x16 pixels, which need 16 bytes, and FFFFFFFFh glyphs of 16 bytes no longer fit a
  // 32-bit product.
  auto with32 = [&](size_t at, uint32_t v) {
    std::string s = good;
    for (int k = 0; k < 4; ++k) s[at + size_t(k)] = char(v >> (8 * k));
    return s;
  };
  const std::string cases[] = {
      "",
      "\x36\x04",
      std::string("\x36\x04\x00\x10", 4) + std::string(100, '\0'),  // glyphs cut short
      std::string("\x36\x04\x00\x00", 4),                           // height 0
      good.substr(0, 20),
      good.substr(0, 32 + 40),  // glyphs cut short
      with32(8, 1000),          // header size past the end
      with32(16, 0xFFFFFFFF),   // glyph count
      with32(20, 15),           // glyph size does not match
      with32(28, 0),            // width 0
      "not a font at all",
  };
  for (const std::string& c : cases) {
    pc::PsfFont f;
    std::vector<uint8_t> data(c.begin(), c.end());
    EXPECT_NE(pc::parse_psf(data, f), "") << c.size();
  }
  // A table that ends in the middle of an entry still reads.
  std::string cut = good.substr(0, good.size() - 3);
  // Three bytes fewer leave the last entry as U+2591 and a lone E2 with no FF, while the entry of
  // glyph 1 is whole.
  pc::PsfFont f;
  EXPECT_EQ(pc::parse_psf(std::vector<uint8_t>(cut.begin(), cut.end()), f), "");
  EXPECT_EQ(f.glyph_for(0x2554), 1);
}

TEST(PsfFont, TheInstalledConsoleFontHasTheGlyphs) {
  pc::ConsoleFont cf;
  ASSERT_EQ(pc::load_console_font(cf), "") << "console-setup-linux is needed for --png";
  // Counts the set pixels of a glyph, at most 8 x 16 = 128, which is what the full block must
  // reach.
  auto ink = [&](uint8_t c) {
    int n = 0;
    for (int r = 0; r < 16; ++r) n += __builtin_popcount(cf.glyph[c][r]);
    return n;
  };
  EXPECT_EQ(ink(' '), 0);
  for (uint8_t c : {uint8_t('A'), uint8_t(0xC9), uint8_t(0xB0), uint8_t(0x82), uint8_t(0xE1)})
    EXPECT_GT(ink(c), 4) << int(c);
  EXPECT_EQ(ink(0xDB), 128);
}

struct Pixel {
  uint8_t r, g, b;
  bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b; }
};

std::vector<uint8_t> read_png(const std::string& path, unsigned* w, unsigned* h) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  // The format is set between the two read calls: it asks libpng to convert to three bytes per
  // pixel, and PNG_IMAGE_SIZE depends on it.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> px(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, px.data(), 0, nullptr)) return {};
  *w = image.width;
  *h = image.height;
  return px;
}

TEST_F(Snapshot, PngShowsGlyphsColoursAndCursor) {
  desc.pngDir = dir / "png";
  start();
  console_write_cell(1, 1, 0x1EDB);  // full block, yellow on blue
  console_write_cell(1, 2, 0x1E20);
  console_write_cell(1, 3, 0xC020);  // bit 7: blinking, or bright red background
  console_set_position(2, 1);        // underline cursor 0607h on a 07h blank
  pc::take_snapshot(*machine, "key-wait");
  // With blinking off, bit 7 of the attribute joins the background colour, so C0h turns from red
  // to bright red in the second picture.
  console_set_blink(false);
  pc::take_snapshot(*machine, "key-wait");

  unsigned w = 0, h = 0;
  std::vector<uint8_t> first = read_png(dir / "png/0001.png", &w, &h);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(w, 640u);
  EXPECT_EQ(h, 400u);
  auto at = [&](const std::vector<uint8_t>& px, int x, int y) {
    // Rows are packed without padding, so pixel (3, 30) starts at byte (30 * 640 + 3) * 3 = 57609.
    const uint8_t* p = &px[(size_t(y) * 640 + size_t(x)) * 3];
    return Pixel{p[0], p[1], p[2]};
  };
  const Pixel yellow{0xFF, 0xFF, 0x55}, blue{0x00, 0x00, 0xAA}, red{0xAA, 0x00, 0x00}, brightRed{0xFF, 0x55, 0x55},
      grey{0xAA, 0xAA, 0xAA}, black{0, 0, 0};
  EXPECT_EQ(at(first, 3, 8), yellow);
  EXPECT_EQ(at(first, 8 + 3, 8), blue);
  EXPECT_EQ(at(first, 16 + 3, 8), red);
  EXPECT_EQ(at(first, 3, 16 + 14), grey);  // the cursor's lines
  EXPECT_EQ(at(first, 3, 16 + 4), black);
  std::vector<uint8_t> second = read_png(dir / "png/0002.png", &w, &h);
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(at(second, 16 + 3, 8), brightRed);
}

}  // namespace
