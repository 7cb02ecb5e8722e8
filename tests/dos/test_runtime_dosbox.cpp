// The 32-bit DOS runtime under DOSBox on each memory-manager setting:
// DXTEST.EXE reports the machine's memory, writes and reads back a file,
// starts MEMSTAT.COM through the command interpreter, takes and grows 1 MB
// (and checks its block moves), reads the rig's keys, shows a screen and
// ends in a processor exception. MEMSTAT before and after the run shows the
// machine left as found.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "tests/dos/dosbox_rig.h"

namespace {

struct Setting {
  dostest::Machine machine;
  const char* start;  // DXTEST's first line
};

// Each machine that has a 386, and those without a VCPI server also without
// one or both memory managers.
std::vector<Setting> settings() {
  std::vector<Setting> out;
  for (const dostest::Machine& m : dostest::machines_for(false, dostest::Vcpi::Either)) {
    if (m.vcpi) {
      out.push_back({m, "runtime: VCPI mode, heap in VCPI pages"});
      continue;
    }
    out.push_back({m, "runtime: raw mode, heap in XMS"});
    dostest::Machine xmsOnly = m, none = m;
    xmsOnly.name += "_xms_only";
    xmsOnly.settings.insert(xmsOnly.settings.begin(), {"xms=true", "ems=false"});
    out.push_back({xmsOnly, "runtime: raw mode, heap in XMS"});
    none.name += "_no_managers";
    none.settings.insert(none.settings.begin(), {"xms=false", "ems=false"});
    out.push_back({none, "runtime: raw mode, heap in BIOS extended memory"});
  }
  return out;
}

void PrintTo(const Setting& s, std::ostream* os) { *os << s.machine.name; }

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

// Row r (from 1) of a snapshot's glyphs.
std::string screen_row(const std::string& screen, int r) { return lines(screen).at(size_t(r)); }
std::string attribute_row(const std::string& screen, int r) { return lines(screen).at(size_t(26 + r)); }

void whole_round(const Setting& s);

class RuntimeUnderDosbox : public testing::TestWithParam<Setting> {};

TEST_P(RuntimeUnderDosbox, RunsTheWholeRoundAndLeavesTheMachineAsFound) {
  const Setting& s = GetParam();
  dostest::run_on(s.machine, [&] { whole_round(s); });
}

// The whole round of DXTEST.EXE on one machine.
void whole_round(const Setting& s) {
  dostest::DosboxRig rig;
  rig.set_machine(s.machine);
  rig.add_file(DXTEST_EXE, "DXTEST.EXE");
  rig.add_file(MEMSTAT_COM, "MEMSTAT.COM");
  dostest::RigResult r =
      rig.run("DXTEST.EXE one two", "ab<F1>", {}, {"MEMSTAT.COM > BEFORE.TXT"}, {"MEMSTAT.COM > AFTER.TXT"});
  ASSERT_TRUE(r.dosboxOk) << r.log;

  std::string before = dostest::read_text(rig.drive() / "BEFORE.TXT");
  std::vector<std::string> bare = lines(before);
  ASSERT_GE(bare.size(), 3u) << before;
  std::vector<std::string> out = lines(r.output);
  ASSERT_GE(out.size(), 18u) << r.output;
  EXPECT_EQ(out[0], s.start);
  // The machine's memory as it was before the program took any, as
  // MEMSTAT saw it before the run ("none": no manager, 0).
  auto amount = [](const std::string& line) {
    size_t at = line.find(": ");
    return at == std::string::npos || line.compare(at + 2, 4, "none") == 0 ? 0 : std::stoi(line.substr(at + 2));
  };
  int xmsBefore = amount(bare[1]), emsBefore = amount(bare[2]);
  EXPECT_EQ(out[1], "machine: xms " + std::to_string(xmsBefore) + " KB, ems " + std::to_string(emsBefore) + " pages")
      << before;
  EXPECT_EQ(out[2], "arguments: one two");
  EXPECT_EQ(out[3], "file: ok");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(out[4], m, std::regex("conventional: (\\d+) KB"))) << out[4];
  int childKB = std::stoi(m[1]);
  EXPECT_GE(childKB, 400);
  testing::Test::RecordProperty("child_conventional_kb", childKB);
  // The extender has taken what the program needs so far, no more than
  // 1 MB: the child has the rest.
  EXPECT_GE(amount(out[5]), xmsBefore - 1024) << out[5];
  EXPECT_GE(amount(out[6]), emsBefore - 64) << out[6];
  EXPECT_EQ(out[12], "child status: 0");
  // The 1 MB block grown to 1.5 MB needs both at once beside the rest of
  // the heap: more than the 2.6 MB that DOSBox-X's 4 MB PC has free beside
  // its memory manager.
  if (std::max(xmsBefore, emsBefore * 16) >= 2816) {
    EXPECT_EQ(out[13], "memory: ok") << before;
  }
  EXPECT_EQ(out[14], "clock: ok");
  EXPECT_EQ(out[15], "key: 1E61");
  EXPECT_EQ(out[16], "key: 3062");
  EXPECT_EQ(out[17], "key: 3B00");
  EXPECT_EQ(out.size(), 18u) << "nothing may run after the exception:\n" << r.output;

