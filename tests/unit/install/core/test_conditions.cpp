// The tests behind IF conditions, on in-process machines.
#include <gtest/gtest.h>

#include <filesystem>

#include "install/base/state.h"
#include "install/copy/disk_error.h"
#include "install/core/conditions.h"
#include "platform/dos.h"
#include "tests/unit/install/base/pc_fixture.h"

namespace {

// A malformed condition is a script error: status 1 and the message.
void expect_script_error(const std::function<void()>& fn, const std::string& what) {
  // The message quotes these two fields, not the malformed text handed to fn, so each bad case is
  // expected to print the same line. The current line carries its own line feed and the message
  // adds another, which gives the two at the end of the expected output.
  g_state.scriptLineNumber = 7;
  g_state.scriptCurrentLine = "IF SOMETHING\n";
  testpc::Ending e = testpc::run_capturing(fn);
  EXPECT_TRUE(e.ended) << what;
  EXPECT_EQ(e.status, 1) << what;
  EXPECT_EQ(e.out, "\nScript error, line 7:\nIF SOMETHING\n\n") << what;
}

// Four temporary directories serve as drives A, C, D and E, with A as the source drive. Tests that
// use start() first put files in the directories, then call it to build the machine. The machine
// is declared after the directories, so it is destroyed before they are.
struct FilesTest : testing::Test {
  testpc::TempDir a, c, d, e;
  std::unique_ptr<testpc::Pc> pc;
  void start() {
    pc = std::make_unique<testpc::Pc>(testpc::describe({{'A', a.path}, {'C', c.path}, {'D', d.path}, {'E', e.path}}));
    g_state.sourceDir = "A:";
    g_state.sourceDrive = "A";
  }
};

TEST_F(FilesTest, IsFile) {
  c.mkdir("DOS");
  c.write("APP/SETUP.INI", "x");
  start();
  g_state.defaultDir = "C:\\APP";
  struct Case {
    const char* text;
    bool expect;
  };
  // A directory counts as a file here, with or without its trailing backslash, and a wildcard
  // needs one match. $DEFAULTDIR$ is replaced in either case, and the line feed at the end is
  // optional.
  for (const Case& k : {Case{"(C:\\DOS\\)\n", true}, Case{"(C:\\DOS)\n", true}, Case{"(C:\\NODIR\\)\n", false},
                        Case{"($DEFAULTDIR$\\SETUP.INI)\n", true}, Case{"($defaultdir$\\OTHER.INI)\n", false},
                        Case{"(C:\\APP\\*.INI)", true}})
    EXPECT_EQ(test_isfile(k.text), k.expect) << k.text;
}

TEST_F(FilesTest, LocateIsBreadthFirstAndSkipsTheSourceDrive) {
  c.write("DEEP/ER/WIN.COM", "deep");
  c.write("Z/WIN.COM", "shallow");
  c.write("Z/SUB/ONLY.TXT", "x");
  e.write("ON/E/ONLY.TXT", "x");
  a.write("SOURCE.TXT", "x");
  e.write("FAR/SOURCE.TXT", "x");
  start();

  EXPECT_TRUE(test_locate("(WIN.COM)\n"));
  // WIN.COM lies one level down in Z and two levels down in DEEP\ER, so the nearer copy must win
  // even if DEEP is listed first.
  EXPECT_STREQ(g_state.locateDir.c_str(), "C:\\Z");
  EXPECT_STREQ(g_state.locateDrive.c_str(), "C");

  // One drive only, or every drive when the drive part is not one letter.
  // (The cache is keyed by the name alone, so each case has its own name.)
  EXPECT_FALSE(test_locate("(WIN.C?M,D)\n"));
  // D: holds nothing, and the failed search must also clear the C:\Z left by the search before it.
  EXPECT_STREQ(g_state.locateDir.c_str(), "");
  EXPECT_TRUE(test_locate("(\"ONLY.TXT\",e)\n"));
  EXPECT_STREQ(g_state.locateDir.c_str(), "E:\\ON\\E");
  EXPECT_TRUE(test_locate("(only.tx?,DD)\n"));
  // DD is not a single letter, so every drive counts again, and C: is searched before E:, which
  // holds a match as well.
  EXPECT_STREQ(g_state.locateDir.c_str(), "C:\\Z\\SUB");

  // The drive the program runs from is not searched.
  EXPECT_TRUE(test_locate("(SOURCE.TXT)\n"));
  EXPECT_STREQ(g_state.locateDir.c_str(), "E:\\FAR");
}

TEST_F(FilesTest, LocateAnswersTheSecondTimeFromItsCache) {
  c.write("WINDOWS/WIN.COM", "x");
  start();
  EXPECT_TRUE(test_locate("(WIN.COM)\n"));
  EXPECT_FALSE(test_locate("(NOWHERE.EXE)\n"));
  // The disk is now turned round: the file that was found is gone, and the one that was missing
  // exists. A new search would reverse both answers.
  std::filesystem::remove_all(c.file("WINDOWS"));
  c.write("NOWHERE.EXE", "x");

  // Both answers stand although the disk has changed: no second search.
  g_state.locateDir = "junk";
  // The lower-case name must hit the entry stored for WIN.COM, and the hit must write the
  // directory and drive again, replacing the junk value.
  EXPECT_TRUE(test_locate("(win.com)\n"));
  EXPECT_STREQ(g_state.locateDir.c_str(), "C:\\WINDOWS");
  EXPECT_STREQ(g_state.locateDrive.c_str(), "C");
  // A failed search is remembered as well, and its cached answer clears the directory.
  EXPECT_FALSE(test_locate("(NOWHERE.EXE)\n"));
  EXPECT_STREQ(g_state.locateDir.c_str(), "");
}

TEST_F(FilesTest, LocateOfNoDriveDoesNotReportAnEarlierResult) {
  c.write("WIN.COM", "x");
  start();
  EXPECT_TRUE(test_locate("(WIN.COM)\n"));
  // A match in the root gives the drive without a backslash, so a path can be built by adding one.
  EXPECT_STREQ(g_state.locateDir.c_str(), "C:");
  // Q: does not exist: nothing is searched, nothing found, both passes.
  for (int pass = 0; pass < 2; ++pass) {
    // The second pass repeats the same name, so an answer given from memory must also leave the
    // directory empty instead of C:.
    EXPECT_FALSE(test_locate("(OTHER.COM,Q)\n"));
    EXPECT_STREQ(g_state.locateDir.c_str(), "");
  }
}

TEST_F(FilesTest, LocateEndsOnDirectoryLinkLoops) {
  c.mkdir("LOOP");
  std::filesystem::create_directory_symlink(c.file("LOOP"), c.file("LOOP/AGAIN"));
  // Two links back into their own directory: a tree that doubles at
  // every level, as deep as a path can go.
  c.mkdir("TWO");
  std::filesystem::create_directory_symlink(c.file("TWO"), c.file("TWO/A"));
  std::filesystem::create_directory_symlink(c.file("TWO"), c.file("TWO/B"));
  start();
  // The name exists nowhere, so the search must exhaust the tree and still return. Followed
  // blindly, the two links in TWO would give 2, 4, 8 paths and so on, over a thousand at the tenth
  // level.
  EXPECT_FALSE(test_locate("(ABSENT.TXT,C)\n"));
}

// However many directories a disk holds, each is looked at; one reached
// again through a link is not entered twice.
TEST_F(FilesTest, LocateLooksAtEveryDirectoryOnceWhateverLinksLeadThere) {
  // The names run from D0000 to D4199 and the file goes into the last, so a search that stops at a
  // fixed number of directories, such as 4096, could miss it.
  for (int i = 0; i < 4200; ++i) {
    char name[16];
    snprintf(name, sizeof name, "MANY/D%04d", i);
    c.mkdir(name);
  }
  c.write("MANY/D4199/FAR.TXT", "x");
  c.mkdir("TWO");
  std::filesystem::create_directory_symlink(c.file("TWO"), c.file("TWO/A"));
  std::filesystem::create_directory_symlink(c.file("TWO"), c.file("TWO/B"));
  // This file is three levels down. In a breadth-first search the 4200 directories of MANY, at
  // level two, all come before it.
  c.write("ZZ/DEEP/DEEPER/BEYOND.TXT", "x");
  start();
  EXPECT_TRUE(test_locate("(FAR.TXT,C)\n"));
  EXPECT_STREQ(g_state.locateDir.c_str(), "C:\\MANY\\D4199");
  EXPECT_TRUE(test_locate("(BEYOND.TXT,C)\n"));
  EXPECT_STREQ(g_state.locateDir.c_str(), "C:\\ZZ\\DEEP\\DEEPER");
}

TEST_F(FilesTest, LocateSkipsAnEmptyDriveAndLeavesNoErrorRecorded) {
  e.write("APP/FOUND.TXT", "x");
  // start() would mount a directory as D:, so this test builds its own machine with D: present but
  // empty. The source fields are then set by hand as start() does.
  pc = std::make_unique<testpc::Pc>([&] {
    pc::Description d = testpc::describe({{'A', a.path}, {'C', c.path}, {'E', e.path}});
    d.emptyDrives.push_back('D');
    return d;
  }());
  g_state.sourceDir = "A:";
  g_state.sourceDrive = "A";
  // The file is on E:, so the search has to get past the empty D: to find it, without leaving the
  // drive's error pending for later disk work.
  EXPECT_TRUE(test_locate("(FOUND.TXT)\n"));
  EXPECT_STREQ(g_state.locateDir.c_str(), "E:\\APP");
  EXPECT_EQ(criticalErrorPending, 0);
  EXPECT_FALSE(test_locate("(OTHER.TXT,D)\n"));
  EXPECT_EQ(criticalErrorPending, 0);
}

TEST_F(FilesTest, SearchSetsTheLineAndItsHalves) {
  c.write("CONFIG.SYS", "FILES=30\r\nREM device=himem.sys\r\nDEVICE=C:\\DOS\\HIMEM.SYS /TESTMEM:OFF\r\n");
  c.write("LONG.TXT", std::string(300, 'a') + "NEEDLE\r\n");
  // This line has 283 characters, so it fits in one read and only the two halves of 140 are too
  // long.
  c.write("CUT.TXT", std::string(140, 'L') + "MID" + std::string(140, 'R') + "\r\n");
  start();
  g_state.defaultDir = "C:";
  struct Case {
    const char* text;
    bool expect;
    const char* line;
    std::string left;
    std::string right;
  };
  const Case cases[] = {
      {"(\"DEVICE=HIMEM.SYS\",\"C:\\CONFIG.SYS\")\n", true, "2", "REM ", ""},
      {"(\"HIMEM.SYS\",\"C:\\CONFIG.SYS\")\n", true, "2", "REM device=", ""},
      {"(\"HIMEM.SYS\",\"$DEFAULTDIR$\\CONFIG.SYS\",\"DEVICE\")\n", true, "3", "DEVICE=C:\\DOS\\", " /TESTMEM:OFF"},
      {"(\"files=\",C:\\CONFIG.SYS)\n", true, "1", "", "30"},
      {"(\"\",\"C:\\CONFIG.SYS\")\n", false, "", "", ""},
      {"(\"FILES\",)\n", false, "", "", ""},
      {"(\"FILES\",\"C:\\MISSING.SYS\")\n", false, "", "", ""},
      // Lines are read 297 characters at a time.
      {"(\"NEEDLE\",\"C:\\LONG.TXT\")\n", true, "2", "aaa", ""},
      // Halves longer than the variables are cut.
      {"(\"mid\",\"C:\\CUT.TXT\")\n", true, "1", std::string(119, 'L'), std::string(119, 'R')},
  };
  for (const Case& k : cases) {
    // Stale values show that a failed search clears the results instead of leaving them. The right
    // half is not seeded, but the "files=" case leaves 30 there just before the first failing one.
    g_state.searchText = "old";
    g_state.searchLeft = "old";
    EXPECT_EQ(test_search(k.text), k.expect) << k.text;
    EXPECT_STREQ(g_state.searchText.c_str(), k.line) << k.text;
    EXPECT_EQ(g_state.searchLeft.c_str(), k.left) << k.text;
    EXPECT_EQ(g_state.searchRight.c_str(), k.right) << k.text;
  }
}

// The amounts are in KB and describe the machine that the condition is tested on.
struct Memory {
  int conventional, extended, xms, ems;
  const char* text;
  bool expect;
};

TEST(Conditions, Memory) {
  testpc::TempDir a;
  // The operator > also holds for an equal amount, as >4096 does with 1024 + 3072, while < is
  // strict. Without a type word the total is tested. EXTENDED, EXPANDED and LOWER, in either case,
  // pick one kind.
  const Memory cases[] = {
      {640, 3072, 3072, 0, ">512\n", true},  // 1024 + 3072
      {640, 3072, 3072, 0, ">4096", true},
      {640, 3072, 3072, 0, ">4097", false},
      {640, 3072, 3072, 0, "<4097", true},
      {640, 0, 0, 0, ">640", true},  // no extended memory: conventional
      {640, 0, 0, 0, ">641", false},
      {640, 3072, 2048, 0, ">2048,EXTENDED", true},  // the manager's free memory
      {640, 3072, 2048, 0, ">2049,extended", false},
      {640, 3072, 0, 0, ">3072,Extended", true},     // no manager: INT 15h
      {640, 3072, 0, 0, ">1,EXPANDED", false},       // no expanded-memory manager
      {640, 3072, 0, 1024, ">1024,expanded", true},  // 64 free pages of 16 KB
      {640, 3072, 0, 1024, ">1025,EXPANDED", false},
  };
  for (const Memory& k : cases) {
    pc::Description d = testpc::describe({{'A', a.path}});
    d.conventionalKB = k.conventional;
    d.extendedKB = k.extended;
    d.xmsKB = k.xms;
    d.emsKB = k.ems;
    testpc::Pc pc(d);
    EXPECT_EQ(test_memory(k.text), k.expect) << k.text << " ext " << k.extended << " xms " << k.xms;
  }
  testpc::Pc pc(testpc::describe({{'A', a.path}}));
  // A segment counts units of 16 bytes, so 64 of them make 1 KB and the division gives the KB
  // below the program. With a segment of 4096, for example, 64 KB lie below it and 576 of the 640
  // remain.
  int lower = 640 - dos_psp_segment() / 64;
  EXPECT_TRUE(test_memory((">" + std::to_string(lower) + ",LOWER").c_str()));
  EXPECT_FALSE(test_memory((">" + std::to_string(lower + 1) + ",LOWER").c_str()));
  EXPECT_TRUE(test_memory((("<" + std::to_string(lower + 1)) + ",lower\n").c_str()));
  // A type word must match in full, and nothing but a type may follow the number. Zero, a missing
  // number and the parentheses used by other conditions are refused too.
  for (const char* bad : {"(>512)\n", ">0", ">", "512", ">512,LOW", ">512,LOWERX", ">512,", ">x512", ">512K"})
    expect_script_error([&] { test_memory(bad); }, bad);
}

TEST(Conditions, VideoPerAdapter) {
  testpc::TempDir a;
  struct Case {
    const char* adapter;
    const char* text;
    bool expect;
  };
  // The numbers are colours, width and height, and the adapter must offer them together: EGA
  // passes 16 colours at 640 by 350 but fails at 640 by 480. In the last group, 65538 would wrap
  // to 2 in 16 bits, 65856 to 320 and 65886 to 350, and 4294967298 would wrap to 2 in 32 bits,
  // which lesser adapters could satisfy.
  const Case cases[] = {
      {"vga", ">16\n", true},
      {"ega", ">256,320,200\n", false},
      {"vga", ">256,320,200", true},
      {"mcga", ">16,640,480", true},
      {"ega", ">16,640,350", true},
      {"ega", ">16,640,480", false},
      {"cga", ">4,320,200", true},
      {"cga", ">16", false},
      {"cga", "<16", true},
      {"mda", ">2,720,350", true},
      {"hercules", ">2,640,200", true},
      {"mda", ">4", false},
      {"vga", ">256,640,480", false},
      {"vga", "<256,640,480", true},
      {"vga", ">", true},
      // Numbers past 16 or 32 bits need the top class, not what they wrap to.
      {"cga", ">65538", false},
      {"vga", ">16,65856,200", false},
      {"mda", ">4294967298", false},
      {"vga", "<2,720,65886", true},
      {"ega", ">99999999999999,1,1", false},
  };
  for (const Case& k : cases) {
    pc::Description d = testpc::describe({{'A', a.path}});
    d.adapter = k.adapter;
    testpc::Pc pc(d);
    EXPECT_EQ(test_video(k.text), k.expect) << k.adapter << " " << k.text;
  }
  testpc::Pc pc(testpc::describe({{'A', a.path}}));
  expect_script_error([] { test_video("=16"); }, "no operator");
}

TEST(Conditions, DosVersion) {
  testpc::TempDir a;
  struct Case {
    int major, minor;
    const char* text;
    bool expect;
  };
  const Case cases[] = {
      {3, 30, "(>=3.1)\n", true},
      {6, 22, "(>=3.1)\n", true},
      {3, 30, "(<4)\n", true},
      {6, 22, "(<4)\n", false},
      {6, 22, "(=range,5,6)\n", false},
      {6, 0, "(=range,5,6)\n", true},
      {3, 30, "(=3.3)", true},
      {6, 22, "(==6.22)", true},
      {6, 22, "(<>6.22)", false},
      {6, 22, "(<=6.22)", true},
      {6, 22, "(>6.22)", false},
      {5, 0, "(>4.01)", true},
      {3, 30, "(=RANGE,3.3,6.22)", true},
      {6, 22, "(=range,3.3,6.22)", true},
      {6, 22, "(>=5.0)", true},
  };
  for (const Case& k : cases) {
    pc::Description d = testpc::describe({{'A', a.path}});
    d.dosMajor = k.major;
    d.dosMinor = k.minor;
    testpc::Pc pc(d);
    uint8_t major = 0, minor = 0;
    dos_version(&major, &minor);
    // The condition compares against this field, so it is filled from the version that the
    // simulated DOS reports.
    g_state.dosVersion = decimal_from_parts(major, minor);
    // Both ends of a range count: 6.22 lies in 3.3 to 6.22 but not in 5 to 6, while 6.0 does.
    // Version 3.30 equals 3.3.
    EXPECT_EQ(test_dosver(k.text), k.expect) << k.major << "." << k.minor << " " << k.text;
  }
  testpc::Pc pc(testpc::describe({{'A', a.path}}));
  for (const char* bad : {"(6.22)", "(!6)", "()"}) expect_script_error([&] { test_dosver(bad); }, bad);
}

TEST(Conditions, OptionsCompareAsNumbersOrText) {
  testpc::TempDir a;
  testpc::Pc pc(testpc::describe({{'A', a.path}}));
  struct Case {
    const char* option;
    const char* text;
    bool expect;
  };
  const Case cases[] = {
      {"net", "=NET\n", true}, {"net", "<>NET", false}, {"NET", "=NETWORK", false},
      {"10", ">9\n", true},    {"10", "<9", false},     {"10", ">=10", true},
      {"10", "<=9", false},    {"abc", ">9", true},     {"10", ">9x", true},
      {"-5", ">9", false},  // "-5" is text
      {"b", "<C", true},       {"b", ">C", false},      {"", "=", true},
      {"", "=X", false},       {"x", "=X,more", true},  {"007", "=7", true},
  };
  // An option made of digits is compared as a number: 10 is above 9, and also above 9x, of which
  // only the 9 is read, though as text it would come first. Other options compare as text without
  // regard to case, and the value ends at a comma.
  for (const Case& k : cases) EXPECT_EQ(test_option(k.text, k.option), k.expect) << k.option << " " << k.text;
  for (const char* bad : {"NET", "!=NET", ""}) expect_script_error([&] { test_option(bad, "x"); }, bad);
}

TEST(Conditions, Answers) {
  testpc::TempDir a;
  testpc::Pc pc(testpc::describe({{'A', a.path}}));
  struct Case {
    const char* answer;
    const char* text;
    int expect;
  };
  // Here 0 means that the condition holds and 1 that it does not, the reverse of the other tests.
  // Text is compared with regard to case, a range includes values such as 2.5, and an answer that
  // is no number lies outside every range.
  const Case cases[] = {
      {"y", "$ASK1$ = \"Y\"\n", 1},    {"Y", "$ASK1$ = \"Y\"\n", 0},     {"Y", "$ASK1$ <> \"Y\"\n", 1},
      {"y", "$ASK1$ <> \"Y\"\n", 0},   {"3", "$ASK2$ = range 1 5\n", 0}, {"6", "$ASK2$ = range 1 5\n", 1},
      {"1", "$ASK2$=range,1,5\n", 0},  {"2.5", "$ASK2$ = RANGE 2 3", 0}, {"x", "$ASK2$ = range 1 5", 1},
      {"3", "$ASK2$ <> range 1 5", 1}, {"9", "$ASK2$ <> range 1 5", 0},  {"", "$ASK3$ = \"\"", 0},
  };
  for (const Case& k : cases) EXPECT_EQ(test_answer(k.answer, k.text), k.expect) << k.answer << " " << k.text;
  // An answer condition needs = or <>, followed by a quoted text or the word range.
  for (const char* bad : {"$ASK1$ \"Y\"", "$ASK1$ < \"Y\"", "$ASK1$ = Y", "$ASK1$ = 1 5"})
    expect_script_error([&] { test_answer("Y", bad); }, bad);
}

}  // namespace
