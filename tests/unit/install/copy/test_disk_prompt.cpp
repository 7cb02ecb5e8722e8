// Disk sets in-process: which INSERTDISK rows prompt, the label check, the
// missing-file prompt, pop-up messages, the store switched off, the move
// to the next disk, and the Abort/Retry dialog of disk errors.
#include <string.h>

#include <string>

#include "install/copy/disk_error.h"
#include "install/copy/disk_prompt.h"
#include "install/copy/copy_common.h"
#include "install/copy/install_loop.h"
#include "install/base/source.h"
#include "install/base/store_format.h"
#include "install/base/state.h"
#include "install/ui/ui.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "tests/unit/install/copy/copy_fixture.h"

namespace copytest {
namespace {

// An unselected group's files do not count as needing their disk. The row for disk 2 is followed
// by files of groups 1 and 2 alone, both unticked, and the row for disk 4 by no file, so the
// single beep belongs to disk 3.
TEST_F(CopyTest, OnlyDisksWithSelectedFilesAreAskedFor) {
  PcSpec spec;
  spec.disks = {{"DISK1"}, {"DISK2"}, {"DISK3"}};
  boot(spec);
  write(disk_dir(1), "A1.TXT", "1");
  write(disk_dir(3), "C1.TXT", "3");
  load(
      "BEGINGROUP\r\n1 [ ] One\r\n2 [ ] Two\r\nENDGROUP\r\n"
      "FILE \"A1.TXT\"\r\n"
      "INSERTDISK \"Disk 2\" \"DISK2\"\r\n"
      "FILE \"B1.TXT\" GROUP=1\r\nFILE \"B2.TXT\" GROUP=2\r\n"
      "INSERTDISK \"Disk 3\" \"DISK3\"\r\n"
      "FILE \"C1.TXT\"\r\n"
      "INSERTDISK \"Disk 4\" \"DISK4\"\r\n");
  keys("<Disk A 3> <Enter>");
  EXPECT_EQ(install(), -1);
  EXPECT_EQ(count_trace("beep"), 1);
  EXPECT_EQ(read(drive_dir('C'), "DEST/C1.TXT"), "3");
  // Rows count from 0 and groups take none: A1 is 0, disk 2 is 1, B1 and B2 are 2 and 3, disk 3 is
  // 4, C1 is 5, disk 4 is 6. A disk row passed without a prompt still becomes the current one.
  EXPECT_EQ(currentDiskRow, 6);
}

// The prompts field also decides which copy of B.TXT must arrive. One prompt means the disk with
// the onDisk2 label was accepted, more than one that it took disk 3, which carries the expected
// label in each case.
struct LabelCase {
  const char* what;
  const char* expected;  // INSERTDISK label
  const char* onDisk2;   // label of the disk inserted at the prompt
  const char* keys;
  int prompts;
};

class Labels : public CopyTest, public testing::WithParamInterface<LabelCase> {};

TEST_P(Labels, AreCheckedAsDosReportsThem) {
  const LabelCase& c = GetParam();
  PcSpec spec;
  // Swap A moves on by one disk, from 1 to 2 to 3, so a case that refuses disk 2 can reach the
  // right label with a second swap.
  spec.disks = {{"DISK1"}, {c.onDisk2}, {c.expected}};
  boot(spec);
  write(disk_dir(2), "B.TXT", "2");
  write(disk_dir(3), "B.TXT", "3");
  load(std::string("INSERTDISK \"Disk 2\" \"") + c.expected + "\"\r\nFILE \"B.TXT\"\r\n");
  keys(c.keys);
  EXPECT_EQ(install(), -1);
  EXPECT_EQ(count_trace("beep"), c.prompts);
  EXPECT_EQ(read(drive_dir('C'), "DEST/B.TXT"), c.prompts == 1 ? "2" : "3");
}

// DOS directory searches report a label of more than eight characters with a dot after the eighth,
// SETUPDISK02 as SETUPDIS.K02, and the two long labels must match all the same. The x in one case
// shows that the prompt takes keys other than Enter. The what strings become test names, so they
// must be unique and hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Disks, Labels,
    testing::Values(LabelCase{"same_label_other_case", "disk2", "DISK2", "<Swap A> <Enter>", 1},
                    LabelCase{"eleven_characters", "SETUPDISK02", "SETUPDISK02", "<Swap A> x", 1},
                    LabelCase{"nine_characters", "SetupDisk", "SETUPDISK", "<Swap A> <Enter>", 1},
                    LabelCase{"no_label_asks_again", "DISK2", "", "<Swap A> <Enter> <Enter> <Swap A> <Enter>", 3},
                    LabelCase{"other_label_asks_again", "DISK2", "DISK2X", "<Swap A> <Enter> <Swap A> <Enter>", 2},
                    LabelCase{"first_disk_asks_again", "DISK2", "DISK9", "<Enter> <Disk A 3> <Enter>", 2}),
    [](const testing::TestParamInfo<LabelCase>& info) { return std::string(info.param.what); });

TEST_F(CopyTest, MissingFilePromptHasTwoCentredLines) {
  load("INSERTDISK \"Disk 2\" \"DISK2\"\r\nFILE \"B9.TXT\"\r\n");
  keys("<Swap A> <Enter>");
  // Disk 2 passes the label check, then the missing file opens a second prompt. No keys are left
  // for it, which ends the run with 3 and leaves the prompt on the screen to be read.
  EXPECT_EQ(install(), 3);
  // Line 1 (42 characters) at column 2 of a 44-cell window at column 19,
  // line 2 (20 characters) centred against it; rows 20 to 23.
  EXPECT_EQ(text(19, 20, 44), std::string(44, ' '));
  EXPECT_EQ(text(19, 21, 44), " File not found on the install disk: B9.TXT ");
  // The 12 blanks are (42 - 20) / 2 = 11 to centre the line, plus the window's one blank at the
  // edge. The window's own column is (80 - 44) / 2 + 1 = 19.
  EXPECT_EQ(text(19, 22, 44), std::string(12, ' ') + "Please insert Disk 2" + std::string(12, ' '));
  EXPECT_EQ(text(19, 23, 44), std::string(44, ' '));
  EXPECT_EQ(attr(20, 21), 0x30);
  EXPECT_EQ(text(1, 25, 15), " [Esc] to quit.");
  // A longer second line: the first is centred against it.
  TearDown();
  // TearDown comes before SetUp so that the calls stay paired with the ones GoogleTest makes
  // around the test body.
  SetUp();
  load("INSERTDISK \"the second disk of this product\" \"DISK2\"\r\nFILE \"B9.TXT\"\r\n");
  keys("<Swap A> <Enter>");
  EXPECT_EQ(install(), 3);
  // Line 2 has 45 characters: a 47-cell window at column 17, line 1 at
  // its column (45 - 42) / 2 + 2 = 3.
  EXPECT_EQ(text(17, 21, 47), "  File not found on the install disk: B9.TXT   ");
  EXPECT_EQ(text(17, 22, 47), " Please insert the second disk of this product ");
  // The file shows up on a disk with the same label: the search goes on.
  TearDown();
  SetUp();
  PcSpec spec;
  spec.disks = {{"DISK1"}, {"DISK2"}, {"DISK2"}};
  boot(spec);
  write(disk_dir(3), "B9.TXT", "9");
  load("INSERTDISK \"Disk 2\" \"DISK2\"\r\nFILE \"B9.TXT\"\r\n");
  keys("<Swap A> <Enter> <Swap A> <Enter>");
  EXPECT_EQ(install(), -1);
  // One beep is for the disk row, one for the missing file. Disk 2 has the right label but not the
  // file, so a matching label alone does not end the search.
  EXPECT_EQ(count_trace("beep"), 2);
  EXPECT_EQ(read(drive_dir('C'), "DEST/B9.TXT"), "9");
}

// The disk has to be checked again after the overwrite question, since the user can change it
// while the question waits. Both beeps are disk prompts; the question adds none.
TEST_F(CopyTest, DiskChangedBeforeTheCopyIsAskedForAgain) {
  write(disk_dir(2), "F.TXT", "new");
  write(drive_dir('C'), "DEST/F.TXT", "old");
  load("INSERTDISK \"Disk 2\" \"DISK2\"\r\nFILE \"F.TXT\" OVERWRITE=ASK\r\n");
  // Disk 1 goes back in while the overwrite question waits.
  keys("<Swap A> <Enter> <Disk A 1> y <Disk A 2> <Enter>");
  EXPECT_EQ(install(), -1);
  EXPECT_EQ(count_trace("beep"), 2);
  EXPECT_EQ(read(drive_dir('C'), "DEST/F.TXT"), "new");
}

TEST_F(CopyTest, PopMessageBeforeAndAfterThePrompt) {
  write(disk_dir(2), "B.TXT", "2");
  load(
      "POPMESSAGE 4\r\n Now disk two.\r\nENDPOP\r\n"
      "INSERTDISK \"Disk 2\" \"DISK2\" popid=4\r\nFILE \"B.TXT\"\r\n");
  keys("<Swap A>");
  EXPECT_EQ(install(), 3);
  // During the prompt: the message above the progress window, moved down.
  EXPECT_TRUE(on_screen("Now disk two."));
  EXPECT_TRUE(on_screen("Please insert Disk 2"));
  EXPECT_EQ(text(19, 11, 1), "\xC9");
  keys("<Enter>");
  // The first run stopped inside the prompt, so the loop state must be reset before the script can
  // run from its start. Disk 2 is still in the drive, and Enter alone is enough.
  reset_install_loop_state();
  EXPECT_EQ(install(), -1);
  EXPECT_TRUE(on_screen("Now disk two."));
  EXPECT_FALSE(on_screen("Please insert"));
}

// Disk 1 has no BOTH.TXT of its own, so the first row can be filled from the store only. Were the
// store still on after the prompt, the second row would write "store" again instead of "disk2".
TEST_F(CopyTest, FirstPromptSwitchesTheStoreOff) {
  // An executable on disk 1 carrying BOTH.TXT; disk 2 has its own BOTH.TXT.
  std::string image = "MZ program";
  StoreEntry e{};
  e.next = 0;
  e.attributes = 0x20;
  e.date = 0x1C6F;
  e.time = 0x6000;
  e.size = 5;
  strcpy(e.name, "BOTH.TXT");
  uint8_t entry[STORE_ENTRY_SIZE];
  store_format_entry(e, entry);
  // The offset must be taken before the entry is appended, because the trailer points to the
  // entry's first byte. Here it is 10, the length of "MZ program".
  int32_t at = int32_t(image.size());
  image.append(reinterpret_cast<char*>(entry), sizeof entry);
  image += "store";
  StoreTrailer t{at, 0};
  uint8_t trailer[STORE_TRAILER_SIZE];
  store_format_trailer(t, trailer);
  image.append(reinterpret_cast<char*>(trailer), sizeof trailer);
  write(disk_dir(1), "INSTALL.EXE", image);
  write(disk_dir(2), "BOTH.TXT", "disk2");
  load(
      "FILE \"BOTH.TXT\" OVERWRITE=YES\r\nINSERTDISK \"Disk 2\" \"DISK2\"\r\n"
      "FILE \"BOTH.TXT\" OVERWRITE=YES\r\n");
  store_attach("A:\\INSTALL.EXE");
  keys("<Swap A> <Enter>");
  EXPECT_EQ(install(), -1);
  EXPECT_EQ(storeDisabled, 1);
  EXPECT_EQ(read(drive_dir('C'), "DEST/BOTH.TXT"), "disk2");
}

// Row 2 is the only disk row among rows 0 to 3. From row 0 the call moves both the loop's row and
// currentDiskRow there. From row 3 no disk row is left, and currentDiskRow becomes 4, the number
// of rows.
TEST_F(CopyTest, AdvanceToNextDiskMovesTheLoopOn) {
  load("FILE \"P.PAK\"\r\nFILE \"Q.TXT\"\r\nINSERTDISK \"Disk 2\" \"DISK2\"\r\nFILE \"R.TXT\"\r\n");
  int16_t row = 0;
  currentDiskRow = -1;
  keys("<Swap A> <Enter>");
  EXPECT_EQ(run([&] { row = advance_to_next_disk(row, true); }), -1);
  EXPECT_EQ(row, 2);
  EXPECT_EQ(currentDiskRow, 2);
  // Asking again for the same disk moves nothing.
  keys("<Enter>");
  EXPECT_EQ(run([&] { row = advance_to_next_disk(row, false); }), -1);
  EXPECT_EQ(row, 2);
  // No disk row follows: "the next disk", without a label check.
  row = 3;
  keys("<Enter>");
  EXPECT_EQ(run([&] { row = advance_to_next_disk(row, true); }), -1);
  EXPECT_EQ(currentDiskRow, 4);
  EXPECT_EQ(count_trace("beep"), 3);
  int result = 0;
  keys("");
  // Row 4 lies past the table, so there is no disk name to show. The empty key list stops the run
  // in the prompt, where its text can be checked.
  EXPECT_EQ(run([&] { result = prompt_for_disk(4, nullptr); }), 3);
  EXPECT_TRUE(on_screen(" Please insert the next disk "));
  keys("<Enter>");
  EXPECT_EQ(run([&] { result = prompt_for_disk(4, nullptr); }), -1);
  EXPECT_EQ(result, -1);
}

struct DialogCase {
  uint8_t code;
  bool write;
  uint8_t drive;
  const char* message;
};

TEST_F(CopyTest, DiskErrorDialogTexts) {
  load("REM\r\n");
  const DialogCase cases[] = {
      {2, false, 0, "Drive not ready error reading drive A. Abort, Retry ?"},
      {0, true, 2, "Write-protected error writing drive C. Abort, Retry ?"},
      {5, false, 1, "Length of request structure invalid error reading drive B. Abort, Retry ?"},
      {15, false, 0, "Invalid disk change error reading drive A. Abort, Retry ?"},
  };
  for (const DialogCase& c : cases) {
    SCOPED_TRACE(c.message);
    // The record is filled in by hand, in the form a DOS critical error has: drive 0 is A, and bit
    // 0 of the flags is set for a write. It outlasts the first call, which ends in the dialog, and
    // the call with R still finds it.
    criticalErrorPending = 1;
    criticalErrorCode = c.code;
    criticalErrorDrive = c.drive;
    criticalErrorFlags = c.write ? 1 : 0;
    EXPECT_EQ(run([] { check_disk_error(-1, -1); }), 3);
    int width = int(strlen(c.message)) + 2;
    // The first message has 53 characters, so its width is 55 with a blank on each side and its
    // column is (80 - 55) / 2 + 1 = 13.
    int column = (80 - width) / 2 + 1;
    EXPECT_EQ(text(column, 22, width), std::string(" ") + c.message + " ");
    EXPECT_EQ(text(column, 21, width), std::string(size_t(width), ' '));
    EXPECT_EQ(attr(column + 1, 22), 0x47);
    // R, either case, retries and clears the record.
    keys("R");
    int answer = 0;
    EXPECT_EQ(run([&] { answer = check_disk_error(-1, -1); }), -1);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(criticalErrorPending, 0);
  }
}

TEST_F(CopyTest, DiskErrorOnlyForFailedCallsWithACriticalError) {
  load("REM\r\n");
  struct Case {
    long result;
    int failureValue;
    bool pending;
    int answer;  // with "r" typed
  };
  // A failureValue of -1 means that a result of -1 is the failure. With 0 it is the other way
  // round: 0 is success and any other result an error code, so {0, 0} asks nothing while {21, 0}
  // does. Without a pending critical error a failed call is not asked about either.
  const Case cases[] = {
      {5, -1, true, 0}, {-1, -1, false, 0}, {0, 0, true, 0}, {18, 0, false, 0}, {-1, -1, true, 1}, {21, 0, true, 1},
  };
  for (const Case& c : cases) {
    criticalErrorPending = c.pending ? 1 : 0;
    criticalErrorCode = 2;
    // In the four cases that expect 0 no dialog reads the r. It has to be drained at the end of
    // the pass, or the next dialog would take it as its answer.
    keys("r");
    int answer = -1;
    EXPECT_EQ(run([&] { answer = check_disk_error(c.result, c.failureValue); }), -1);
    EXPECT_EQ(answer, c.answer) << c.result << " " << c.failureValue << " " << c.pending;
    // An unchecked error stays recorded for the next failed call.
    if (c.answer == 0) {
      EXPECT_EQ(criticalErrorPending, c.pending ? 1 : 0);
    }
    while (bios_key_waiting()) bios_read_key();
  }
  // Other keys are ignored; A quits.
  criticalErrorPending = 1;
  keys("x q a");
  // Status 1 comes from the a. Had x or q used up the question or the keys run out, the status
  // would differ, as running out gives 3.
  EXPECT_EQ(run([] { check_disk_error(-1, -1); }), 1);
}

TEST_F(CopyTest, EmptyDriveThenRetryFindsTheLabel) {
  write(disk_dir(2), "B.TXT", "2");
  load("INSERTDISK \"Disk 2\" \"DISK2\"\r\nFILE \"B.TXT\"\r\n");
  keys("<Eject A> <Enter>");
  EXPECT_EQ(install(), 3);
  EXPECT_TRUE(on_screen(" Drive not ready error reading drive A. Abort, Retry ? "));
  reset_install_loop_state();
  // The drive is still empty from the first run, so Enter brings up the dialog again. Disk 2 goes
  // in while it waits, and r reads the label anew without a second disk prompt, for which no key
  // would be left.
  keys("<Enter> <Disk A 2> r");
  EXPECT_EQ(install(), -1);
  EXPECT_EQ(read(drive_dir('C'), "DEST/B.TXT"), "2");
}

}  // namespace
}  // namespace copytest
