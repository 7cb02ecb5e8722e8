// Key scripts, the key queue with its snapshots, the clock, beep and reboot.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/unit/platform/pc/machine_fixture.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/pc/keyboard/key_script.h"
#include "platform/pc/keyboard/keyboard_state.h"

namespace {

using harness::MachineTest;

// Items in short form: a character code in decimal, 0/XX for an extended
// key, or the action.
std::string describe(const std::vector<pc::KeyItem>& items) {
  std::string out;
  char buf[32];
  for (const pc::KeyItem& i : items) {
    if (!out.empty()) out += ' ';
    switch (i.kind) {
      case pc::KeyItem::Key:
        // A zero first byte marks an extended key, and then the second byte tells which: 0 and 3Bh
        // print as "0/3B". Otherwise the first byte is the character, so 'a' prints as "97".
        if (i.first == 0) std::snprintf(buf, sizeof buf, "0/%02X", i.second);
        else std::snprintf(buf, sizeof buf, "%d", i.first);
        break;
      case pc::KeyItem::Swap: std::snprintf(buf, sizeof buf, "swap-%c", i.drive); break;
      case pc::KeyItem::Eject: std::snprintf(buf, sizeof buf, "eject-%c", i.drive); break;
      case pc::KeyItem::Disk: std::snprintf(buf, sizeof buf, "disk-%c-%d", i.drive, i.disk); break;
    }
    out += buf;
  }
  return out;
}

// Each script must parse with an empty error text, and its items are compared in the short form of
// describe. Blanks and line ends between tokens type nothing: "  n  \t<Esc>\n\n" gives just 110
// and 27, so Enter has to be written by name.
TEST(KeyScript, ParsesTextNamesCommentsAndActions) {
  struct Case {
    const char* script;
    const char* items;
  } cases[] = {
      {"abc", "97 98 99"},
      {"y<Enter>", "121 13"},
      {"  n  \t<Esc>\n\n", "110 27"},
      {"<F1> <F2> <F10> <Up> <Down> <Left> <Right>", "0/3B 0/3C 0/44 0/48 0/50 0/4B 0/4D"},
      {"<Home><End><PgUp><PgDn><Ins><Del><ShiftTab>", "0/47 0/4F 0/49 0/51 0/52 0/53 0/0F"},
      {"<Tab><Space><Backspace>", "9 32 8"},
      {"<enter> <PGUP>", "13 0/49"},  // names in any case
      {"<Lt>x> <Lt>", "60 120 62 60"},
      {"a # a comment <Bogus>\nb", "97 98"},
      {"# only a comment", ""},
      {"x#y", "120 35 121"},  // "#" inside a token is typed
      {"C:\\GAMES", "67 58 92 71 65 77 69 83"},
      {"\xc3\xa9\xe2\x96\x91", "130 176"},  // UTF-8 as code page 437
      {"<Swap a> x <Eject B:> <Disk A 2> <disk  c  12>", "swap-A 120 eject-B disk-A-2 disk-C-12"},
      {"a\r\nb\r\n", "97 98"},
      // A quoted string types what it holds, blanks, "<" and "#" included.
      {"\"C:\\MY APP\" <Enter>", "67 58 92 77 89 32 65 80 80 13"},
      {"\"a  # <b>\"", "97 32 32 35 32 60 98 62"},
      {"\"\"x", "120"},
      {"say\"hi\" <Quote>", "115 97 121 34 104 105 34 34"},  // a quote inside a token is typed
  };
  for (const Case& c : cases) {
    std::vector<pc::KeyItem> items;
    EXPECT_EQ(pc::parse_key_script(c.script, items), "") << c.script;
    EXPECT_EQ(describe(items), c.items) << c.script;
  }
}

TEST(KeyScript, RefusesBadScriptsWithTheLine) {
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"<Bogus>", "line 1: unknown key <Bogus>"},
      {"ok\n  <Enter", "line 2: \"<\" without \">\" (type it as <Lt>)"},
      {"<>", "line 1: empty key name <>"},
      {"<Swap>", "line 1: <Swap> needs one drive letter"},
      {"<Swap AB>", "line 1: <Swap AB> needs one drive letter"},
      {"<Eject 1>", "line 1: <Eject 1> needs one drive letter"},
      {"<Disk A>", "line 1: <Disk A> needs a drive letter and a disk number"},
      {"<Disk A 0>", "line 1: <Disk A 0>: the disk number counts from 1"},
      {"<Disk A x>", "line 1: <Disk A x>: the disk number counts from 1"},
      {"a\nb\n\xe2\x98\x83", "line 3: a character that code page 437 does not have"},
      {"\xff", "line 1: a character that code page 437 does not have"},
      {"ok\n\"open", "line 2: a quoted string without its closing '\"' (type a lone \" as <Quote>)"},
  };
  for (const Case& c : cases) {
    // One item is in the list beforehand, so both an added item and a cleared list would change
    // the size. In "ok\n  <Enter" two good keys come before the error, and they must not be left
    // behind.
    std::vector<pc::KeyItem> items = {pc::KeyItem()};
    EXPECT_EQ(pc::parse_key_script(c.script, items), c.error) << c.script;
    EXPECT_EQ(items.size(), 1u) << "nothing is added from a bad script: " << c.script;
  }
}

