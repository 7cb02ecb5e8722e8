// The vgaprobe program started through dosrun on chosen cards.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "tests/unit/vgaprobe/chip_sizes.h"
#include "vgaprobe/svga.h"
#include "tests/support/process.h"

namespace fs = std::filesystem;

namespace {

// Runs the built program under dosrun and compares all it prints, and in most tests its exit
// status, with fixed text. SetUp gives each test its own temporary directory holding a copy of the
// program, run mounts that directory as drive A and collects standard output, and TearDown deletes
// the directory. A test therefore only picks machine options and states the report it expects.
class Dosrun : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::make_temp_dir("vgaprobe-e2e");
    // A fatal failure here leaves SetUp before the copy, and googletest then skips the test body.
    ASSERT_FALSE(dir_.empty());
    fs::copy_file(VGAPROBE_PROGRAM, dir_ / "VGAPROBE.EXE");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Standard output of the run; the exit status in *status.
  std::string run(const std::string& machineOptions, int* status, const std::string& args = "") {
    // The single quotes keep the shell from touching the backslash in the DOS path; machineOptions
    // and args stay unquoted so that it splits them into words.
    std::string cmd = std::string(DOSRUN_PROGRAM) + " --mount A '" + dir_.string() + "' " + machineOptions +
                      " 'A:\\VGAPROBE.EXE' " + args + " </dev/null 2>/dev/null";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    // *status keeps the caller's value on this path, which is why the tests preset it to -1.
    if (!p) return out;
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int rc = pclose(p);
    *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
  }

  fs::path dir_;
};

TEST_F(Dosrun, ReportsTheChosenCard) {
  struct Case {
    const char* options;
    const char* output;
  };
  const Case cases[] = {
      {"--machine svga=21 --machine vram=1024", "SVGA chipset:  S3\nvideo memory:  1024 kilobytes\n"},
      {"--machine svga=32 --machine vram=2048", "SVGA chipset:  Realtek 3100 series\nvideo memory:  2048 kilobytes\n"},
      {"--machine svga=1 --machine vram=512", "SVGA chipset:  VESA\nvideo memory:  512 kilobytes\n"},
      {"--machine svga=none", "SVGA chipset:  cannot be determined\nvideo memory:  0 kilobytes\n"},
      {"", "SVGA chipset:  cannot be determined\nvideo memory:  256 kilobytes\n"},  // plain VGA
  };
  for (const Case& c : cases) {
    int status = -1;
    EXPECT_EQ(run(c.options, &status), std::string(c.output) + "SVGA version:  1.30\n") << c.options;
    EXPECT_EQ(status, 0) << c.options;
  }
}

TEST_F(Dosrun, EveryChipWithEachMemorySize) {
  for (const ChipSizes& chip : kChips) {
    for (int kb : chip.sizesKB) {
      std::string options = "--machine svga=" + std::to_string(chip.code) + " --machine vram=" + std::to_string(kb);
      int status = -1;
      // One number both picks the emulated card and indexes chipsetNames, so the two must share a
      // numbering.
      EXPECT_EQ(run(options, &status), std::string("SVGA chipset:  ") + chipsetNames[chip.code] + "\nvideo memory:  " +
                                           std::to_string(kb) + " kilobytes\nSVGA version:  1.30\n")
          << options;
    }
  }
}

// The extra words come after the program's path in the command, and the report must equal that of
// a plain run.
TEST_F(Dosrun, IgnoresArguments) {
  int status = -1;
  EXPECT_EQ(run("--machine svga=18 --machine vram=512", &status, "/x extra"),
            "SVGA chipset:  Tseng ET4000\nvideo memory:  512 kilobytes\nSVGA version:  1.30\n");
  EXPECT_EQ(status, 0);
}

}  // namespace
