// PCX files of every colour count and every row of the mode table, written
// by independent encoders (ImageMagick, netpbm) and read back by the other
// tool: each must come out in the PNG snapshot pixel for pixel, in the
// colours the mode's palette rules give, on the adapters that can show the
// mode, and must not be shown on the others.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "install/ui/picture.h"
#include "tests/unit/install/ui/picture_fixture.h"

namespace {

using pictest::Image;
using pictest::PicturePc;
using pictest::Rgb;

struct Case {
  const char* name;
  int colours, width, height, mode;
  std::set<std::string> shownOn;
  std::vector<Rgb> palette;  // the source image's colours
};

const std::set<std::string> kCgaModes = {"cga", "ega", "mcga", "vga"};

std::vector<Rgb> black_white() { return {{0, 0, 0}, {255, 255, 255}}; }

std::vector<Rgb> sixteen() {
  std::vector<Rgb> p;
  for (int i = 0; i < 16; ++i)
    p.push_back({uint8_t((i * 97 + 23) % 256), uint8_t((i * 53 + 151) % 256), uint8_t((i * 29 + 71) % 256)});
  return p;
}

std::vector<Rgb> many(int n) {
  std::vector<Rgb> p;
  for (int i = 0; i < n; ++i)
    p.push_back({uint8_t(i * 7 % 256), uint8_t((i * 13 + 50) % 256), uint8_t((i * 31 + 100) % 256)});
  return p;
}

// Four colours whose red bytes all carry the same bits 5 and 6, so the CGA
// palette chosen from the map does not depend on the order the encoder
// lists them in.
std::vector<Rgb> four(uint8_t redBits) {
  return {{uint8_t(redBits | 0x10), 0x40, 0x80},
          {uint8_t(redBits | 0x80), 0xC0, 0x20},
          {uint8_t(redBits | 0x90), 0x30, 0xF0},
          {uint8_t(redBits | 0x05), 0xE0, 0x60}};
}

const Case kCases[] = {
    {"Mono640x200", 2, 640, 200, 0x06, kCgaModes, black_white()},
    {"Mono203x97", 2, 203, 97, 0x06, kCgaModes, black_white()},
    {"Mono640x350", 2, 640, 350, 0x0F, {"ega", "ega-mono", "vga"}, black_white()},
    {"Mono640x480", 2, 640, 480, 0x11, {"mcga", "vga"}, black_white()},
    {"Four320x200Palette0", 4, 320, 200, 0x04, kCgaModes, four(0x00)},
    {"Four320x200Palette1", 4, 320, 200, 0x04, kCgaModes, four(0x20)},
    {"Four320x200Palette2", 4, 320, 200, 0x04, kCgaModes, four(0x40)},
    {"Four301x150Palette3", 4, 301, 150, 0x04, kCgaModes, four(0x60)},
    {"Sixteen320x200", 16, 320, 200, 0x0D, {"ega", "vga"}, sixteen()},
    {"Sixteen317x123", 16, 317, 123, 0x0D, {"ega", "vga"}, sixteen()},
    {"Sixteen640x200", 16, 640, 200, 0x0E, {"ega", "vga"}, sixteen()},
    {"Sixteen640x350", 16, 640, 350, 0x10, {"ega", "vga"}, sixteen()},
    {"Sixteen640x480", 16, 640, 480, 0x12, {"vga"}, sixteen()},
    {"Colours320x200", 256, 320, 200, 0x13, {"mcga", "vga"}, many(240)},
    {"Colours250x180", 256, 250, 180, 0x13, {"mcga", "vga"}, many(200)},
};

const char* const kAdapters[] = {"mda", "hercules", "cga", "ega", "ega-mono", "mcga", "vga"};

// Stripes and blocks with scattered odd pixels, so the file has long runs
// and literal bytes; every colour appears.
Image source_image(const Case& c) {
  Image im;
  im.width = c.width;
  im.height = c.height;
  uint32_t seed = 12345;
  int n = int(c.palette.size());
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      seed = seed * 1103515245u + 12345u;
      int index = ((x / 9) + (y / 5) * 3) % n;
      if ((seed >> 16) % 7 == 0) index = int((seed >> 8) % uint32_t(n));
      im.pixels.push_back(c.palette[size_t(index)]);
    }
  return im;
}

