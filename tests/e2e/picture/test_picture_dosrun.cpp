// The built installer through dosrun: the INTROSCREEN picture comes up
// before the first page, in the snapshots at its own resolution and in the
// trace as its mode, and the first key goes to it.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/unit/install/ui/picture_fixture.h"

namespace {

using pictest::Image;
using pictest::Scratch;

TEST(PictureRun, PictureBeforeTheFirstPage) {
  Scratch dir;
  std::filesystem::create_directories(dir / "a");
  std::filesystem::create_directories(dir / "c");
  std::filesystem::copy_file(INSTALL_PATH, dir / "a/INSTALL.EXE");
  // 640 x 480 in 16 colours, every pixel value 9 (planes 0 and 3), which
  // the header's map makes pure green.
  pictest::PcxSpec spec = pictest::pcx_spec(1, 4, 640, 480, 80);
  spec.colorMap[9 * 3 + 1] = 0xFF;
  std::string file = pictest::pcx_header(spec);
  std::vector<uint8_t> line(320, 0);
  std::fill(line.begin(), line.begin() + 80, 0xFF);
  std::fill(line.begin() + 240, line.end(), 0xFF);
  for (int y = 0; y < 480; ++y) file += pictest::pcx_encode_line(line);
  pictest::write_file(dir / "a/LOGO.PCX", file);
  pictest::write_file(dir / "a/INSTALL.CFG",
                      "TITLE \"Picture\"\r\nINTROSCREEN \"LOGO.PCX\"\r\n"
                      "BEGINFIRSTSCREEN\r\nHello from the first page\r\nENDFIRSTSCREEN\r\n");
  pictest::write_file(dir / "keys.txt", "<Enter>\n");
  EXPECT_EQ(pictest::run_tool({DOSRUN_PATH, "--mount", "A", dir / "a", "--mount", "C", dir / "c", "--keys",
                               dir / "keys.txt", "--screens", dir / "screens.txt", "--png", dir / "png", "--trace",
                               dir / "trace.txt", "A:\\INSTALL.EXE"},
                              "", ""),
            3)
      << "the key script runs out at the first page";
  std::string trace = pictest::read_file(dir / "trace.txt");
  size_t graphics = trace.find("mode 12\n");
  ASSERT_NE(graphics, std::string::npos) << trace;
  EXPECT_NE(trace.find("mode 03\n", graphics), std::string::npos) << trace;

  std::string screens = pictest::read_file(dir / "screens.txt");
  EXPECT_EQ(screens.rfind("=== screen 1 key-wait", 0), 0u) << screens.substr(0, 80);
  EXPECT_NE(screens.find(" mode=12\n"), std::string::npos);
  size_t second = screens.find("=== screen 2 ");
  ASSERT_NE(second, std::string::npos);
  EXPECT_NE(screens.find("mode=03", second), std::string::npos);
  EXPECT_NE(screens.find("Hello from the first page", second), std::string::npos);

  Image shot;
  ASSERT_TRUE(pictest::read_png(dir / "png/0001.png", &shot));
  EXPECT_EQ(shot.width, 640);
  EXPECT_EQ(shot.height, 480);
  EXPECT_EQ(shot.at(0, 0), (pictest::Rgb{0, 255, 0}));
  EXPECT_EQ(shot.at(639, 479), (pictest::Rgb{0, 255, 0}));
}

}  // namespace
