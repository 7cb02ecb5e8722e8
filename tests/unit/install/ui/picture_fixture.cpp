/*
 * Builds the picture tests' input and reads back their output. PicturePc fills a machine
 * description, starts the session with it and then sets the install state; from there snapshot_png
 * and trace pull results out of the scratch directory. PNG files and PPM bytes both end up as
 * Image, so the emulated screen and the output of an outside converter can be compared pixel by
 * pixel. The PCX helpers stack up: pcx_spec fills the fields, pcx_header lays them out, and
 * pcx_file adds encoded lines.
 */
#include "tests/unit/install/ui/picture_fixture.h"

#include <fcntl.h>
#include <png.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "install/copy/disk_error.h"
#include "install/base/source.h"
#include "install/base/state.h"
#include "platform/pc/video/video_state.h"
#include "platform/process.h"

// POSIX leaves this declaration to the program; run_tool hands it on so that the child inherits
// the environment.
extern char** environ;
namespace fs = std::filesystem;

namespace pictest {

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  // Without the casts the uint8_t levels would print as characters.
  return os << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
}

std::string to_ppm(const Image& image) {
  std::string out = "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
  for (const Rgb& c : image.pixels) {
    out += char(c.r);
    out += char(c.g);
    out += char(c.b);
  }
  return out;
}

bool from_ppm(const std::string& bytes, Image* image) {
  std::istringstream in(bytes);
  std::string magic;
  int w = 0, h = 0, maxval = 0;
  in >> magic >> w >> h >> maxval;
  if (magic != "P6" || w <= 0 || h <= 0 || maxval <= 0 || maxval > 255) return false;
  // Exactly one whitespace byte ends the header. Skipping more would swallow samples that happen
  // to look like blanks.
  in.get();
  size_t at = size_t(in.tellg());
  if (bytes.size() < at + size_t(w) * h * 3) return false;
  image->width = w;
  image->height = h;
  image->pixels.resize(size_t(w) * h);
  for (size_t i = 0; i < image->pixels.size(); ++i) {
    // Scales to 0..255: with maxval 15, a sample of 7 becomes 7 * 255 / 15 = 119. The inner cast
    // keeps bytes above 127 from turning negative.
    auto level = [&](size_t k) { return uint8_t(uint8_t(bytes[at + i * 3 + k]) * 255 / maxval); };
    image->pixels[i] = {level(0), level(1), level(2)};
  }
  return true;
}

bool read_png(const std::string& path, Image* image) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  // Has to be set between the two libpng calls: it makes the second one convert to 8-bit RGB, and
  // PNG_IMAGE_SIZE depends on it.
  png.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) return false;
  image->width = int(png.width);
  image->height = int(png.height);
  image->pixels.resize(size_t(png.width) * png.height);
  for (size_t i = 0; i < image->pixels.size(); ++i) image->pixels[i] = {rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]};
  return true;
}

int run_tool(const std::vector<std::string>& argv, const std::string& in, const std::string& out) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The redirections take effect in the child, so the test's own streams stay as they are.
  posix_spawn_file_actions_addopen(&actions, 0, in.empty() ? "/dev/null" : in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.empty() ? "/dev/null" : out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int status = -1;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  // The -1 from the initialisation survives a failed spawn; a child killed by a signal gives -1
  // too.
  return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const std::string& imagemagick_problem() {
  // The static makes the probe run once; later calls return the same string.
  static const std::string problem = [] {
    Scratch s;
    if (run_tool({"convert", "-version"}, "", s / "version.txt") != 0)
      return std::string("ImageMagick's convert is needed (Debian package imagemagick)");
    if (read_file(s / "version.txt").find("ImageMagick") == std::string::npos)
      return std::string("the convert on PATH is not ImageMagick's");
    return std::string();
  }();
  return problem;
}

PicturePc::PicturePc(const std::string& adapter, bool mono, const std::string& svga) {
  fs::create_directories(dir / "a");
  pc::MountSpec a;
  a.letter = 'A';
  a.path = dir / "a";
  desc.mounts.push_back(a);
  desc.cd = "A:\\";
  desc.program = "A:\\INSTALL.EXE";
  desc.adapter = adapter;
  desc.mono = mono;
  desc.svga = svga;
  desc.traceFile = dir / "trace.txt";
  desc.pngDir = dir / "png";
  session.start(desc);
  install_critical_error_handler();
  g_state.sourceDir.assign("A:");
  g_state.sourceDrive.assign("A");
}

std::string PicturePc::trace() {
  // Lines still in the stdio buffer would be absent from the file read next.
  if (machine->trace) std::fflush(machine->trace);
  return read_file(desc.traceFile);
}

bool PicturePc::snapshot_png(Image* image) {
  pc::take_snapshot(*machine, "key-wait");
  char name[32];
  // take_snapshot is not told a file name, so this counter must keep step with the files it
  // writes. The first one read is png/0001.png.
  std::snprintf(name, sizeof name, "png/%04d.png", ++snapshots);
  return read_png(dir / name, image);
}

static void put16(std::string& s, size_t at, uint16_t v) {
  // Low byte first: 0x027F is stored as 7F 02. The string must already reach past at + 1.
  s[at] = char(v & 0xFF);
  s[at + 1] = char(v >> 8);
}

std::string pcx_header(const PcxSpec& p) {
  std::string h(128, '\0');
  h[0] = char(p.manufacturer);
  h[1] = char(p.version);
  h[2] = char(p.encoding);
  h[3] = char(p.bitsPerPixel);
  put16(h, 4, p.xMin);
  put16(h, 6, p.yMin);
  put16(h, 8, p.xMax);
  put16(h, 10, p.yMax);
  std::memcpy(&h[16], p.colorMap, 48);
  h[65] = char(p.planes);
  put16(h, 66, p.bytesPerLine);
  return h;
}

std::string pcx_encode_line(const std::vector<uint8_t>& line) {
  std::string out;
  for (size_t i = 0; i < line.size();) {
    // The count has six bits, hence the limit of 63: seventy bytes of 05 become FF 05 C7 05.
    size_t run = 1;
    while (i + run < line.size() && line[i + run] == line[i] && run < 63) ++run;
    // A byte with both top bits set would read as a count, so even a single C5 is written as C1
    // C5.
    if (run > 1 || (line[i] & 0xC0) == 0xC0) out += char(0xC0 | run);
    out += char(line[i]);
    i += run;
  }
  return out;
}

PcxSpec pcx_spec(int bits, int planes, int width, int height, int bytesPerLine) {
  PcxSpec s;
  s.bitsPerPixel = uint8_t(bits);
  s.planes = uint8_t(planes);
  // The window's limits are inclusive: a width of 320 gives xMax 319.
  s.xMax = uint16_t(width - 1);
  s.yMax = uint16_t(height - 1);
  s.bytesPerLine = uint16_t(bytesPerLine);
  return s;
}

std::string pcx_file(const PcxSpec& spec, int rows, uint8_t fill) {
  std::string file = pcx_header(spec);
  std::vector<uint8_t> line(size_t(spec.planes) * spec.bytesPerLine, fill);
  // The row count is independent of the header's yMax, so a file can hold fewer or more lines than
  // it declares.
  for (int y = 0; y < rows; ++y) file += pcx_encode_line(line);
  return file;
}

}  // namespace pictest
