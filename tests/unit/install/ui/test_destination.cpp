/*
 * Exercises the destination code from single path creation up to the full sequence of questions.
 * Each test queues its keys first and then calls the code inside run. The tests expect -1 from run
 * when the call finishes, and 3 when a box or dialog is left without a key. In the second case the
 * window is still on screen, so its text and colours can be examined before the background is
 * restored.
 */
#include <string.h>

#include <filesystem>

#include "install/base/state.h"
#include "install/ui/ui.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "tests/unit/install/ui/ui_fixture.h"

namespace uitest {
namespace {

using DestinationTest = UiTest;

TEST_F(DestinationTest, MakeDirectoryPath) {
  struct Case {
    const char* path;
    int result;
    const char* created;  // host path that must be a directory afterwards
  };
  std::filesystem::create_directories(host('D') + "/GAMES");
  write_file('C', "FILE", "x");
  const Case cases[] = {
      {"D:\\GAMES\\NEW", 0, "D:GAMES/NEW"}, {"C:\\A\\B\\", 0, "C:A/B"}, {"C:\\", 0, "C:"},     {"C:", 0, "C:"},
      {"C:\\FILE\\SUB", 1, nullptr},        {"Q:\\X", 1, nullptr},      {"1:\\X", 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    if (c.result != 0) keys("<Enter>");  // for the error box
    // Starts at a value no case expects, so a call that never finished cannot pass as 0 or 1.
    int result = -1;
    EXPECT_EQ(run([&] { result = make_directory_path(c.path); }), -1);
    EXPECT_EQ(result, c.result);
    if (c.created) {
      // Splits "D:GAMES/NEW" into the drive letter and the host path after the colon.
      EXPECT_TRUE(is_dir(c.created[0], c.created + 2));
    }
    // An error box took its key; nothing else waited for one.
    EXPECT_FALSE(bios_key_waiting());
  }
  // The current directory is the last one made.
  ASSERT_EQ(make_directory_path("D:\\GAMES\\NEW"), 0);
  char cwd[80];
  ASSERT_EQ(dos_getcwd(0, cwd), 0);
  EXPECT_STREQ(cwd, "GAMES\\NEW");
  // DOS counts the current drive from A = 0, so 3 is D. The argument of check_destination_drive
  // counts from A = 1, where 3 is C.
  EXPECT_EQ(dos_get_drive(), 3);
}

TEST_F(DestinationTest, MakeDirectoryPathErrorBoxes) {
  struct Case {
    const char* path;
    const char* message;
  };
  write_file('C', "FILE", "x");
  const Case cases[] = {
      {"Q:\\X", prompt_text(PROMPT_BAD_DRIVE)},
      {"C:\\FILE\\SUB", "Invalid directory !"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run([&] { make_directory_path(c.path); }), 3);
    int l = int(strlen(c.message));
    // The width is rounded down to an even number so that the box centres on 80 columns. "Invalid
    // directory !" has 19 characters: w is 26, x is 28, and the text starts in column 30.
    int w = ((l + 8) / 2) * 2;
    int x = (80 - w) / 2 + 1;
    EXPECT_EQ(text(x + 1 + (w - l - 2) / 2 - 1, 20, l), c.message);
    restore_background(1, 1, 80, 25);
  }
}

TEST_F(DestinationTest, DriveCheckMeasuresFreeSpace) {
  g_state.freeSpace = 0;
  EXPECT_EQ(check_destination_drive(3), 1);
  EXPECT_EQ(g_state.freeSpace, kFreeOnC);

  // Zeroed again so that the checks in the loop show a rejected drive leaves the value alone.
  g_state.freeSpace = 0;
  for (int drive : {17, 0, 40}) {
    keys("<Enter>");
    int result = -1;
    EXPECT_EQ(run([&] { result = check_destination_drive(char(drive)); }), -1);
    EXPECT_EQ(result, 0) << drive;
    EXPECT_EQ(g_state.freeSpace, 0);
  }
  EXPECT_EQ(beeps(), 3);
}

TEST_F(DestinationTest, DialogEditsUntilThePathIsGood) {
  struct Case {
    const char* name;
    const char* start;
    int mode;
    const char* keys;
    const char* result;
    const char* created;
    int beeps;
  };
  const Case cases[] = {
      {"typed in lower case", "C:\\", 0, "games<Enter>", "C:\\GAMES", "C:GAMES", 0},
      {"no drive, then fixed", "GAMES", 0, "<Enter><Enter><Home>C:\\<Enter>", "C:\\GAMES", "C:GAMES", 1},
      {"bad drive, then fixed", "Q:\\X", 0, "<Enter><Enter><Home><Del>c<Enter>", "C:\\X", "C:X", 1},
      {"directory only", "C:\\APP", 1, "<Backspace><Backspace><Backspace>new<Enter>", "C:\\NEW", "C:NEW", 0},
      {"drive only", "C:\\APP", 2, "d<Enter>", "D:\\APP", "D:APP", 0},
      {"drive only, one letter", "C:\\APP", 2, "de<Enter>", "D:\\APP", "D:APP", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char path[120];
    strcpy(path, c.start);
    keys(c.keys);
    // The beep count runs on from case to case, so the difference is compared.
    int before = beeps();
    EXPECT_EQ(run([&] { ask_destination(path, "", c.mode); }), -1);
    EXPECT_STREQ(path, c.result);
    EXPECT_TRUE(is_dir(c.created[0], c.created + 2));
    EXPECT_EQ(beeps() - before, c.beeps);
    // Column 19 is the window's left edge; finding the pattern there on rows 10 to 17 shows that
    // the window was taken down.
    for (int r = 10; r <= 17; ++r) EXPECT_EQ(text(19, r, 1)[0], pattern_at(19, r));
  }
}

TEST_F(DestinationTest, DialogLayoutPerMode) {
  struct Case {
    int mode;
    const char* prompt;
    int fixedColumn;
    const char* fixedText;  // shown in window colours
    int fieldColumn;
    const char* fieldText;  // the edited part
  };
  const Case cases[] = {
      {0, "Please enter the destination drive and directory:", 0, nullptr, 21, "C:\\APP"},
      {1, "Please enter the destination directory:", 21, "C:\\", 25, "APP"},
      {2, "Please enter the destination drive:", 23, ":\\APP", 21, "C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    char path[120] = "C:\\APP";
    EXPECT_EQ(run([&] { ask_destination(path, nullptr, c.mode); }), 3);
    // The mode 0 prompt has 49 characters and moves the entry down to row 15; the other two, with
    // 39 and 35, leave it on row 14.
    int row = strlen(c.prompt) > 40 ? 15 : 14;
    EXPECT_EQ(text(21, 12, 20), std::string(c.prompt).substr(0, 20));
    if (c.fixedText) {
      EXPECT_EQ(text(c.fixedColumn, row, int(strlen(c.fixedText))), c.fixedText);
      EXPECT_EQ(attr(c.fixedColumn, row), ATTR_WINDOW);
    }
    EXPECT_EQ(text(c.fieldColumn, row, int(strlen(c.fieldText))), c.fieldText);
    EXPECT_EQ(attr(c.fieldColumn, row), ATTR_FIELD);
    restore_background(1, 1, 80, 25);
  }
  // A prompt of more than 40 characters: an 8-row window, entry on row 5.
  char path[120] = "C:\\APP";
  std::string prompt(41, 'p');
  EXPECT_EQ(run([&] { ask_destination(path, prompt.c_str(), 0); }), 3);
  // C0 is the lower left corner in the PC character set, so its row gives the window's height.
  EXPECT_EQ(text(19, 17, 1), "\xC0");
  EXPECT_EQ(text(21, 15, 6), "C:\\APP");
  restore_background(1, 1, 80, 25);
  // Exactly 40 characters still fit the smaller window: the corner and the entry both move up one
  // row.
  prompt.resize(40);
  EXPECT_EQ(run([&] { ask_destination(path, prompt.c_str(), 0); }), 3);
  EXPECT_EQ(text(19, 16, 1), "\xC0");
  EXPECT_EQ(text(21, 14, 6), "C:\\APP");
}

TEST_F(DestinationTest, SequenceOfThreeDestinations) {
  struct Case {
    const char* name;
    const char* defaultDir;
    uint8_t defaultFlags;
    const char* dir2;
    uint8_t dir2Flags;
    const char* keys;
    const char* finalDefault;
    const char* finalDir2;
    const char* created;
    bool measured;
  };
  // Here flags of 3 take a directory without a question, 0 for DEFAULTDIR and 1 for DIR2 cost one
  // Enter, and 4 for DEFAULTDIR skips the measuring of free space although the directory is still
  // made.
  const Case cases[] = {
      {"asked", "C:\\NEWFILES", 0, "", 4, "<Enter>", "C:\\NEWFILES", "", "C:NEWFILES", true},
      {"trailing backslash dropped", "c:\\", 0, "", 4, "<Enter>", "C:", "", "C:", true},
      {"variables, asked nothing", "C:\\$SYSTEM$", 3, "", 4, "", "C:\\GAME", "", "C:GAME", true},
      {"not declared", "C:\\QUIET", 4, "", 4, "", "C:\\QUIET", "", "C:QUIET", false},
      {"second directory", "C:\\APP", 3, "d:\\data", 1, "<Enter>", "C:\\APP", "D:\\DATA", "D:DATA", true},
      // Only an asked DEFAULTDIR loses its trailing backslash here; the
      // doubled one where two paths meet becomes one.
      {"built on a default with a trailing backslash", "C:\\APP\\", 3, "$DEFAULTDIR$\\DATA", 3, "", "C:\\APP\\",
       "C:\\APP\\DATA", "C:APP/DATA", true},
      {"DIR2 keeps a typed trailing backslash", "C:\\APP", 3, "d:\\data\\", 1, "<Enter>", "C:\\APP", "D:\\DATA\\",
       "D:DATA", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without the reset, free space measured in an earlier case would spoil the one that expects
    // 0.
    reset_install_state();
    // Supplies $SYSTEM$, which comes out in upper case: C:\$SYSTEM$ becomes C:\GAME.
    g_state.systemArg.assign("game");
    g_state.defaultDir.assign(c.defaultDir);
    g_state.defaultDirFlags = c.defaultFlags;
    g_state.dir2.assign(c.dir2);
    g_state.dir2Flags = c.dir2Flags;
    keys(c.keys);
    EXPECT_EQ(run([] { run_destination_sequence(); }), -1);
    EXPECT_STREQ(g_state.defaultDir.c_str(), c.finalDefault);
    EXPECT_STREQ(g_state.dir2.c_str(), c.finalDir2);
    EXPECT_TRUE(is_dir(c.created[0], c.created + 2));
    // The expected figure is that of C even where DIR2 lies on D.
    EXPECT_EQ(g_state.freeSpace, c.measured ? kFreeOnC : 0);
  }
  // Empty prompts get the default text of their mode; a script's prompt
  // stays.
  EXPECT_STREQ(g_state.dir2Prompt.c_str(), "Please enter the destination directory:");
  reset_install_state();
  g_state.defaultDir.assign("C:\\APP");
  g_state.defaultDirPrompt.assign("Where to?");
  keys("<Enter>");
  EXPECT_EQ(run([] { run_destination_sequence(); }), -1);
  EXPECT_STREQ(g_state.defaultDirPrompt.c_str(), "Where to?");
}

}  // namespace
}  // namespace uitest
