// The exits, the critical-error record with its Abort/Retry dialog, and the
// start-up of install: command line, script path, source directory and the
// default destination.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "install/copy/disk_error.h"
#include "install/base/errors.h"
#include "install/install_main.h"
#include "install/base/state.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/interrupts.h"
#include "tests/unit/install/base/pc_fixture.h"

namespace {

// Drives A and B are the directories a and b; work is not mounted and holds the key script and the
// logs. pc is declared last, so it is destroyed before the directories.
struct ExitsTest : testing::Test {
  testpc::TempDir a, b, work;
  std::unique_ptr<testpc::Pc> pc;
  std::string trace() const { return testsupport::read_file(work.file("trace.txt")); }
  std::string screens() const { return testsupport::read_file(work.file("screens.txt")); }
  // tweak runs after the defaults are filled in, so it can override any of them. Assigning pc
  // builds the new machine before the old one is destroyed, so a test that starts several calls
  // pc.reset() in between.
  void start(const std::string& keys = "", void (*tweak)(pc::Description&) = nullptr) {
    pc::Description d = testpc::describe({{'A', a.path}, {'B', b.path}});
    d.traceFile = work.file("trace.txt");
    d.screensFile = work.file("screens.txt");
    work.write("keys.txt", keys);
    d.keysFile = work.file("keys.txt");
    if (tweak) tweak(d);
    pc = std::make_unique<testpc::Pc>(d);
  }
};

TEST_F(ExitsTest, ScriptErrorBeforeTheScriptIsLoaded) {
  start();
  console_set_cursor_shape(0x0607);
  g_state.savedCursorShape = 0x0607;
  // Moves the shape away from the saved one, so the check below can only pass if the exit restores
  // it.
  console_set_cursor_shape(0x2000);
  console_set_blink(false);
  g_state.scriptLineNumber = 12;
  g_state.scriptCurrentLine = "TITEL \"My Program\"\n";
  testpc::Ending e = testpc::run_capturing([] { script_error(); });
  EXPECT_TRUE(e.ended);
  EXPECT_EQ(e.status, 1);
  // The script line brings its own newline; the message adds one more after it.
  EXPECT_EQ(e.out, "\nScript error, line 12:\nTITEL \"My Program\"\n\n");
  EXPECT_EQ(console_get_cursor_shape(), 0x0607);
  EXPECT_NE(trace().find("cls"), std::string::npos);
}

TEST_F(ExitsTest, FatalAfterLoadingShowsTheBoxAndPrintsNothing) {
  // The x is the key that dismisses the box. With scriptLoaded set, the message goes to the screen
  // and standard output stays empty.
  start("x");
  g_state.scriptLoaded = 1;
  g_state.savedCursorShape = 0x0007;
  testpc::Ending e = testpc::run_capturing([] { fatal_exit("Malloc failed !"); });
  EXPECT_EQ(e.status, 1);
  EXPECT_EQ(e.out, "");
  // The box was on the screen when its key was read.
  EXPECT_NE(screens().find("Malloc failed !"), std::string::npos);
  EXPECT_EQ(console_get_cursor_shape(), 0x0007);
}

TEST_F(ExitsTest, QuitAndOutOfMemory) {
  start();
  g_state.savedCursorShape = 0x0607;
  testpc::Ending q = testpc::run_capturing([] { quit_program(); });
  EXPECT_EQ(q.status, 1);
  EXPECT_EQ(q.out, "");
  EXPECT_EQ(console_get_cursor_shape(), 0x0607);
  EXPECT_NE(trace().find("cls"), std::string::npos);

  // A second exit can run on the same machine because run_capturing has turned the first into a
  // plain return.
  testpc::Ending m = testpc::run_capturing([] { out_of_memory_exit(); });
  EXPECT_EQ(m.status, 1);
  EXPECT_EQ(m.out, "\n\nOUT OF MEMORY!\n\n");
}

TEST_F(ExitsTest, HandlerRecordsAndFailsTheCall) {
  start();
  Regs r;
  r.ax = 0x0102;  // AH 1: a write; AL 2: drive C
  // The error code is the low byte of DI, so 0x0300 must be recorded as 0, not 3.
  r.di = 0x0300;
  r.bx = 0x1234;
  call_interrupt(0x24, r);
  // AL 3 tells DOS to fail the call, which lets the program see the error and ask the user later.
  // AH and BX must come back unchanged.
  EXPECT_EQ(r.al(), 3);
  EXPECT_EQ(r.ah(), 1);
  EXPECT_EQ(r.bx, 0x1234);
  EXPECT_EQ(criticalErrorPending, 1);
  EXPECT_EQ(criticalErrorCode, 0);
  EXPECT_EQ(criticalErrorDrive, 2);
  EXPECT_EQ(criticalErrorFlags, 1);
}

TEST_F(ExitsTest, NothingToReportWithoutACriticalError) {
  start();
  EXPECT_EQ(check_disk_error(-1, -1), 0);
  EXPECT_EQ(check_disk_error(2, 0), 0);
  criticalErrorPending = 1;
  EXPECT_EQ(check_disk_error(5, -1), 0);  // the call did not fail
  EXPECT_EQ(check_disk_error(0, 0), 0);
  EXPECT_EQ(criticalErrorPending, 1);  // still recorded for the next failure
}

TEST_F(ExitsTest, EmptyDriveOffersRetryAndAnotherKeyShowsTheBoxAgain) {
  start("x r", [](pc::Description& d) {
    d.emptyDrives.push_back('B');
    d.mounts.pop_back();
  });
  int16_t handle = -1;
  EXPECT_NE(dos_open("B:\\SETUP.CFG", DOS_OPEN_READ, &handle), 0);
  ASSERT_EQ(criticalErrorPending, 1);
  EXPECT_EQ(criticalErrorCode, 2);
  EXPECT_EQ(check_disk_error(-1, -1), 1);
  EXPECT_EQ(criticalErrorPending, 0);
  std::string s = screens();
  const std::string message = "Drive not ready error reading drive B. Abort, Retry ?";
  size_t first = s.find(message);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(s.find(message, first + 1), std::string::npos);  // shown again after the X
}

TEST_F(ExitsTest, AbortQuitsAndCodesWithoutATextSayUnknown) {
  start("A");
  criticalErrorPending = 1;
  // The record is filled in by hand to reach a code that has no text of its own. Drive 0 is A, and
  // flags of 0 make the message say reading.
  criticalErrorCode = 13;
  criticalErrorDrive = 0;
  criticalErrorFlags = 0;
  testpc::Ending e = testpc::run_capturing([] { check_disk_error(3, 0); });
  EXPECT_EQ(e.status, 1);
  EXPECT_NE(screens().find("Unknown error reading drive A. Abort, Retry ?"), std::string::npos);
}

// ---- Start-up: the command-line forms.

struct StartCase {
  // Also becomes the test's name, so it must stay unique once punctuation and spaces turn into
  // underscores.
  const char* what;
  std::vector<std::string> args;  // after the program's own path
  const char* cd;                 // current directory at start
  const char* title;              // the script that was read says which it is
  const char* sourceDir;
  const char* defaultDir;
};

class StartUp : public ExitsTest, public testing::WithParamInterface<StartCase> {};

TEST_P(StartUp, FindsTheScriptAndSetsTheDirectories) {
  const StartCase& c = GetParam();
  // Each script has a title of its own, so titleText alone proves which file was read.
  a.write("INSTALL.CFG", "TITLE \"default\"\r\n");
  a.write("SETUP2.CFG", "TITLE \"setup2\"\r\n");
  a.write("KIT/SETUP.CFG", "TITLE \"kit\"\r\n");
  b.write("DIR/S.CFG", "TITLE \"b dir\"\r\n");
  b.write("SETUP.CFG", "TITLE \"b root\"\r\n");
  b.write("SUB/SETUP.CFG", "TITLE \"b sub\"\r\n");
  b.write("DEST.CFG", "TITLE \"dest\"\r\nDEFAULTDIR D:\\GIVEN\r\n");
  start();
  // The current drive and directory at start; B: stands in B:\SUB unless
  // the case starts there.
  dos_chdir("B:\\SUB");
  std::string cd = c.cd;
  // Changing directory on a named drive does not make that drive current, hence the separate
  // dos_set_drive. For the A: cases B: stays in B:\SUB, which is why B:SETUP.CFG has to find the
  // "b sub" script.
  dos_chdir(cd.c_str());
  dos_set_drive(uint8_t(cd[0] - 'A'));

  std::vector<std::string> args = {"A:\\INSTALL.EXE"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so args must be complete before this loop; adding
  // to it later could move them.
  for (std::string& s : args) argv.push_back(s.data());
  testpc::Ending e = testpc::run_capturing([&] { install_start_up(int(argv.size()), argv.data()); });
  ASSERT_FALSE(e.ended) << c.what << ": " << e.out;
  EXPECT_STREQ(g_state.titleText.c_str(), c.title) << c.what;
  EXPECT_STREQ(g_state.sourceDir.c_str(), c.sourceDir) << c.what;
  EXPECT_EQ(g_state.sourceDrive[0], c.sourceDir[0]) << c.what;
  EXPECT_STREQ(g_state.defaultDir.c_str(), c.defaultDir) << c.what;
  EXPECT_EQ(g_state.scriptLoaded, 1);
  EXPECT_EQ(dos_get_drive(), uint8_t(cd[0] - 'A')) << c.what;  // restored after B:SETUP.CFG
  EXPECT_EQ(console_get_cursor_shape(), 0x2000);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, StartUp,
    testing::Values(
        StartCase{"no arguments from A", {}, "A:\\", "default", "A:", "C:\\NEWFILES"},
        StartCase{"no arguments from B", {}, "B:\\", "default", "A:", "B:\\"},
        StartCase{"current directory as destination", {}, "B:\\SUB", "default", "A:", "B:\\SUB"},
        StartCase{"a plain name", {"SETUP2.CFG"}, "A:\\", "setup2", "A:", "C:\\NEWFILES"},
        StartCase{"leading backslash", {"\\KIT\\SETUP.CFG"}, "A:\\", "kit", "A:\\KIT", "C:\\NEWFILES"},
        StartCase{"drive and root", {"b:\\dir\\s.cfg"}, "A:\\", "b dir", "B:\\DIR", "A:\\"},
        StartCase{"drive-relative", {"B:SETUP.CFG"}, "A:\\", "b sub", "B:\\SUB", "A:\\"},
        StartCase{"drive-relative lower case", {"b:setup.cfg"}, "A:\\", "b sub", "B:\\SUB", "A:\\"},
        StartCase{"options are not paths", {"-net", "SETUP2.CFG", "-2"}, "A:\\", "setup2", "A:", "C:\\NEWFILES"},
        StartCase{"the last path wins", {"\\KIT\\SETUP.CFG", "B:\\DIR\\S.CFG"}, "A:\\", "b dir", "B:\\DIR", "A:\\"},
        StartCase{
            "a name after a new directory", {"B:\\DIR\\S.CFG", "..\\SETUP.CFG"}, "A:\\", "b root", "B:\\DIR", "A:\\"},
        StartCase{"destination given", {"B:\\DEST.CFG"}, "A:\\", "dest", "B:", "D:\\GIVEN"}),
    [](const testing::TestParamInfo<StartCase>& info) {
      std::string n = info.param.what;
      for (char& ch : n)
        if (!isalnum((unsigned char)ch)) ch = '_';
      return n;
    });

TEST_F(ExitsTest, OptionsFillTheThreeFieldsAndTheFourthIsIgnored) {
  // No path is given below, so start-up falls back to this script and must find it to return
  // normally.
  a.write("INSTALL.CFG", "REM\r\n");
  start();
  std::vector<std::string> args = {"A:\\INSTALL.EXE", "-X", "-Y", "-Z", "-W"};
  std::vector<char*> argv;
  for (std::string& s : args) argv.push_back(s.data());
  install_start_up(int(argv.size()), argv.data());
  // The dash is dropped, and the fields fill in the order the options are given.
  EXPECT_STREQ(g_state.systemArg.c_str(), "X");
  EXPECT_STREQ(g_state.sys2Arg.c_str(), "Y");
  EXPECT_STREQ(g_state.sys3Arg.c_str(), "Z");
  EXPECT_EQ(g_state.dosVersion, decimal_from_parts(6, 22));
}

TEST_F(ExitsTest, ScriptsThatCannotBeFound) {
  struct Case {
    std::vector<std::string> args;
    std::string named;  // the name in the message
  };
  // Fits a path but not the 100-character open buffer.
  std::string longPath = "A:";
  // The length comes to 2 + 12 * 9 + 6 = 116 characters.
  for (int i = 0; i < 12; ++i) longPath += "\\ABCDEFGH";
  longPath += "\\S.CFG";
  // With no argument the name comes from the program's path with its extension replaced. A name on
  // the current drive is reported with its full path, while the unusable drives and the
  // 200-character name are reported as typed.
  const Case cases[] = {
      {{}, "A:\\INSTALL.cfg"},
      {{"MISSING.CFG"}, "A:\\MISSING.CFG"},
      {{"\\KIT\\NONE.CFG"}, "A:\\KIT\\NONE.CFG"},
      {{"Q:SETUP.CFG"}, "Q:SETUP.CFG"},
      {{"1:SETUP.CFG"}, "1:SETUP.CFG"},
      {{std::string(200, 'L')}, std::string(200, 'L')},
      {{longPath}, longPath},
  };
  for (const Case& c : cases) {
    start();
    console_set_cursor_shape(0x0607);
    std::vector<std::string> args = {"A:\\INSTALL.EXE"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& s : args) argv.push_back(s.data());
    testpc::Ending e = testpc::run_capturing([&] { install_start_up(int(argv.size()), argv.data()); });
    EXPECT_TRUE(e.ended);
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(e.out, "\nError: Could not find " + c.named + " file.\n");
    EXPECT_EQ(console_get_cursor_shape(), 0x0607);  // the user's cursor is back
    // Ends this machine before the next round starts another.
    pc.reset();
  }
}

TEST_F(ExitsTest, ProcessorTypes) {
  for (int cpu : {86, 286, 386, 486}) {
    start("", nullptr);
    // Only the freshly reset state is wanted from start(); the machine is replaced by one with the
    // processor under test.
    pc.reset();
    pc::Description d = testpc::describe({{'A', a.path}});
    d.cpu = cpu;
    pc = std::make_unique<testpc::Pc>(d);
    uint16_t before = cpu_read_flags();
    EXPECT_EQ(processor_type(), cpu == 86 ? 88 : cpu) << cpu;
    uint16_t after = cpu_read_flags();
    // Compares with what this processor reads back after before is written, since some FLAGS bits
    // cannot be changed on some models.
    EXPECT_EQ(after, cpu_write_read_flags(before)) << cpu;  // FLAGS put back
  }
}

TEST_F(ExitsTest, ColourAdjustments) {
  struct Case {
    bool mono;
    ColorScheme in, out;
  };
  // The values are pairs of background and text. Background 9 with text 1 becomes 9 and 17 in
  // colour. In monochrome it first turns into 7 and 0, so the bright rule no longer applies, but
  // background 15 survives and its text 0 becomes 16.
  const Case cases[] = {
      // Colour monitor: bright backgrounds get 16 on their text colour.
      {false, {7, 0, 9, 1, 7, 1, 1, 7, 4, 7, 15, 3}, {7, 0, 9, 17, 7, 1, 1, 7, 4, 7, 15, 19}},
      // Monochrome: pairs of other colours become black on grey, the
      // window grey on black; then the bright rule.
      {true, {7, 0, 9, 1, 7, 1, 1, 7, 4, 7, 15, 0}, {7, 0, 7, 0, 7, 0, 0, 7, 7, 0, 15, 16}},
  };
  for (const Case& c : cases) {
    // The plus turns the lambda into a function pointer; without it the conditional has no common
    // type with nullptr.
    start("", c.mono ? +[](pc::Description& d) { d.mono = true; } : nullptr);
    g_state.colors = c.in;
    adjust_colour_scheme();
    // Walks the scheme as an array, so ColorScheme must begin with titleBg and hold twelve
    // adjacent int16_t fields.
    const int16_t* got = &g_state.colors.titleBg;
    const int16_t* want = &c.out.titleBg;
    for (int i = 0; i < 12; ++i) EXPECT_EQ(got[i], want[i]) << (c.mono ? "mono " : "colour ") << i;
    pc.reset();
  }
}

}  // namespace
