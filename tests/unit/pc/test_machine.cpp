/*
 * Tests the PC description and the hardware that a machine built from it shows to programs. The
 * description tests go through parse, which feeds an argument list to the option parser. The
 * hardware tests build a machine directly and make it current before using the CPU or port calls,
 * then clear the current pointer before the machine is destroyed.
 */
#include <gtest/gtest.h>

#include "platform/bios.h"
#include "platform/hw.h"
#include "platform/pc/machine.h"

namespace {

// The argument strings must outlive the call, since argv points into them; taking args by value
// gives the parser its own writable copies. A null err or rest means the caller does not want that
// result.
pc::Description parse(std::vector<std::string> args, std::string* err = nullptr, int* rest = nullptr) {
  std::vector<char*> argv;
  static std::string prog = "dosrun";
  argv.push_back(prog.data());
  for (auto& a : args) argv.push_back(a.data());
  pc::Description d;
  int r = 0;
  std::string e = pc::parse_options(int(argv.size()), argv.data(), d, &r);
  if (err) *err = e;
  if (rest) *rest = r;
  return d;
}

TEST(Description, MountsMachineKeysAndRoundTrip) {
  std::string err;
  int rest = 0;
  auto d = parse({"--mount", "a", "/tmp/d1,label=disk1,ro", "--mount", "A", "/tmp/d2,free=1000",
                  "--empty", "B", "--machine", "cpu=286", "--machine", "dos=3.30", "--machine",
                  "mono", "--machine", "svga=7", "--env", "config=Menu1", "--cd", "c:\\work",
                  "A:\\INSTALL.EXE", "-x"},
                 &err, &rest);
  ASSERT_EQ(err, "");
  // The program name is argv[0] and the options fill 1 to 20, so 21 is the index of
  // A:\INSTALL.EXE; the -x after it is left for the program.
  EXPECT_EQ(rest, 21);
  ASSERT_EQ(d.mounts.size(), 2u);
  EXPECT_EQ(d.mounts[0].letter, 'A');
  EXPECT_EQ(d.mounts[0].label, "DISK1");
  EXPECT_TRUE(d.mounts[0].readOnly);
  EXPECT_EQ(d.mounts[1].freeBytes, 1000);
  EXPECT_EQ(d.cpu, 286);
  EXPECT_EQ(d.dosMajor, 3);
  EXPECT_EQ(d.dosMinor, 30);
  EXPECT_TRUE(d.mono);
  EXPECT_EQ(d.svga, "7");
  EXPECT_EQ(d.env[0].first, "CONFIG");
  EXPECT_EQ(d.env[0].second, "Menu1");
  EXPECT_EQ(d.cd, "C:\\WORK");

  pc::Description back;
  ASSERT_EQ(pc::deserialize(pc::serialize(d), back), "");
  // Comparing the serialized texts checks each field that serialize writes without needing an
  // equality operator.
  EXPECT_EQ(pc::serialize(back), pc::serialize(d));
}

TEST(Description, BadOptionsAreRefused) {
  // Each row has one defect, such as a drive letter that is a digit, a missing value, or a label
  // of 12 characters where DOS allows 11.
  const std::vector<std::vector<std::string>> bad = {
      {"--mount", "1", "/tmp"},        {"--machine", "cpu=186"},  {"--machine", "svga=25"},
      {"--machine", "adapter=xga"},    {"--machine", "what=1"},   {"--env", "=x"},
      {"--mount", "A", "/t,label=TWELVECHARSX"}, {"--keys"},      {"--bogus", "1"},
  };
  for (const auto& b : bad) {
    std::string err;
    parse(b, &err);
    EXPECT_NE(err, "") << b[0] << " " << (b.size() > 1 ? b[1] : "");
  }
}

TEST(Cpu, FlagsBehaveLikeTheConfiguredProcessor) {
  for (int cpu : {86, 286, 386, 486}) {
    pc::Description d;
    d.cpu = cpu;
    pc::Machine m(d);
    pc::set_current(&m);
    // The usual processor detection: bits 12 to 15 stay set on an 8086 even when cleared, and stay
    // clear on a 286 even when set.
    uint16_t cleared = cpu_write_read_flags(0x0FFF & 0x0002);
    uint16_t set = cpu_write_read_flags(0xF002);
    // Bit 18, alignment check, can be set on a 486 but not on a 386. It is compared only from 386
    // up, as older processors have no 32-bit flags.
    uint32_t ac = cpu_write_read_eflags(0x40002) & 0x40000;
    EXPECT_EQ((cleared & 0xF000) == 0xF000, cpu == 86) << cpu;
    EXPECT_EQ((set & 0xF000) == 0, cpu == 286) << cpu;
    if (cpu >= 386) {
      EXPECT_EQ(ac != 0, cpu == 486) << cpu;
    }
    pc::set_current(nullptr);
  }
}

TEST(Cmos, ExtendedMemoryThroughPorts) {
  pc::Description d;
  d.extendedKB = 3072;
  pc::Machine m(d);
  pc::set_current(&m);
  // Port 0x70 selects the CMOS register that 0x71 then reads, so each select must come right
  // before its read. 3072 is 0x0C00: low byte 0x00, high byte 0x0C.
  port_out(0x70, 0x17);
  uint8_t lo = port_in(0x71);
  port_out(0x70, 0x18);
  uint8_t hi = port_in(0x71);
  EXPECT_EQ(lo | (hi << 8), 3072);
  EXPECT_EQ(port_in(0x3FF), 0xFF);  // nothing there
  pc::set_current(nullptr);
}

}  // namespace
