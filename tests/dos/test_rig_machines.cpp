// RIG.COM and the small programs of ours are 8086 code: on every machine,
// the 8086 and the 286 among them, the rig types a key into TESTSFX.COM,
// snapshots the screen at the key read and at the end, and under /T:
// counts its DOS calls and times its run. PKUNZIP.COM, with its 16-bit
// int, takes what the host build takes.
#include <gtest/gtest.h>

#include <cstdint>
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
    ASSERT_TRUE(rig.run_commands({"C:\\RIG.COM /T:C:\\COUNTS.TXT C:\\ENTER.BIN C:\\SCR.BIN C:\\TESTSFX.COM > OUT.TXT",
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

// A deflated member whose block has no distance code at all (one code of
// length 0: only literals), as RFC 1951 allows; zlib never writes one.
// Literal/length code: 'A' 0, 'B' 10, end of block 11; "ABBA".
TEST(Pkunzip16, TakesABlockWithoutDistanceCodes) {
  const std::string raw("\x05\xC0\x01\x09\x00\x00\x00\x80\xA0\x6D\xF6\x7F\x54\x28\x03", 15);
  const std::string name = "ABBA.TXT";
  const uint32_t crc = 0xB266E56B;  // of "ABBA"
  auto le = [](uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += char(v >> (8 * i) & 0xFF);
    return out;
  };
  // Version 2.0, deflated, a DOS date; sizes 15 and 4.
  std::string sizes = le(crc, 4) + le(uint32_t(raw.size()), 4) + le(4, 4) + le(uint32_t(name.size()), 2) + le(0, 2);
  std::string local = le(0x04034B50, 4) + le(20, 2) + le(0, 2) + le(8, 2) + le(0, 2) + le(0x21, 2) + sizes + name + raw;
  std::string central = le(0x02014B50, 4) + le(20, 2) + le(20, 2) + le(0, 2) + le(8, 2) + le(0, 2) + le(0x21, 2) +
                        sizes + le(0, 2) + le(0, 2) + le(0, 2) + le(0x20, 4) + le(0, 4) + name;
  std::string end = le(0x06054B50, 4) + le(0, 2) + le(0, 2) + le(1, 2) + le(1, 2) + le(uint32_t(central.size()), 4) +
                    le(uint32_t(local.size()), 4) + le(0, 2);
  dostest::DosboxRig rig;
  rig.add_file(PKUNZIP_COM, "PKUNZIP.COM");
  { std::ofstream(rig.drive() / "E.ZIP", std::ios::binary) << local << central << end; }
  std::string log;
  ASSERT_TRUE(rig.run_commands({"MKDIR C:\\OUT", "C:\\PKUNZIP.COM C:\\E.ZIP -d C:\\OUT\\ > C:\\UNZIP.TXT"}, {}, &log))
      << log;
  EXPECT_EQ(dostest::read_text(rig.drive() / "OUT" / "ABBA.TXT"), "ABBA")
      << dostest::read_text(rig.drive() / "UNZIP.TXT");
}

}  // namespace