  // Three key reads and the end; the status of the exception.
  ASSERT_EQ(r.screens.size(), 4u);
  EXPECT_EQ(lines(r.screens[0])[0], "=== screen 1 key-wait cursor=3,9 shape=0607 mode=03");
  EXPECT_EQ(screen_row(r.screens[0], 1),
            " DOS runtime test                                                               ");
  std::string titleBar;
  for (int i = 0; i < 80; ++i) titleBar += "1F";
  EXPECT_EQ(attribute_row(r.screens[0], 1), titleBar);
  EXPECT_EQ(screen_row(r.screens[1], 3).substr(0, 12), "  Keys: 1E61");
  EXPECT_EQ(lines(r.screens[1])[0], "=== screen 2 key-wait cursor=3,14 shape=0607 mode=03");
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(lines(r.screens[3])[0].substr(0, 20), "=== screen 4 exit 25");
  EXPECT_TRUE(std::regex_search(r.screens[3], std::regex("Processor exception 0D at 0008:[0-9A-F]{8} error 00001234")))
      << r.screens[3];
  // At the start of a screen line: not drawn in the child window that
  // was hooked when the exception came (its left edge is column 6).
  EXPECT_TRUE(std::regex_search(r.screens[3], std::regex("\nEAX=00001234 EBX=[0-9A-F]{8}"))) << r.screens[3];

  EXPECT_EQ(dostest::read_text(rig.drive() / "AFTER.TXT"), before);
}

INSTANTIATE_TEST_SUITE_P(Settings, RuntimeUnderDosbox, testing::ValuesIn(settings()),
                         [](const testing::TestParamInfo<Setting>& info) { return info.param.machine.name; });

// Virtual-8086 mode without a VCPI server (DOSBox's EMS answers INT 67h
// DE00h with 84h; without EMS there is no INT 67h at all) and without a
// DPMI host: one line, status 1, nothing left behind.
TEST(RuntimeUnderDosboxV86WithoutVcpi, RefusesWithOneLine) {
  for (const std::vector<std::string>& settings :
       {std::vector<std::string>{"ems=true"}, std::vector<std::string>{"ems=false"}}) {
    SCOPED_TRACE(settings[0]);
    dostest::DosboxRig rig;
    rig.add_file(DXV86_EXE, "DXV86.EXE");
    rig.add_file(MEMSTAT_COM, "MEMSTAT.COM");
    dostest::RigResult r =
        rig.run("DXV86.EXE", "", settings, {"MEMSTAT.COM > BEFORE.TXT"}, {"MEMSTAT.COM > AFTER.TXT"});
    ASSERT_TRUE(r.dosboxOk) << r.log;
    EXPECT_EQ(r.output, "This program needs real-mode DOS or a VCPI memory manager.\r\n");
    EXPECT_EQ(r.status, 1);
    std::string before = dostest::read_text(rig.drive() / "BEFORE.TXT");
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(dostest::read_text(rig.drive() / "AFTER.TXT"), before);
  }
}

// No extended memory and too little conventional memory for a heap: one
// line and status 1, and DOS goes on.
TEST(RuntimeUnderDosboxShortOfMemory, SaysSoAndEndsWithStatusOne) {
  dostest::DosboxRig rig;
  rig.add_file(DXTEST_EXE, "DXTEST.EXE");
  rig.add_file(EATMEM_COM, "EATMEM.COM");
  std::string log;
  ASSERT_TRUE(rig.run_commands({"EATMEM.COM", "DXTEST.EXE > OUT.TXT", "IF ERRORLEVEL 1 ECHO 1 > LEVEL1.TXT",
                                "IF ERRORLEVEL 2 ECHO 2 > LEVEL2.TXT", "ECHO alive > AFTER.TXT"},
                               {"xms=false", "ems=false", "[dosbox]", "memsize=1"}, &log))
      << log;
  EXPECT_EQ(dostest::read_text(rig.drive() / "OUT.TXT"), "Not enough memory to run this program.\r\n");
  // The shell truncates a redirection target even when the IF fails.
  EXPECT_EQ(dostest::read_text(rig.drive() / "LEVEL1.TXT"), "1\r\n");
  EXPECT_EQ(dostest::read_text(rig.drive() / "LEVEL2.TXT"), "");
  EXPECT_EQ(dostest::read_text(rig.drive() / "AFTER.TXT"), "alive\r\n");
}

