// The PCX reader on files made by hand: run-length decoding, the width of
// a scan line in video memory and its last-byte mask, and bad files that
// must fall back to the text screen without leaving the decoder's buffers.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "install/base/source.h"
#include "install/ui/picture.h"
#include "platform/pc/video/graphics/graphics.h"
#include "platform/pc/video/video_state.h"
#include "tests/unit/install/ui/picture_fixture.h"

namespace {

using pictest::PcxSpec;
using pictest::PicturePc;

using pictest::pcx_file;
using pictest::pcx_spec;

// length is how many bytes decode_line is asked for, not the size of data. Where result is 0 the
// contents of the buffer are not compared, so produced stays empty.
struct DecodeCase {
  const char* name;
  std::string data;
  uint16_t length;
  int result;
  std::string produced;  // when the result is 1
};

// A byte with both top bits set is a run count in its low six bits, and the next byte is the
// value: C4 07 gives four 07s, FF 09 asks for 63 and is cut to the 5 bytes wanted. That is why the
// value C5 has to be stored as C1 C5. Running out of data before length bytes are produced gives
// 0, even between a count and its value.
TEST(DecodeLine, RunLengthCodes) {
  const DecodeCase cases[] = {
      {"literals", "\x01\x02\x03", 3, 1, "\x01\x02\x03"},
      {"run", "\xC4\x07", 4, 1, std::string(4, '\x07')},
      {"byte with both top bits as a run of one", "\xC1\xC5", 1, 1, "\xC5"},
      {"run of zero stores nothing", std::string("\xC0\x77\x12", 3), 1, 1, "\x12"},
      {"run cut at the end of the buffer", "\xFF\x09", 5, 1, std::string(5, '\x09')},
      {"end of file in a line", "\x01\x02", 3, 0, ""},
      {"end of file after a run count", "\x01\xC5", 3, 0, ""},
      {"empty file", "", 1, 0, ""},
  };
  for (const DecodeCase& c : cases) {
    PicturePc pc("vga");
    pictest::write_file(pc.host("D.PCX"), c.data);
    PictureReader reader;
    // Only the file is set afterwards, so the zeroing keeps leftover stack contents out of the
    // other fields.
    std::memset(&reader, 0, sizeof reader);
    reader.file = source_open("A:\\D.PCX");
    ASSERT_NE(reader.file, nullptr);
    // One byte of slack shows a run that is not cut.
    std::vector<uint8_t> buffer(size_t(c.length) + 1, 0xEE);
    EXPECT_EQ(decode_line(&reader, buffer.data(), c.length), c.result) << c.name;
    if (c.result == 1) {
      EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + c.length), c.produced) << c.name;
      // 0xEE occurs in none of the case data, so one byte written too far changes it.
      EXPECT_EQ(buffer[c.length], 0xEE) << c.name;
    }
    source_close(reader.file);
  }
}

// The same reader serves all three calls without being reset, so a remainder kept from one line to
// the next would show up here.
TEST(DecodeLine, TheRestOfACutRunIsDropped) {
  PicturePc pc("vga");
  // Two lines of 2 bytes: a run of 3 (one too many), then two literals.
  pictest::write_file(pc.host("D.PCX"), "\xC3\xAA\x55\x56");
  PictureReader reader;
  std::memset(&reader, 0, sizeof reader);
  reader.file = source_open("A:\\D.PCX");
  uint8_t line[2];
  ASSERT_EQ(decode_line(&reader, line, 2), 1);
  EXPECT_EQ(line[0], 0xAA);
  EXPECT_EQ(line[1], 0xAA);
  // This call has to start at the third byte of the file. If the third AA of the run were carried
  // over, the line would read AA 55.
  ASSERT_EQ(decode_line(&reader, line, 2), 1);
  EXPECT_EQ(line[0], 0x55);
  EXPECT_EQ(line[1], 0x56);
  // All four file bytes are used up, so even a single further byte is an end of file.
  EXPECT_EQ(decode_line(&reader, line, 1), 0);
  source_close(reader.file);
}

