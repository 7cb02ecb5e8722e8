// The DOSBox rig itself: what RIG.COM counts of a program's DOS calls, and
// how a key script becomes BIOS key words and disk changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "tests/dos/dosbox_rig.h"

namespace {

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
  ASSERT_TRUE(
      std::regex_search(counts, m, std::regex("^write (\\d+) (\\d+) (\\d+) 0 0 0 (\\d+)\r$", std::regex::multiline)))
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