struct Encoded {
  std::string file;  // the PCX bytes
  Image decoded;     // as the other tool reads them
};

// ImageMagick writes the 256-colour files, netpbm the 2-, 4- and 16-colour
// ones; the other tool reads them back. (ImageMagick takes a set bit of a
// 1-bit file as black whatever the file's map says, and writes them so;
// netpbm follows the map, as the picture screen does.)
::testing::AssertionResult encode(const Case& c, const pictest::Scratch& dir, Encoded* out) {
  if (!pictest::imagemagick_problem().empty()) return ::testing::AssertionFailure() << pictest::imagemagick_problem();
  pictest::write_file(dir / "in.ppm", pictest::to_ppm(source_image(c)));
  std::string pcx = dir / "out.pcx", dec = dir / "dec.ppm";
  bool ok;
  if (c.colours == 2) {
    ok = pictest::run_tool({"ppmtopcx", dir / "in.ppm"}, "", pcx) == 0 &&
         pictest::run_tool({"pcxtoppm", pcx}, "", dec) == 0;
  } else if (c.colours == 256) {
    ok = pictest::run_tool({"convert", dir / "in.ppm", "-type", "palette", pcx}, "", "") == 0 &&
         pictest::run_tool({"pcxtoppm", pcx}, "", dec) == 0;
  } else {
    const char* layout = c.colours == 4 ? "-packed" : "-planes=4";
    ok = pictest::run_tool({"ppmtopcx", layout, dir / "in.ppm"}, "", pcx) == 0 &&
         pictest::run_tool({"convert", pcx, "-depth", "8", "ppm:" + dec}, "", "") == 0;
  }
  if (!ok) return ::testing::AssertionFailure() << "the encoder or decoder failed (netpbm and ImageMagick are needed)";
  out->file = pictest::read_file(pcx);
  if (!pictest::from_ppm(pictest::read_file(dec), &out->decoded)) return ::testing::AssertionFailure() << "no PPM";
  int bits = uint8_t(out->file[3]), planes = uint8_t(out->file[65]);
  int want = c.colours == 2 ? 11 : c.colours == 4 ? 21 : c.colours == 16 ? 14 : 81;
  if (bits * 10 + planes != want)
    return ::testing::AssertionFailure() << "the encoder wrote " << bits << " bits x " << planes << " planes";
  return ::testing::AssertionSuccess();
}

Rgb from_six(int r, int g, int b) { return {uint8_t(r * 255 / 63), uint8_t(g * 255 / 63), uint8_t(b * 255 / 63)}; }

const Rgb kCga[16] = {{0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},  {170, 0, 0},   {170, 0, 170},
                      {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},  {85, 255, 85}, {85, 255, 255},
                      {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255}};

// What a pixel of file value `index` looks like, by the palette rules.
Rgb expected_colour(const Case& c, const std::string& adapter, const std::string& file, int index) {
  const uint8_t* map = reinterpret_cast<const uint8_t*>(file.data()) + 16;
  if (c.mode == 0x04 || c.mode == 0x06) {
    if (index == 0) return kCga[map[0] >> 4];
    if (c.mode == 0x06) return kCga[15];
    static const int sets[4][3] = {{2, 4, 6}, {3, 5, 7}, {10, 12, 14}, {11, 13, 15}};
    int palette = (map[3] & 0x20) ? ((map[3] & 0x40) ? 3 : 1) : ((map[3] & 0x40) ? 2 : 0);
    return kCga[sets[palette][index - 1]];
  }
  if (c.mode == 0x13) {
    const uint8_t* end = reinterpret_cast<const uint8_t*>(file.data()) + file.size() - 768;
    return from_six(end[index * 3] / 4, end[index * 3 + 1] / 4, end[index * 3 + 2] / 4);
  }
  const uint8_t* e = map + index * 3;
  if (adapter == "vga" || adapter == "mcga") return from_six(e[0] / 4, e[1] / 4, e[2] / 4);
  // EGA: bits 7 and 6 of a component are its two thirds and one third.
  auto level = [](uint8_t v) { return ((v >> 7) & 1) * 0x2A + ((v >> 6) & 1) * 0x15; };
  if (c.mode == 0x0F) {
    // Monochrome: register bit 3 (blue's bit 6) is video, bit 4 (green's) intensity.
    int grey = ((e[2] >> 6) & 1) * 0x2A + ((e[1] >> 6) & 1) * 0x15;
    return from_six(grey, grey, grey);
  }
  return from_six(level(e[0]), level(e[1]), level(e[2]));
}

