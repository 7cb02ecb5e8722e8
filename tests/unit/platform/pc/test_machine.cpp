/*
 * Checks how option words become a pc::Description and how a machine built from one looks to a DOS
 * program, through BIOS memory, ports, processor flags and file calls. The calls a program makes
 * take no machine argument: they act on the one last given to pc::set_current. A test that builds
 * a machine therefore makes it current first and sets the current machine back to null before that
 * machine is destroyed. Exit hooks belong to the machine that was current when they were
 * registered. The default machine also depends on environment variables, which its fixture saves
 * and puts back.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "tests/support/process.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/hw.h"
#include "platform/pc/machine.h"
#include "platform/process.h"

namespace {

// Puts a program name in front of the words, since parse_options takes an argv as main gets it.
// The pointers refer to the strings in args, which is a copy and lives until the call is over. The
// description comes back even when parsing failed, so a caller that cares must look at err.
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
  auto d = parse({"--mount",   "a",         "/tmp/d1,label=disk1,ro",
                  "--mount",   "A",         "/tmp/d2,free=1000",
                  "--empty",   "B",         "--machine",
                  "cpu=286",   "--machine", "dos=3.30",
                  "--machine", "mono",      "--machine",
                  "svga=7",    "--env",     "config=Menu1",
                  "--cd",      "c:\\work",  "A:\\INSTALL.EXE",
                  "-x"},
                 &err, &rest);
  ASSERT_EQ(err, "");
  // Index 0 is the program name and the options fill 1 to 20, so 21 is A:\INSTALL.EXE. The "-x"
  // after it belongs to that program and is not read as an option.
  EXPECT_EQ(rest, 21);
  // Both --mount a and --mount A add a disk to drive A:, while --empty B adds no mount.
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
  // The variable's name is put in upper case and its value is left as given.
  EXPECT_EQ(d.env[0].first, "CONFIG");
  EXPECT_EQ(d.env[0].second, "Menu1");
  EXPECT_EQ(d.cd, "C:\\WORK");

  pc::Description back;
  ASSERT_EQ(pc::deserialize(pc::serialize(d), back), "");
  // Comparing the serialized texts covers the fields written there without needing a comparison of
  // two descriptions.
  EXPECT_EQ(pc::serialize(back), pc::serialize(d));
}

TEST(Description, BadOptionsAreRefused) {
  // The long label has 12 characters where a DOS volume label holds 11, and --keys comes without
  // its value. The last three versions have three digits, no digit and a sign after the point.
  const std::vector<std::vector<std::string>> bad = {
      {"--mount", "1", "/tmp"},
      {"--machine", "cpu=186"},
      {"--machine", "svga=25"},
      {"--machine", "adapter=xga"},
      {"--machine", "what=1"},
      {"--env", "=x"},
      {"--mount", "A", "/t,label=TWELVECHARSX"},
      {"--keys"},
      {"--bogus", "1"},
      {"--machine", "dos=6.222"},
      {"--machine", "dos=6."},
      {"--machine", "dos=6.-1"},
  };
  for (const auto& b : bad) {
    std::string err;
    parse(b, &err);
    // The --keys entry has no second word, so b[1] may be read only after the size is checked.
    EXPECT_NE(err, "") << b[0] << " " << (b.size() > 1 ? b[1] : "");
  }
}

// The hooks are plain functions without arguments, so they can count their runs only in globals.
// The test sets both counters to zero before it starts.
int g_hookRuns[2];
void hook_a() { ++g_hookRuns[0]; }
void hook_b() { ++g_hookRuns[1]; }

TEST(ExitHooks, BelongToTheirMachineAndRunOnceWhenItGoes) {
  g_hookRuns[0] = g_hookRuns[1] = 0;
  // Machine a is made outside the block so that it outlives b; each one's end can then be watched
  // separately.
  auto a = std::make_unique<pc::Machine>(pc::Description{});
  {
    pc::Machine b{pc::Description{}};
    pc::set_current(a.get());
    EXPECT_EQ(register_exit_hook(hook_a), 0);
    EXPECT_EQ(register_exit_hook(hook_a), 0);  // kept once
    pc::set_current(&b);
    EXPECT_EQ(register_exit_hook(hook_b), 0);
    // Ending b's program runs b's hook only.
    pc::run_exit_hooks();
    EXPECT_EQ(g_hookRuns[0], 0);
    EXPECT_EQ(g_hookRuns[1], 1);
    // Registered again after the run, so that a hook is waiting when b is destroyed at the end of
    // the block. That takes its count from 1 to 2.
    EXPECT_EQ(register_exit_hook(hook_b), 0);
    pc::set_current(nullptr);
  }
  // b went with its hook still waiting: it ran then.
  EXPECT_EQ(g_hookRuns[1], 2);
  EXPECT_EQ(g_hookRuns[0], 0);
  a.reset();
  // hook_a was registered twice but ran once. It ran from the machine's destruction, with no
  // current machine set.
  EXPECT_EQ(g_hookRuns[0], 1);
  // No machine, no table.
  EXPECT_EQ(register_exit_hook(hook_a), -1);
}

// Each refusal says what was wrong with the words given.
TEST(Description, RefusalsNameWhatWasGiven) {
  // The mounts use a directory that exists, so a missing path cannot be the reason for a refusal.
  std::string dir = testing::TempDir();
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--mount", "C", dir, "--mount", "c", dir}, "--mount C: given twice (only A: and B: take a set of disks)"},
      {{"--mount", "A", dir + ",label=X,rw"}, "--mount: unknown option 'rw'"},
      {{"--mount", "A", dir + ",size=3"}, "--mount: unknown option 'size=3'"},
      {{"--machine", "svga=999"}, "no chip '999'"},
      {{"--machine", "svga=tsengx"}, "no chip 'tsengx'"},
  };
  for (const auto& c : cases) {
    std::string err;
    parse(c.args, &err);
    EXPECT_NE(err.find(c.says), std::string::npos) << c.args[0] << " " << c.args[1] << ": " << err;
  }
  std::string err;
  // A: and B: may be given more than once, and "a" counts as the same drive as "A". All four disks
  // are kept.
  auto d = parse({"--mount", "A", dir, "--mount", "a", dir, "--mount", "B", dir, "--mount", "B", dir}, &err);
  EXPECT_EQ(err, "");
  EXPECT_EQ(d.mounts.size(), 4u);
  // A comma may belong to the directory's own name.
  std::filesystem::create_directories(dir + "/with,comma");
  // Of the two commas only the last one starts an option: the path keeps "with,comma" and loses
  // ",ro".
  d = parse({"--mount", "A", dir + "/with,comma,ro"}, &err);
  EXPECT_EQ(err, "");
  EXPECT_EQ(d.mounts.at(0).path, dir + "/with,comma");
  std::filesystem::remove_all(dir + "/with,comma");

  // Chips by name or number; a chip only on a VGA.
  d = parse({"--machine", "svga=ET4000"}, &err);
  // The name is stored as the chip's number in text form, so ET4000 and 18 give the same
  // description.
  EXPECT_EQ(d.svga, "18");
  EXPECT_EQ(pc::check_description(d), "");
  for (const char* adapter : {"mda", "cga", "ega", "mcga", "hercules"}) {
    d = parse({"--machine", std::string("adapter=") + adapter, "--machine", "svga=18"}, &err);
    // The clash is looked for in check_description, which sees adapter and chip together. The same
    // adapter passes below without the chip, so it is the pair that is refused.
    EXPECT_NE(pc::check_description(d).find(std::string("adapter=") + adapter + " cannot carry one"), std::string::npos)
        << adapter;
    d = parse({"--machine", std::string("adapter=") + adapter}, &err);
    EXPECT_EQ(pc::check_description(d), "") << adapter;
  }
}

// A monochrome monitor on a VGA: the BIOS starts in mode 07h with the CRTC
// at 3B4h, and the card's registers answer there.
TEST(Video, MonochromeVgaStartsInMode7) {
  for (bool mono : {false, true}) {
    pc::Description d;
    d.mono = mono;
    pc::Machine m(d);
    pc::set_current(&m);
    // 0449h is the BIOS data area's current video mode, and the word at 0463h, low byte first, is
    // the base port of the CRTC.
    EXPECT_EQ(m.memory[0x449], mono ? 0x07 : 0x03) << mono;
    EXPECT_EQ(m.memory[0x463] | (m.memory[0x464] << 8), mono ? 0x3B4 : 0x3D4) << mono;
    // Bit 0 of the VGA's miscellaneous output register, read at 3CCh, selects the port range: 1
    // for 3Dxh, 0 for 3Bxh.
    EXPECT_EQ(port_in(0x3CC) & 1, mono ? 0 : 1) << mono;
    pc::set_current(nullptr);
  }
}

TEST(Description, DosVersionsAreWrittenAsDosNamesThem) {
  // One digit after the point is tenths: DOS 3.3 reports minor version 30.
  const struct {
    const char* value;
    int major, minor;
  } cases[] = {{"dos=3.3", 3, 30}, {"dos=3.30", 3, 30}, {"dos=6.22", 6, 22}, {"dos=5.0", 5, 0}, {"dos=4.01", 4, 1}};
  // Two digits are taken as they stand: .22 is 22 and .01 is 1. A single digit is multiplied by
  // ten, so .3 is 30 and .0 stays 0.
  for (const auto& c : cases) {
    std::string err;
    pc::Description d = parse({"--machine", c.value}, &err);
    ASSERT_EQ(err, "") << c.value;
    EXPECT_EQ(d.dosMajor, c.major) << c.value;
    EXPECT_EQ(d.dosMinor, c.minor) << c.value;
  }
}

// The machine without DOSPC: A: the program's directory, C: a private
// directory of the user's that only a use of C: creates.
class DefaultMachine : public ::testing::Test {
 protected:
  // Must be declared before tmp, which is initialized from its path.
  testsupport::TempDir scratch{"dospc-default"};
  std::string tmp = scratch.path;
  // An empty optional means the variable was not set. TearDown then removes it instead of setting
  // it to an empty string, which is a different state.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  void SetUp() override {
    ASSERT_FALSE(tmp.empty());
    for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
      const char* v = std::getenv(name);
      saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }
  static void set(const char* name, const char* value) {
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  // The marker for a missing C: is a string like any other, so the tables below can expect it in
  // place of a path.
  static std::string c_path(const pc::Description& d) {
    for (const auto& m : d.mounts)
      if (m.letter == 'C') return m.path;
    return "(no C:)";
  }
};

TEST_F(DefaultMachine, DrivesProgramPathAndCurrentDrive) {
  set("XDG_DATA_HOME", (tmp + "/data").c_str());
  // The path is split at its last slash: the directory becomes A: and the file name, in upper
  // case, the program started from there.
  pc::Description d = pc::default_description("/opt/kit/install");
  ASSERT_EQ(d.mounts.size(), 2u);
  EXPECT_EQ(d.mounts[0].letter, 'A');
  EXPECT_EQ(d.mounts[0].path, "/opt/kit");
  EXPECT_EQ(c_path(d), tmp + "/data/dospc/c");
  EXPECT_EQ(d.program, "A:\\INSTALL");
  EXPECT_EQ(d.cd, "A:\\");

  // Where C: lives: XDG_DATA_HOME when absolute, else the home directory's
  // .local/share; never a shared directory.
  std::string home = tmp + "/home";
  // With HOME unset or empty the account's own entry in the user database decides. The expected
  // path is worked out from the same entry, and without an absolute home there is no C: at all.
  struct passwd* pw = ::getpwuid(::getuid());
  std::string account =
      pw && pw->pw_dir && pw->pw_dir[0] == '/' ? std::string(pw->pw_dir) + "/.local/share/dospc/c" : "(no C:)";
  const struct {
    const char* xdg;
    const char* home;
    std::string c;
  } cases[] = {
      {"relative/data", home.c_str(), home + "/.local/share/dospc/c"},
      {"", home.c_str(), home + "/.local/share/dospc/c"},
      {nullptr, nullptr, account},
      {nullptr, "", account},
  };
  // Each row sets or removes both variables, so nothing carries over from the row before.
  for (const auto& c : cases) {
    set("XDG_DATA_HOME", c.xdg);
    set("HOME", c.home);
    EXPECT_EQ(c_path(pc::default_description("/opt/kit/install")), c.c)
        << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
  }
}

TEST_F(DefaultMachine, CIsMadeOnlyWhenFirstUsed) {
  set("XDG_DATA_HOME", (tmp + "/data").c_str());
  std::filesystem::create_directory(tmp + "/kit");
  pc::Description d = pc::default_description(tmp + "/kit/install");
  {
    pc::Machine m(d);
    pc::set_current(&m);
    // Drives count from 0 here, so 0 is A:.
    EXPECT_EQ(dos_get_drive(), 0);
    EXPECT_FALSE(std::filesystem::exists(tmp + "/data")) << "a program that never uses C: leaves no trace";
    int16_t h = -1;
    ASSERT_EQ(dos_create("C:\\LOG.TXT", 0, &h), 0);
    dos_close(h);
    pc::set_current(nullptr);
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(tmp + "/data/dospc/c/LOG.TXT"));
  // The mask keeps the permission bits alone; the directory must be open to its owner and to
  // nobody else.
  EXPECT_EQ(std::filesystem::status(tmp + "/data/dospc").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  // A mount of the launcher names a directory that must be there.
  pc::MountSpec e;
  // Unlike the default C:, this drive is not created on use: the call fails and the host directory
  // stays missing.
  e.letter = 'E';
  e.path = tmp + "/missing";
  d.mounts.push_back(e);
  pc::Machine m(d);
  pc::set_current(&m);
  int16_t h = -1;
  EXPECT_NE(dos_create("E:\\X.TXT", 0, &h), 0);
  EXPECT_FALSE(std::filesystem::exists(tmp + "/missing"));
  pc::set_current(nullptr);
}

TEST(Cpu, FlagsBehaveLikeTheConfiguredProcessor) {
  for (int cpu : {86, 286, 386, 486}) {
    pc::Description d;
    d.cpu = cpu;
    pc::Machine m(d);
    pc::set_current(&m);
    // The argument comes to 0002h, which asks for bits 12 to 15 clear. An 8086 reads them back as
    // ones all the same.
    uint16_t cleared = cpu_write_read_flags(0x0FFF & 0x0002);
    // Asks for bits 12 to 15 set. A 286 in real mode reads them back as zeros, while a 386 or 486
    // keeps some of them.
    uint16_t set = cpu_write_read_flags(0xF002);
    // 40000h is bit 18, the alignment check flag. It can be set on a 486 but not on a 386, and the
    // test looks at it only where 32-bit flags exist.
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
  // Port 70h selects the CMOS register that port 71h then reads, so each read needs its own
  // selection first. Registers 17h and 18h hold the low and high byte of the size: 3072 is 0C00h,
  // so they give 00h and 0Ch.
  port_out(0x70, 0x17);
  uint8_t lo = port_in(0x71);
  port_out(0x70, 0x18);
  uint8_t hi = port_in(0x71);
  EXPECT_EQ(lo | (hi << 8), 3072);
  EXPECT_EQ(port_in(0x3FF), 0xFF);  // nothing there
  pc::set_current(nullptr);
}

}  // namespace
