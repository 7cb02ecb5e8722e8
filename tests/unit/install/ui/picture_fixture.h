// A PC for the picture tests: drive A: on a scratch directory, a chosen
// display adapter, the trace and PNG snapshots in the scratch directory;
// and the tools around it: independent PCX encoders and decoders run as
// programs, a PNG reader, pixels as RGB.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/pc/machine.h"
#include "tests/support/process.h"
#include "tests/support/session.h"

namespace pictest {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
std::ostream& operator<<(std::ostream& os, const Rgb& c);

struct Image {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;  // rows top down
  const Rgb& at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// Binary PPM (P6) of an image, and back (maxval up to 255).
std::string to_ppm(const Image& image);
bool from_ppm(const std::string& bytes, Image* image);
// An RGB PNG file; false when it cannot be read.
bool read_png(const std::string& path, Image* image);

using testsupport::read_file;
using testsupport::write_file;

// Runs a program (found on PATH) with standard input and output from and
// to files ("" = /dev/null); its exit status, or -1 when it did not run.
int run_tool(const std::vector<std::string>& argv, const std::string& in, const std::string& out);
// ImageMagick's convert, checked to be the real one; "" when there is none
// (the caller fails the test with the reason).
const std::string& imagemagick_problem();

// A scratch directory, removed at the end.
struct Scratch : testsupport::TempDir {
  Scratch() : TempDir("picture-test") {}
  std::string operator/(const std::string& name) const { return file(name); }
};

// The emulated PC with drive A: on scratch/a, the install state reset and
// no store; current while it lives.
struct PicturePc {
  explicit PicturePc(const std::string& adapter, bool mono = false, const std::string& svga = "vga");
  Scratch dir;
  pc::Description desc;
  testsupport::Session session;
  std::unique_ptr<pc::Machine>& machine = session.machine;
  std::string host(const std::string& name) const { return dir / ("a/" + name); }
  std::string trace();
  // Takes a snapshot and reads back its PNG.
  bool snapshot_png(Image* image);
  int snapshots = 0;
};

// A PCX file made by hand: header fields, then the data as given.
struct PcxSpec {
  uint8_t manufacturer = 0x0A, version = 5, encoding = 1, bitsPerPixel = 1, planes = 1;
  uint16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0, bytesPerLine = 0;
  uint8_t colorMap[48] = {};
};
std::string pcx_header(const PcxSpec& spec);
// Run-length encoding of one scan line (bytes of every plane in turn).
std::string pcx_encode_line(const std::vector<uint8_t>& line);
// A header for width x height pixels, window from 0,0.
PcxSpec pcx_spec(int bits, int planes, int width, int height, int bytesPerLine);
// The header and `rows` scan lines with every byte of every plane `fill`.
std::string pcx_file(const PcxSpec& spec, int rows, uint8_t fill);

}  // namespace pictest