// The value of every decoded pixel: its colour's place in the file's map.
std::vector<int> pixel_values(const Case& c, const Encoded& enc) {
  const uint8_t* map =
      reinterpret_cast<const uint8_t*>(enc.file.data()) + (c.colours == 256 ? enc.file.size() - 768 : 16);
  std::vector<int> values;
  for (const Rgb& px : enc.decoded.pixels) {
    int found = -1;
    for (int i = 0; i < c.colours && found < 0; ++i)
      if (map[i * 3] == px.r && map[i * 3 + 1] == px.g && map[i * 3 + 2] == px.b) found = i;
    values.push_back(found);
  }
  return values;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PcxFiles : public ::testing::TestWithParam<Case> {};

TEST_P(PcxFiles, ShownPixelForPixelWhereTheAdapterCanShowTheMode) {
  const Case& c = GetParam();
  pictest::Scratch work;
  Encoded enc;
  ASSERT_TRUE(encode(c, work, &enc));
  ASSERT_EQ(enc.decoded.width, c.width);
  ASSERT_EQ(enc.decoded.height, c.height);
  ASSERT_EQ(enc.decoded.pixels, source_image(c).pixels) << "the tools do not agree on the picture";
  std::vector<int> values = pixel_values(c, enc);
  ASSERT_EQ(std::count(values.begin(), values.end(), -1), 0) << "a colour that is not in the file's map";

  char modeLine[16];
  std::snprintf(modeLine, sizeof modeLine, "mode %02X\n", c.mode);
  for (const char* adapterName : kAdapters) {
    std::string adapter = adapterName;
    bool mono = adapter == "ega-mono";
    PicturePc pc(mono ? "ega" : adapter, mono);
    pictest::write_file(pc.host("PIC.PCX"), enc.file);
    bool shown = c.shownOn.count(adapter) > 0;
    SCOPED_TRACE(adapter);
    EXPECT_EQ(load_picture("A:\\PIC.PCX"), shown ? 1 : 0);
    if (!shown) {
      EXPECT_EQ(pc.trace(), "") << "no mode is set";
      continue;
    }
    EXPECT_EQ(pc.trace(), modeLine);
    Image png;
    ASSERT_TRUE(pc.snapshot_png(&png));
    int screenW = c.mode == 0x04 || c.mode == 0x0D || c.mode == 0x13 ? 320 : 640;
    int screenH = c.mode <= 0x0E || c.mode == 0x13 ? 200 : c.mode <= 0x10 ? 350 : 480;
    ASSERT_EQ(png.width, screenW);
    ASSERT_EQ(png.height, screenH);
    int wrong = 0;
    for (int y = 0; y < screenH && wrong < 5; ++y)
      for (int x = 0; x < screenW && wrong < 5; ++x) {
        bool inside = x < c.width && y < c.height;
        int value = inside ? values[size_t(y) * c.width + x] : 0;  // the rest of the screen is value 0
        Rgb want = expected_colour(c, adapter, enc.file, value);
        if (!(png.at(x, y) == want)) {
          ++wrong;
          ADD_FAILURE() << "pixel " << x << "," << y << " (value " << value << ") is " << png.at(x, y) << ", expected "
                        << want;
        }
      }
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, PcxFiles, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