// Lines of all ones with two bytes of padding: the video line takes only the
// bytes of the width cut to the screen, its last byte masked.
struct WidthCase {
  // videoBytes and mask follow from the width cut to the screen. 301 pixels of 2 bits are 602
  // bits, so 76 bytes with one pixel in the last: mask C0. 317 pixels of 1 bit fill 39 bytes and
  // leave 5 bits in the 40th: mask F8. 321 is first cut to 320, which ends on a whole byte: mask
  // FF.
  const char* name;
  int bits, planes, width;
  int mode;
  int videoBytes;
  uint8_t mask;
};

// Reads byte i of screen line y from wherever the mode keeps it. The plane matters only in the
// planar modes and is ignored by the first two branches.
uint8_t video_byte(pc::Machine& m, int mode, int plane, int y, int i) {
  if (mode == 0x04 || mode == 0x06) return m.memory[0xB8000 + (y & 1) * 0x2000 + (y / 2) * 80 + i];
  if (mode == 0x13) return m.memory[0xA0000 + y * 320 + i];
  return m.video->graphics->planes[plane][y * (mode == 0x0D ? 40 : 80) + i];
}

TEST(ScanLines, VideoBytesAndLastByteMask) {
  const WidthCase cases[] = {
      {"300 wide in 04h fills its last byte", 2, 1, 300, 0x04, 75, 0xFF},
      {"301 wide in 04h", 2, 1, 301, 0x04, 76, 0xC0},
      {"203 wide in 06h", 1, 1, 203, 0x06, 26, 0xE0},
      {"317 wide in 0Dh", 1, 4, 317, 0x0D, 40, 0xF8},
      {"321 wide in 0Dh is cut to the screen", 1, 4, 321, 0x0D, 40, 0xFF},
      {"1000 wide in 11h is cut to the screen", 1, 1, 1000, 0x11, 80, 0xFF},
      {"250 wide in 13h", 8, 1, 250, 0x13, 250, 0xFF},
      {"400 wide in 04h is cut to the screen", 2, 1, 400, 0x04, 80, 0xFF},
  };
  for (const WidthCase& c : cases) {
    SCOPED_TRACE(c.name);
    PicturePc pc("vga");
    // Bytes that hold pixels, rounded up: 301 pixels of 2 bits give (602 + 7) / 8 = 76. The file
    // line is two bytes longer, and that padding is FF too, so it would be visible if it were
    // copied.
    int full = (c.width * c.bits + 7) / 8;
    pictest::write_file(pc.host("W.PCX"), pcx_file(pcx_spec(c.bits, c.planes, c.width, 3, full + 2), 3, 0xFF));
    ASSERT_EQ(load_picture("A:\\W.PCX"), 1);
    EXPECT_EQ(pc.machine->video->mode, c.mode);
    int stride = c.mode == 0x13 ? 320 : c.mode == 0x0D ? 40 : 80;
    for (int y = 0; y < 3; ++y)
      for (int p = 0; p < c.planes; ++p) {
        // The byte before the last is full of pixels and must not be masked.
        EXPECT_EQ(video_byte(*pc.machine, c.mode, p, y, c.videoBytes - 2), 0xFF);
        EXPECT_EQ(video_byte(*pc.machine, c.mode, p, y, c.videoBytes - 1), c.mask) << "line " << y;
        // A line that fills the screen's width has no byte after it in its own row, so there is
        // nothing to check.
        if (c.videoBytes < stride) {
          EXPECT_EQ(video_byte(*pc.machine, c.mode, p, y, c.videoBytes), 0) << "line " << y;
        }
      }
  }
}

