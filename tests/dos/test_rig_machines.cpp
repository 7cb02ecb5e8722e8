// RIG.COM and the small test programs are 8086 code: on every machine, the
// 8086 and the 286 among them, the rig types a key into TESTSFX.COM,
// snapshots the screen at the key read and at the end, and under /T:
// counts its DOS calls and times its run.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "tests/dos/dosbox_rig.h"

namespace {

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

class RigOnEachMachine : public testing::TestWithParam<dostest::Machine> {};

TEST_P(RigOnEachMachine, TypesTheKeysSnapshotsTheScreensAndCounts) {
  dostest::run_on(GetParam(), [&] {
    dostest::DosboxRig rig;
    rig.set_machine(GetParam());
    rig.add_file(TESTSFX_COM, "TESTSFX.COM");
    rig.add_file(MEMSTAT_COM, "MEMSTAT.COM");
    dostest::RigResult r = rig.run("TESTSFX.COM", "<Enter>", {});
    ASSERT_TRUE(r.dosboxOk) << r.log;
    // Its DOS output goes to the rig's file, its BIOS output to the screen.
    const std::string head = "TESTSFX 1.0  test extractor\r\n  inflating: FILE1.DAT\tok\r\n";
    EXPECT_EQ(r.output.substr(0, head.size()), head) << r.output;
    ASSERT_EQ(r.screens.size(), 2u) << r.log;
    EXPECT_EQ(first_line(r.screens[0]).substr(0, 22), "=== screen 1 key-wait ") << r.screens[0];
    EXPECT_NE(r.screens[0].find("  inflating: FILE4.DAT"), std::string::npos) << r.screens[0];
    EXPECT_EQ(first_line(r.screens[1]).substr(0, 20), "=== screen 2 exit 0 ") << r.screens[1];
    EXPECT_EQ(r.status, 0);

    // The same key again, the run counted: three lines go out through 09h.
    { std::ofstream(rig.drive() / "ENTER.BIN", std::ios::binary).write("\x0D\x1C", 2); }
    std::string log;
    ASSERT_TRUE(rig.run_commands(
        {"C:\\RIG.COM /T:C:\\COUNTS.TXT C:\\ENTER.BIN C:\\SCR.BIN C:\\TESTSFX.COM > OUT.TXT",
         "C:\\RIG.COM C:\\ENTER.BIN C:\\SCR.BIN C:\\MEMSTAT.COM > MEM.TXT"},
        {}, &log))
        << log;
    std::string counts = dostest::read_text(rig.drive() / "COUNTS.TXT");
    EXPECT_TRUE(std::regex_search(counts, std::regex("^status 0\r\nticks \\d+\r\nclock [1-9]\\d*\r\n"))) << counts;
    EXPECT_TRUE(std::regex_search(counts, std::regex("^call 09 3\r$", std::regex::multiline))) << counts;
    EXPECT_TRUE(std::regex_search(counts, std::regex("^call 4C 1\r$", std::regex::multiline))) << counts;
    EXPECT_EQ(dostest::read_text(rig.drive() / "OUT.TXT").substr(0, head.size()), head);
    EXPECT_TRUE(std::regex_search(dostest::read_text(rig.drive() / "MEM.TXT"),
                                  std::regex("^conventional: \\d+ KB\r\nxms free: ")));
  });
}

INSTANTIATE_TEST_SUITE_P(Machines, RigOnEachMachine,
                         testing::ValuesIn(dostest::machines_for(true, dostest::Vcpi::Either)),
                         [](const testing::TestParamInfo<dostest::Machine>& info) { return info.param.name; });

}  // namespace