// SetUp only fills in the description. Each test calls start() itself, because the machine is
// built from desc there and a key file has to be named before that.
class Keyboard : public MachineTest {
 protected:
  void SetUp() override {
    desc.traceFile = dir / "trace.txt";
    desc.screensFile = dir / "screens.txt";
  }
  int snapshots() {
    std::string s = harness::read_file(desc.screensFile);
    int n = 0;
    for (size_t p = s.find("=== screen "); p != std::string::npos; p = s.find("=== screen ", p + 1)) ++n;
    return n;
  }
  // The newest header without its line end, or an empty string when no snapshot has been written.
  std::string last_header() {
    std::string s = harness::read_file(desc.screensFile);
    size_t p = s.rfind("=== screen ");
    return p == std::string::npos ? "" : s.substr(p, s.find('\n', p) - p);
  }
};

TEST_F(Keyboard, ScriptKeysComeInOrderWithASnapshotPerKeyThenExit3) {
  desc.keysFile = dir / "keys.txt";
  harness::write_file(desc.keysFile, "a<F2>\n# done\nb\n");
  start();
  EXPECT_TRUE(bios_key_waiting());
  EXPECT_EQ(snapshots(), 0);  // looking is not taking
  EXPECT_EQ(bios_read_key(), 'a');
  EXPECT_EQ(snapshots(), 1);
  console_put("X");
  // An extended key takes two reads: first 0, then the scan code, 3Ch for F2. The snapshot belongs
  // to the first of them.
  EXPECT_EQ(bios_read_key(), 0);
  EXPECT_TRUE(bios_key_waiting());  // the scan code is waiting
  EXPECT_EQ(bios_read_key(), 0x3C);
  EXPECT_EQ(snapshots(), 2);  // one key, one snapshot
  // The snapshot was taken after "X" was printed at 1,1, so the cursor stands at column 2.
  EXPECT_EQ(last_header(), "=== screen 2 key-wait cursor=1,2 shape=0607 mode=03");
  EXPECT_EQ(bios_read_key(), 'b');
  EXPECT_FALSE(bios_key_waiting());
  try {
    bios_read_key();
    FAIL() << "the exhausted script must end the program";
  } catch (const pc::ProcessExit& e) {
    EXPECT_EQ(e.status, 3);
    EXPECT_FALSE(e.reboot);
  }
  // The keys a, F2 and b gave three snapshots; the read that found the script exhausted took the
  // fourth before it threw.
  EXPECT_EQ(snapshots(), 4);
  // The test caught the exit itself, so it also reports the end of the program, which adds the
  // fifth snapshot.
  pc::program_ended(*machine, 3, false);
  EXPECT_EQ(last_header(), "=== screen 5 exit 3 cursor=1,2 shape=0607 mode=03");
}