// RIG.COM /T: counts the program's own DOS calls, not the rig's: MEMSTAT
// writes its lines to standard output (a device, no sectors) and ends.
TEST(DosboxRigCounts, CountTheProgramsCallsByFunctionAndTransfer) {
  dostest::DosboxRig rig;
  rig.add_file(MEMSTAT_COM, "MEMSTAT.COM");
  { std::ofstream(rig.drive() / "NOKEYS.BIN", std::ios::binary).write("\xFF\xFF", 2); }
  std::string log;
  ASSERT_TRUE(rig.run_commands({"C:\\RIG.COM /T:C:\\COUNTS.TXT C:\\NOKEYS.BIN C:\\SCR.BIN C:\\MEMSTAT.COM > OUT.TXT"},
                               {}, &log))
      << log;
  std::string counts = dostest::read_text(rig.drive() / "COUNTS.TXT");
  std::string out = dostest::read_text(rig.drive() / "OUT.TXT");
  int lines = int(std::count(out.begin(), out.end(), '\n'));
  ASSERT_GT(lines, 0) << out;
  std::smatch m;
  EXPECT_TRUE(std::regex_search(counts, std::regex("^status 0\r$", std::regex::multiline))) << counts;
  EXPECT_TRUE(std::regex_search(counts, std::regex("^call 4C 1\r$", std::regex::multiline))) << counts;
  ASSERT_TRUE(std::regex_search(counts, m, std::regex("^write (\\d+) (\\d+) (\\d+) 0 0 0 (\\d+)\r$",
                                                      std::regex::multiline)))
      << counts;
  EXPECT_EQ(m[1], m[4]) << "every write went to standard output";
  EXPECT_EQ(m[2], m[3]);
  EXPECT_EQ(std::stoul(m[3]), out.size());
  EXPECT_TRUE(std::regex_search(counts, std::regex("^call 40 " + std::string(m[1]) + "\r$", std::regex::multiline)))
      << counts;
  // No call of the rig's own (the counts file, the screens) is counted.
  EXPECT_FALSE(std::regex_search(counts, std::regex("^call 3C ", std::regex::multiline))) << counts;
}

TEST(DosboxRigKeys, ScriptTokensBecomeBiosKeyWords) {
  EXPECT_EQ(dostest::bios_keys("aZ<Enter> <Esc><F1><Up><Space>1"),
            (std::vector<unsigned>{0x1E61, 0x2C5A, 0x1C0D, 0x011B, 0x3B00, 0x4800, 0x3920, 0x0231}));
  EXPECT_THROW(dostest::bios_keys("<Swap A>"), std::runtime_error);
  EXPECT_THROW(dostest::bios_keys("<Nonsense>"), std::runtime_error);
}

// Each disk action takes the drive's disk out and puts the new one in, by
// the emulated PC's rules: the next disk wraps round, one the set does not
// have leaves the drive empty. What the drive then holds (FE00h + 4 x drive
// + medium) is for the rig's critical errors: an empty drive is the rig's
// word only, a write-protected disk is mounted and marked.
TEST(DosboxRigKeys, DiskActionsBecomeMountCommands) {
  dostest::DiskSets sets = {{'A', {{"/d1", "ONE"}, {"/d2", "TWO"}}}, {'B', {{"/d3", "RO", true}}}};
  std::vector<std::string> mounts;
  EXPECT_EQ(dostest::bios_keys("<Swap A>y<Swap A><Eject A><Disk A 2><Disk A 3><Disk B 1>", sets, &mounts),
            (std::vector<unsigned>{0xFF00, 0xFF01, 0xFE00, 0x1579, 0xFF00, 0xFF02, 0xFE00, 0xFE02, 0xFF00, 0xFF01,
                                   0xFE00, 0xFE02, 0xFF03, 0xFF04, 0xFE05}));
  EXPECT_EQ(mounts, (std::vector<std::string>{"-u A", "A /d2 -t floppy -label TWO", "A /d1 -t floppy -label ONE",
                                              "-u B", "B /d3 -t floppy -label RO"}));
  EXPECT_THROW(dostest::bios_keys("<Swap D>", sets), std::runtime_error);
}

}  // namespace
