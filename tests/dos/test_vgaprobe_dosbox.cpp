// VGAPROBE.COM, the real DOS build, run headless under DOSBox on each of
// its adapters. The expected reports are what the detection gives on
// DOSBox's register models; where those differ from the real chips, the
// case says why.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/dos/machines.h"

namespace fs = std::filesystem;

namespace {

// One adapter and the report expected on it. The machine string is used twice, as the value of
// machine= in dosbox.conf and inside the test's name, so it must be a name DOSBox knows and hold
// only letters, digits and underscores. The why text is shown when the comparison fails.
struct Case {
  const char* machine;
  const char* chipset;
  int memoryKB;
  const char* why;
};

const Case kCases[] = {
    {"vgaonly", "cannot be determined", 256,
     "a plain VGA: no extended register answers and its BIOS has no VBE, so only the "
     "detection's starting 256 KB remains"},
    {"svga_s3", "S3", 1024, "DOSBox's S3 carries 2 MB, but the S3 reading has only CRTC 36h bit 5 (clear: 1024)"},
    {"svga_et3000", "Tseng ET3000", 256,
     "3CDh holds 55h and CRTC 33h does not keep its value; DOSBox's ET3000 does not decode "
     "CRTC 37h (it reads 00h), and n = 0 gives 256"},
    {"svga_et4000", "Tseng ET4000", 1024, "CRTC 37h low bits 3: 1 MB, as DOSBox's ET4000 has"},
    {"svga_paradise", "Paradise PVGA1a", 512,
     "DOSBox models the PVGA1a only: CRTC 2Bh does not hold AAh; GC 0Bh bits 6-7 read 2"},
    {"vesa_nolfb", "S3", 1024, "the S3 card with a VBE: the S3 probe runs long before VESA"},
    {"vesa_oldvbe", "S3", 1024, "the S3 card with a VBE 1.2: again S3 wins over VESA"},
    {"ega", "cannot be determined", 0, "the EGA BIOS does not answer 1A00h: no VGA BIOS"},
    {"cga", "cannot be determined", 0, "the CGA BIOS does not answer 1A00h: no VGA BIOS"},
};

// VGAPROBE.COM comes from our 8086 toolchain: it runs on the 8086 and 286
// machines too.
constexpr bool kVgaprobe8086Clean = true;

struct Row {
  dostest::Machine pc;
  Case adapter;
};

// The full product of PCs and adapters, grouped by PC: two PCs would give 18 rows from the nine
// cases.
std::vector<Row> rows() {
  std::vector<Row> out;
  for (const dostest::Machine& m : dostest::machines_for(kVgaprobe8086Clean, dostest::Vcpi::Without))
    for (const Case& c : kCases) out.push_back({m, c});
  return out;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Row's namespace;
// without it a failing parameter is printed as raw bytes.
void PrintTo(const Row& r, std::ostream* os) { *os << r.pc.name << " " << r.adapter.machine; }

// Binary mode keeps the \r\n pairs the expected report contains. A file that cannot be opened
// reads as an empty string, so a run that wrote nothing fails at the comparison.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class DosboxAdapter : public testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/vgaprobe-dosbox-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    fs::create_directories(dir_ / "c");
    fs::create_directories(dir_ / "home");
    fs::copy_file(VGAPROBE_COM, dir_ / "c" / "VGAPROBE.COM");
  }
  void TearDown() override {
    std::error_code ec;
    // An empty dir_ means that mkdtemp failed and nothing was created. The error_code overload
    // keeps a failed removal from throwing out of the teardown.
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

  // Runs the program on the PC with this adapter and returns what it wrote
  // to OUT.TXT.
  std::string run(const dostest::Machine& pc, const char* machine) {
    std::ofstream conf(dir_ / "dosbox.conf");
    conf << "[sdl]\nfullscreen=false\n"
         << "[mixer]\nnosound=true\n"
         << "[sblaster]\nsbtype=none\n"
         << "[gus]\ngus=false\n"
         << "[speaker]\npcspeaker=false\n[dos]\n";
    // These lines follow the [dos] header, so a setting that brings no section header of its own
    // belongs to that section.
    for (const std::string& line : pc.settings) conf << line << "\n";
    conf << "[dosbox]\nmachine=" << machine << "\n"
         << "[autoexec]\n"
         << "mount c \"" << (dir_ / "c").string() << "\"\n"
         << "c:\n";
    // The PC's own commands run with C: already current and before the program starts.
    for (const std::string& line : pc.setup) conf << line << "\n";
    conf << "VGAPROBE.COM > OUT.TXT\n"
         << "exit\n";
    // The emulator reads the file by name from another process, so the buffered text has to be on
    // disk before either branch starts it.
    conf.close();
    if (pc.emulator == dostest::Emulator::DosboxX) {
      // The work directory lies beside dir_, not in it, so TearDown would not remove it; it is
      // deleted here once the run is over.
      fs::path work = dir_.string() + ".runner";
      fs::create_directories(work);
      dostest::DosboxxRun r = dostest::run_dosboxx(dir_ / "dosbox.conf", {dir_ / "c"}, work, 60);
      fs::remove_all(work);
      EXPECT_EQ(r.status, 0) << r.log << r.console;
      return read_file(dir_ / "c" / "OUT.TXT");
    }
    // HOME leads into the test's own directory, which keeps a user's DOSBox settings out of the
    // run, and the dummy SDL drivers need no display or sound card. Both program macros must be
    // string literals, since they are joined to their neighbours at compile time.
    std::string cmd = "HOME='" + (dir_ / "home").string() +
                      "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " TIMEOUT_PROGRAM " 120 " DOSBOX_PROGRAM
                      " -conf '" +
                      (dir_ / "dosbox.conf").string() + "' >'" + (dir_ / "dosbox.log").string() + "' 2>&1";
    int rc = std::system(cmd.c_str());
    EXPECT_EQ(rc, 0) << read_file(dir_ / "dosbox.log");
    return read_file(dir_ / "c" / "OUT.TXT");
  }

  fs::path dir_;
};

TEST_P(DosboxAdapter, ReportsWhatTheDetectionFinds) {
  const Row& r = GetParam();
  const Case& c = r.adapter;
  // The whole output is compared, so one extra line fails the case. For svga_s3 the text is "SVGA
  // chipset:  S3", "video memory:  1024 kilobytes" and "SVGA version:  1.30", each ended by \r\n.
  std::string expected = std::string("SVGA chipset:  ") + c.chipset + "\r\n" +
                         "video memory:  " + std::to_string(c.memoryKB) + " kilobytes\r\n" + "SVGA version:  1.30\r\n";
  dostest::run_on(r.pc, [&] { EXPECT_EQ(run(r.pc, c.machine), expected) << c.why; });
}

// DOSBox 0.74's rows keep their names; another PC's carry its name first.
INSTANTIATE_TEST_SUITE_P(Machines, DosboxAdapter, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<Row>& info) {
                           const dostest::Machine& pc = info.param.pc;
                           std::string adapter = info.param.adapter.machine;
                           return pc.name == dostest::default_machine().name ? adapter : pc.name + "_" + adapter;
                         });

}  // namespace