TEST_F(Keyboard, NoKeySourceBehavesAsAnExhaustedScript) {
  start();
  EXPECT_FALSE(bios_key_waiting());
  EXPECT_THROW(bios_read_key(), pc::ProcessExit);
  // The failing read takes its snapshot too; the two looks at the queue would take none.
  EXPECT_EQ(snapshots(), 1);
  // Keys queued by a test are read like a script's.
  pc::keyboard_feed_key(*machine, 0, 0x48);
  ASSERT_EQ(pc::keyboard_feed_script(*machine, "q<Bad>"), "line 1: unknown key <Bad>");
  ASSERT_EQ(pc::keyboard_feed_script(*machine, "q"), "");
  EXPECT_EQ(bios_read_key(), 0);
  EXPECT_EQ(bios_read_key(), 0x48);
  EXPECT_EQ(bios_read_key(), 'q');
}

TEST_F(Keyboard, ActionsChangeDisksBeforeTheNextKeyAndTypeNothing) {
  std::filesystem::create_directory(dir / "d1");
  std::filesystem::create_directory(dir / "d2");
  pc::MountSpec a1, a2;
  a1.letter = a2.letter = 'A';
  a1.path = dir / "d1";
  a2.path = dir / "d2";
  // Two mounts with the same letter make a set of disks for one drive, numbered from 1 in this
  // order, with disk 1 in at the start.
  desc.mounts = {a1, a2};
  start();
  // Swap goes from disk 1 to 2 before x. Disk A 1 and Eject run together before y, and the trace
  // writes an empty drive as disk 0. The last Swap puts disk 1 back in, with no key after it.
  ASSERT_EQ(pc::keyboard_feed_script(*machine, "<Swap A> x <Disk A 1> <Eject A> y <Swap A>"), "");
  EXPECT_EQ(bios_read_key(), 'x');
  EXPECT_EQ(trace(), "disk A 2\n");
  EXPECT_TRUE(bios_key_waiting());
  EXPECT_EQ(trace(), "disk A 2\n");  // looking ahead runs no action
  EXPECT_EQ(bios_read_key(), 'y');
  EXPECT_EQ(trace(), "disk A 2\ndisk A 1\ndisk A 0\n");
  EXPECT_FALSE(bios_key_waiting());  // an action is no key
  // The read runs the waiting Swap first and only then finds no key, so the trace gains a line
  // even though the call throws.
  EXPECT_THROW(bios_read_key(), pc::ProcessExit);
  EXPECT_EQ(trace(), "disk A 2\ndisk A 1\ndisk A 0\ndisk A 1\n");
}

TEST_F(Keyboard, AScriptThatCannotBeReadEndsTheProgramWithStatus2) {
  desc.keysFile = dir / "missing.txt";
  start();
  try {
    // start() accepts the missing file; the error comes with the first call that needs keys, even
    // one that only looks.
    bios_key_waiting();
    FAIL();
  } catch (const pc::ProcessExit& e) {
    EXPECT_EQ(e.status, 2);
  }
}

TEST_F(Keyboard, ClockBeepAndReboot) {
  start();
  uint32_t t1 = bios_ticks();
  long s = bios_time_seconds();
  bios_wait_ticks(2);
  uint32_t t2 = bios_ticks();
  // A day has 1800B0h = 1573040 ticks, about 18.2065 a second, so that count itself is out of
  // range. The seconds below have the matching limit of 86400.
  EXPECT_LT(t1, 0x1800B0u);
  EXPECT_GE(s, 0);
  EXPECT_LT(s, 86400);
  // Ticks and seconds tell the same time of day (unless midnight passed).
  if (t2 >= t1) {
    EXPECT_GE(t2, t1 + 1);
    // Dividing by the tick rate gives seconds: 18207 ticks are about 1000. The margin of 2 covers
    // rounding and the time between the two calls.
    EXPECT_NEAR(double(t1) / 18.2065, double(s), 2.0);
  }
  bios_beep();
  try {
    // A reboot leaves by the same exception as an exit, with status 0, and only the reboot flag
    // tells the two apart.
    bios_reboot();
  } catch (const pc::ProcessExit& e) {
    EXPECT_EQ(e.status, 0);
    EXPECT_TRUE(e.reboot);
  }
  EXPECT_EQ(trace(), "beep\nreboot\n");
  pc::program_ended(*machine, 0, true);
  // No key was read in this test, so the closing snapshot is number 1, and its header says
  // "reboot" in place of an exit status.
  EXPECT_EQ(last_header(), "=== screen 1 reboot cursor=1,1 shape=0607 mode=03");
}

}  // namespace