TEST(ScanLines, LinesBelowTheScreenAreNotRead) {
  PicturePc pc("vga");
  // 256 colours, 300 lines declared, only the 200 the screen has in the file.
  pictest::write_file(pc.host("T.PCX"), pcx_file(pcx_spec(8, 1, 320, 300, 320), 200, 0x21));
  EXPECT_EQ(load_picture("A:\\T.PCX"), 1);
  EXPECT_EQ(pc.machine->memory[0xA0000 + 199 * 320 + 319], 0x21);
}

// The whole file is shorter than 769 bytes, so the place where the end map's marker would be lies
// before its start. The decoder has to cope with that and take the header's map.
TEST(ScanLines, ShortFileWithoutEndMapUsesTheHeaderColours) {
  PicturePc pc("vga");
  PcxSpec s = pcx_spec(8, 1, 4, 2, 4);
  s.colorMap[3 * 3] = 0xFC;  // entry 3 red
  pictest::write_file(pc.host("S.PCX"), pcx_file(s, 2, 0x03));
  EXPECT_EQ(load_picture("A:\\S.PCX"), 1);
  const uint8_t* c = pc.machine->video->graphics->dac[3];
  // The DAC holds six bits per component: FC / 4 = 3F.
  EXPECT_EQ(c[0], 0x3F);
  EXPECT_EQ(c[1], 0);
  EXPECT_EQ(c[2], 0);
}

// Where the colour of pixel value 1 comes from: the end map only in a
// version-5 file whose map carries its marker, no palette at all in
// version 3 (the mode's own colours stay), the header map otherwise.
TEST(Palette, SourceByVersionAndEndMarker) {
  using Rgb6 = std::array<uint8_t, 3>;
  // Three colours that cannot be confused: red is put in the header map, green in the end map, and
  // blue is what the mode gives value 1 by itself.
  const Rgb6 header = {0x3F, 0, 0}, endMap = {0, 0x3F, 0}, modeDefault = {0, 0, 0x2A};
  struct Case {
    const char* name;
    uint8_t version;
    int bits, planes;
    int marker;  // the byte 769 before the end; -1: no trailer at all
    Rgb6 want;
  } cases[] = {
      {"256 colours, version 5, marked map", 5, 8, 1, 0x0C, endMap},
      {"256 colours, version 5, no marker", 5, 8, 1, 0x00, header},
      {"256 colours, version 4 ignores the end map", 4, 8, 1, 0x0C, header},
      {"256 colours, version 3 sets no palette", 3, 8, 1, 0x0C, modeDefault},
      {"16 colours, version 5", 5, 1, 4, -1, header},
      {"16 colours, version 3 sets no palette", 3, 1, 4, -1, modeDefault},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PicturePc pc("vga");
    PcxSpec s = pcx_spec(c.bits, c.planes, 8, 2, c.bits == 8 ? 8 : 1);
    s.version = c.version;
    s.colorMap[3] = 0xFC;  // entry 1 red
    // The pixels only have to make a complete picture. The colour is asked for by number below,
    // not read from the screen.
    std::string file = pcx_file(s, 2, 0x01);
    if (c.marker >= 0) {
      // 768 map bytes after the marker put it exactly 769 bytes before the end. Index 4 is entry
      // 1's green, as an entry takes three bytes.
      std::string map(768, '\0');
      map[4] = char(0xFC);  // entry 1 green
      file += char(c.marker) + map;
    }
    pictest::write_file(pc.host("P.PCX"), file);
    ASSERT_EQ(load_picture("A:\\P.PCX"), 1);
    uint8_t rgb[3];
    pc::graphics_attribute_colour(*pc.machine, 1, rgb);
    EXPECT_EQ((Rgb6{rgb[0], rgb[1], rgb[2]}), c.want);
  }
}

struct BadCase {
  const char* name;
  std::string file;
  bool modeSet;  // the failure comes after the mode was set
};

