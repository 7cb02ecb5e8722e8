// The DOSBox-X runner on each of its PCs: a host directory goes in with
// its dates and read-only flag, DOS changes it, and it comes back as DOS
// left it, with the text screen at the end; the PC has the processor it is
// listed with; a run that does not end stops at its time limit.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <utime.h>

#include <fstream>
#include <sstream>

#include "tests/dos/machines.h"

namespace fs = std::filesystem;

namespace {

constexpr time_t kDated = 1262347200;  // 1 Jan 2010 12:00 UTC

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Scratch {
 public:
  Scratch() {
    char tmpl[] = "/tmp/dosboxx-runner-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
    fs::create_directories(dir_ / "c");
    fs::create_directories(dir_ / "work");
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  const fs::path& dir() const { return dir_; }
  fs::path c() const { return dir_ / "c"; }
  fs::path work() const { return dir_ / "work"; }
  // A conf of the machine's lines with these autoexec commands after C:.
  fs::path conf(const dostest::Machine& m, const std::vector<std::string>& commands) const {
    std::ofstream out(dir_ / "dosbox.conf");
    out << "[mixer]\nnosound=true\n[dos]\n";
    for (const std::string& line : m.settings) out << line << "\n";
    out << "[autoexec]\nmount c \"" << c().string() << "\"\nc:\n";
    for (const std::string& line : commands) out << line << "\n";
    return dir_ / "dosbox.conf";
  }

 private:
  fs::path dir_;
};

std::vector<dostest::Machine> dosboxx_machines() {
  std::vector<dostest::Machine> out;
  for (const dostest::Machine& m : dostest::machines())
    if (m.emulator == dostest::Emulator::DosboxX) out.push_back(m);
  return out;
}

class DosboxxRunner : public testing::TestWithParam<dostest::Machine> {};

TEST_P(DosboxxRunner, GivesTheDriveBackAsDosLeftIt) {
  const dostest::Machine& m = GetParam();
  Scratch s;
  std::ofstream(s.c() / "A.TXT") << "alpha\r\n";
  std::ofstream(s.c() / "GONE.TXT") << "gone\r\n";
  std::ofstream(s.c() / "RO.TXT") << "kept\r\n";
  struct utimbuf t = {kDated, kDated};
  utime((s.c() / "A.TXT").c_str(), &t);
  fs::permissions(s.c() / "RO.TXT", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  fs::copy_file(CPUTYPE_COM, s.c() / "CPUTYPE.COM");
  dostest::DosboxxRun r =
      dostest::run_dosboxx(s.conf(m, {"type A.TXT > B.TXT", "del GONE.TXT", "md NEW", "echo new> NEW\\X.TXT",
                                      "CPUTYPE.COM > CPU.TXT", "@cls", "@echo on the screen"}),
                           {s.c()}, s.work(), 60, true);
  ASSERT_EQ(r.status, 0) << r.log << r.console;
  EXPECT_EQ(read_all(s.c() / "B.TXT"), "alpha\r\n");
  EXPECT_FALSE(fs::exists(s.c() / "GONE.TXT"));
  EXPECT_EQ(read_all(s.c() / "NEW" / "X.TXT"), "new\r\n");
  // The PC has the processor it is listed with.
  EXPECT_EQ(read_all(s.c() / "CPU.TXT"), m.cpu == 86    ? "cpu: 8086\r\n"
                                         : m.cpu == 286 ? "cpu: 286\r\n"
                                                        : "cpu: 386 or later\r\n");
  struct stat st;
  ASSERT_EQ(stat((s.c() / "A.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, kDated);
  ASSERT_EQ(stat((s.c() / "RO.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & S_IWUSR, 0u) << "the read-only flag";
  EXPECT_EQ(read_all(s.c() / "RO.TXT"), "kept\r\n");

  // Mode 3, the cursor below the echo, and its text at the top.
  ASSERT_EQ(r.screen.size(), 3u + 4000u);
  EXPECT_EQ(r.screen[0], 3);
  std::string top;
  for (size_t i = 0; i < 80; ++i) top += r.screen[3 + 2 * i];
  EXPECT_EQ(top.find("on the screen"), 0u) << top;
  EXPECT_NE(r.console.find("on the screen"), std::string::npos) << r.console;
}

INSTANTIATE_TEST_SUITE_P(Machines, DosboxxRunner, testing::ValuesIn(dosboxx_machines()),
                         [](const testing::TestParamInfo<dostest::Machine>& i) { return i.param.name; });

TEST(DosboxxRunnerLimit, EndsARunThatWaitsAtItsTimeLimit) {
  Scratch s;
  std::ofstream(s.c() / "KEEP.TXT") << "kept\r\n";
  dostest::DosboxxRun r =
      dostest::run_dosboxx(s.conf(dosboxx_machines().front(), {"echo x> W.TXT", "pause"}), {s.c()}, s.work(), 5);
  EXPECT_EQ(r.status, 1) << r.log;
  EXPECT_NE(r.log.find("time limit"), std::string::npos) << r.log;
  // What DOS wrote before the limit still comes back.
  EXPECT_EQ(read_all(s.c() / "W.TXT"), "x\r\n");
}

}  // namespace