// The base is a valid 640 x 480 picture in 16 colours. The header cases change it in one respect
// and expect a refusal before the mode is set; the last four have an acceptable header and fail
// for lack of data.
std::vector<BadCase> bad_cases() {
  PcxSpec good = pcx_spec(1, 4, 640, 480, 80);
  std::string whole = pcx_file(good, 480, 0x5A);
  std::vector<BadCase> c;
  // Works on a copy, so changes do not add up from case to case. Only 2 lines are written, so a
  // header that is accepted still runs out of data.
  auto with = [&](auto change) {
    PcxSpec s = good;
    change(s);
    return pcx_file(s, 2, 0);
  };
  c.push_back({"empty file", "", false});
  c.push_back({"header cut short", whole.substr(0, 100), false});
  c.push_back({"not a PCX file", with([](PcxSpec& s) { s.manufacturer = 0x0B; }), false});
  c.push_back({"not run-length encoded", with([](PcxSpec& s) { s.encoding = 0; }), false});
  c.push_back(
      {"24-bit colour", with([](PcxSpec& s) { s.bitsPerPixel = 8, s.planes = 3, s.bytesPerLine = 640; }), false});
  c.push_back(
      {"4 bits in one plane", with([](PcxSpec& s) { s.bitsPerPixel = 4, s.planes = 1, s.bytesPerLine = 320; }), false});
  c.push_back({"1 bit in 2 planes", with([](PcxSpec& s) { s.planes = 2; }), false});
  c.push_back(
      {"2 bits in 2 planes", with([](PcxSpec& s) { s.bitsPerPixel = 2, s.planes = 2, s.bytesPerLine = 160; }), false});
  c.push_back({"no bits", with([](PcxSpec& s) { s.bitsPerPixel = 0; }), false});
  c.push_back({"no planes", with([](PcxSpec& s) { s.planes = 0; }), false});
  c.push_back({"huge bits", with([](PcxSpec& s) { s.bitsPerPixel = 255, s.planes = 255; }), false});
  c.push_back({"window upside down", with([](PcxSpec& s) { s.yMin = 10, s.yMax = 5; }), false});
  c.push_back({"window reversed", with([](PcxSpec& s) { s.xMin = 700, s.xMax = 3; }), false});
  c.push_back({"no bytes per line", with([](PcxSpec& s) { s.bytesPerLine = 0; }), false});
  // 640 pixels of 1 bit need 80 bytes, so 79 is the nearest value that is too small.
  c.push_back({"lines shorter than the width", with([](PcxSpec& s) { s.bytesPerLine = 79; }), false});
  // 4 planes of 4000h bytes make 10000h, one more than 16 bits can hold. The 3FFFh of the last
  // case makes FFFCh, which still fits, so that one gets as far as setting the mode.
  c.push_back({"lines larger than a heap block", with([](PcxSpec& s) { s.bytesPerLine = 0x4000; }), false});
  c.push_back({"ends before the last line", whole.substr(0, whole.size() - 10), true});
  c.push_back({"header only", whole.substr(0, 128), true});
  c.push_back({"height larger than the file", with([](PcxSpec& s) { s.yMax = 0xFFFF; }), true});
  c.push_back({"huge bytes per line", with([](PcxSpec& s) { s.bytesPerLine = 0x3FFF; }), true});
  return c;
}

TEST(BadFiles, FallBackWithoutTouchingMoreThanTheirBuffers) {
  for (const BadCase& c : bad_cases()) {
    SCOPED_TRACE(c.name);
    PicturePc pc("vga");
    pictest::write_file(pc.host("BAD.PCX"), c.file);
    EXPECT_EQ(load_picture("A:\\BAD.PCX"), 0);
    // Comparing the whole trace also shows that the mode was set no more than once.
    EXPECT_EQ(pc.trace(), c.modeSet ? "mode 12\n" : "");
  }
  PicturePc pc("vga");
  EXPECT_EQ(load_picture("A:\\MISSING.PCX"), 0);
  EXPECT_EQ(pc.trace(), "");
}

}  // namespace
