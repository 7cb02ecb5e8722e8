// The install loop in-process: directory parts, wildcards, the overwrite
// rules with their stamps, attributes, the "Installing file:" display, the
// progress in both modes, and the copy's failures.
#include <string.h>

#include <string>
#include <vector>

#include "install/copy/copy_common.h"
#include "install/copy/install_loop.h"
#include "install/base/state.h"
#include "install/ui/ui.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "tests/unit/install/copy/copy_fixture.h"

namespace copytest {
namespace {

// Each test writes files into the directories that stand for the disks, loads a script into
// g_state, queues keys and calls install() or one of the loop's helpers. It then compares the
// files, stamps, log and screen with what the script asked for. A result of -1 means the run
// reached its end, 1 that it was aborted, and 3 that the keys ran out while a question or error
// box was still waiting. State outlives a run, so a second install() in one test comes after
// reset_install_loop_state() or a TearDown() and SetUp() pair.
const uint16_t kDate = 0x1C6F, kTime = 0x6000;  // 1994-03-15 12:00:00

TEST_F(CopyTest, SplitShortenAndSourcePaths) {
  struct Split {
    const char* spec;
    const char* directory;
    const char* file;
  };
  // The split falls after the last backslash, which stays with the directory, so directory plus
  // file always gives back the spec. Either half may be empty: "DIR\" has no file, "X.EXE" no
  // directory.
  const Split splits[] = {
      {"SUB\\*.DAT", "SUB\\", "*.DAT"}, {"X.EXE", "", "X.EXE"}, {"\\TOOLS\\X.EXE", "\\TOOLS\\", "X.EXE"},
      {"D:\\X.EXE", "D:\\", "X.EXE"},   {"DIR\\", "DIR\\", ""}, {"", "", ""},
  };
  for (const Split& s : splits) {
    Text<120> directory, file;
    split_file_spec(s.spec, &directory, &file);
    EXPECT_STREQ(directory.c_str(), s.directory) << s.spec;
    EXPECT_STREQ(file.c_str(), s.file) << s.spec;
  }

  struct Shorten {
    const char* path;
    const char* shortened;
  };
  // Only the root, with its drive if there is one, and the last name survive; everything between
  // them becomes "...".
  const Shorten shortens[] = {
      {"C:\\APPS\\TOOLS\\DATA\\LARGE.DAT", "C:\\...\\LARGE.DAT"},
      {"\\APPS\\TOOLS\\README", "\\...\\README"},
  };
  for (const Shorten& s : shortens) {
    Text<120> out;
    shorten_path(s.path, &out);
    EXPECT_STREQ(out.c_str(), s.shortened);
  }

  // One row for each form of SOURCE=: none, relative, rooted without a drive, complete with a
  // trailing backslash, and a variable. A rooted path still takes the drive from the source disk,
  // and the trailing backslash must not be doubled.
  load(
      "FILE \"X.EXE\"\r\n"
      "FILE \"X.EXE\" SOURCE=\"SUB\"\r\n"
      "FILE \"X.EXE\" SOURCE=\"\\KIT\"\r\n"
      "FILE \"X.EXE\" SOURCE=\"B:\\KIT\\\"\r\n"
      "FILE \"X.EXE\" SOURCE=\"$SYSTEM$\"\r\n");
  // Set after the script is loaded, so $SYSTEM$ has to be replaced when source_path() runs, not
  // when the script is read.
  g_state.systemArg.assign("OPT");
  const char* expected[] = {"A:\\X.EXE", "A:\\SUB\\X.EXE", "A:\\KIT\\X.EXE", "B:\\KIT\\X.EXE", "A:\\OPT\\X.EXE"};
  for (int row = 0; row < 5; ++row) {
    FileEntry entry = g_state.files.get(row);
    EXPECT_STREQ(source_path(entry, "X.EXE"), expected[row]) << row;
  }
  // Without a file name the result is the bare directory, with no backslash at its end.
  FileEntry second = g_state.files.get(1);
  EXPECT_STREQ(source_path(second, nullptr), "A:\\SUB");
}

TEST_F(CopyTest, EntrySelectedByAnyOfItsGroups) {
  // A has no GROUP= and is always wanted. C names two groups, and choosing 3 alone is enough to
  // select it, while B stays out because group 1 is still off.
  load(
      "BEGINGROUP\r\n1 [ ] One\r\n2 [ ] Two\r\n3 [ ] Three\r\nENDGROUP\r\n"
      "FILE \"A\"\r\nFILE \"B\" GROUP=1\r\nFILE \"C\" GROUP=2 3\r\n");
  EXPECT_EQ(entry_selected(0), 1);
  EXPECT_EQ(entry_selected(1), 0);
  EXPECT_EQ(entry_selected(2), 0);
  select(3);
  EXPECT_EQ(entry_selected(1), 0);
  EXPECT_EQ(entry_selected(2), 1);
}

TEST_F(CopyTest, InstallingFileDisplayShortensFrom39Characters) {
  load("REM\r\n");
  // The display is written inside the progress window, so the window has to be drawn before any
  // text is looked for at its screen position.
  request_progress_redraw();
  draw_progress(0, 100);
  // The progress window's text area starts at screen column 20, row 8.
  const std::string path38 = "C:\\" + std::string(29, 'D') + "\\F.TXT";
  // 3 characters of root, 30 of directory and 6 of "\F.TXT" make 39, the first length that is
  // shortened; path38 has one D less and is shown whole.
  const std::string path39 = "C:\\" + std::string(30, 'D') + "\\F.TXT";
  ASSERT_EQ(path38.size(), 38u);
  show_installing_file(path38.c_str());
  EXPECT_EQ(text(21, 9, 17), "Installing file: ");
  // The name is padded to the full 40 columns, here with two blanks. Without the padding, the tail
  // of a longer name would stay behind a shorter one, as the 12-character form below would show
  // after path38.
  EXPECT_EQ(text(21, 10, 40), path38 + "  ");
  show_installing_file(path39.c_str());
  EXPECT_EQ(text(21, 10, 40), "C:\\...\\F.TXT" + std::string(28, ' '));
  // An empty path shows the last one again.
  show_wrapped(2, 2, "", 40);
  show_installing_file("");
  EXPECT_EQ(text(21, 10, 12), "C:\\...\\F.TXT");
  int row = 0, column = 0;
  console_get_position(&row, &column);
  // The cursor ends on the row of the "Installing file:" label, not behind the name on the row
  // below it.
  EXPECT_EQ(row, 2);
  EXPECT_EQ(column, 18);
}

TEST_F(CopyTest, AskOverwriteTakesTheAnswerKeysOnly) {
  // The answer keys come from the script's words, so J means yes here although the question on
  // screen still reads (y/n).
  load("YESNOKEY Ja Nein\r\n");
  request_progress_redraw();
  draw_progress(0, 100);
  const std::string name40 = "C:\\" + std::string(30, 'D') + "\\FI.TXT";
  ASSERT_EQ(name40.size(), 40u);
  // x and Enter are no answers and must be passed over; only the J ends the question, with 1.
  keys("x <Enter> J");
  int answer = -1;
  EXPECT_EQ(run([&] { answer = ask_overwrite(name40.c_str()); }), -1);
  EXPECT_EQ(answer, 1);
  keys("N");
  EXPECT_EQ(run([&] { answer = ask_overwrite("A.TXT"); }), -1);
  EXPECT_EQ(answer, 0);
  // While it waits: the question on row 2, the name (shortened) on row 3.
  EXPECT_EQ(run([&] { ask_overwrite(name40.c_str()); }), 3);
  EXPECT_EQ(text(21, 9, 29), "File exists. Overwrite (y/n)?");
  EXPECT_EQ(text(21, 10, 13), "C:\\...\\FI.TXT");
  EXPECT_EQ(console_get_cursor_shape(), 0x0607);
}

TEST_F(CopyTest, DirectoryPartsAndTheirLog) {
  // B.DAT is written before A.DAT, yet the log below expects A first: the order is that of the
  // directory search, not of creation.
  for (const char* name : {"B.DAT", "A.DAT", "X.EXE", "Y.EXE", "Z.TXT"}) write(disk_dir(1), name, name);
  load(
      "UNINSTALL yes\r\n"
      "FILE \"SUB\\*.DAT\"\r\n"
      "FILE \"\\TOOLS\\X.EXE\"\r\n"
      "FILE \"D:\\Y.EXE\"\r\n"
      "FILE \"DEEP\\ER\\Z.TXT\"\r\n");
  EXPECT_EQ(install(), -1);
  EXPECT_EQ(read(drive_dir('C'), "DEST/SUB/A.DAT"), "A.DAT");
  EXPECT_EQ(read(drive_dir('C'), "DEST/SUB/B.DAT"), "B.DAT");
  EXPECT_EQ(read(drive_dir('C'), "TOOLS/X.EXE"), "X.EXE");
  EXPECT_EQ(read(drive_dir('D'), "Y.EXE"), "Y.EXE");
  EXPECT_EQ(read(drive_dir('C'), "DEST/DEEP/ER/Z.TXT"), "Z.TXT");
  // Each directory the install creates gets its own line, with one blank line after the group, so
  // DEEP and DEEP\ER share one. The root of D: already exists and gets none. DEFAULTDIR follows
  // the creation of the destination.
  EXPECT_EQ(log_bytes(),
            "DIRECTORY: C:\\DEST\r\n\r\n"
            "DEFAULTDIR: C:\\DEST\r\n"
            "DIRECTORY: C:\\DEST\\SUB\r\n\r\n"
            "FILE: C:\\DEST\\SUB\\A.DAT\r\n"
            "FILE: C:\\DEST\\SUB\\B.DAT\r\n"
            "DIRECTORY: C:\\TOOLS\r\n\r\n"
            "FILE: C:\\TOOLS\\X.EXE\r\n"
            "FILE: D:\\Y.EXE\r\n"
            "DIRECTORY: C:\\DEST\\DEEP\r\n"
            "DIRECTORY: C:\\DEST\\DEEP\\ER\r\n\r\n"
            "FILE: C:\\DEST\\DEEP\\ER\\Z.TXT\r\n");
  // The destination is current again after each row with a directory.
  char cwd[80];
  ASSERT_EQ(dos_getcwd(0, cwd), 0);
  // Drives count from 0, so 2 is C:, and the D: row has not left its drive current. DOS gives the
  // directory without drive or leading backslash.
  EXPECT_EQ(dos_get_drive(), 2);
  EXPECT_STREQ(cwd, "DEST");
}

TEST_F(CopyTest, WildcardsInDirectoryOrderWithStampsAndExactAttributes) {
  write(disk_dir(1), "C.DAT", "c", kDate, kTime);
  write(disk_dir(1), "A.DAT", "a", 0x1A21, 0x0842);
  write(disk_dir(1), "B.DAT", "b", kDate, kTime + 2);
  write(disk_dir(1), "HID.DAT", "h");
  write(disk_dir(1), "RO.TXT", "r");
  write(disk_dir(1), "PLAIN.TXT", "p");
  load(
      "UNINSTALL yes\r\n"
      "FILE \"*.DAT\" ATTRIBUTE=\"RH\"\r\n"
      "FILE \"RO.TXT\"\r\n"
      "FILE \"PLAIN.TXT\" ATTRIBUTE=\"A\"\r\n");
  // The hidden file matches *.DAT but has to be left out; RO.TXT is named outright and is copied
  // despite its read-only and system bits.
  set_attributes("A:\\HID.DAT", DOS_ATTR_HIDDEN);
  set_attributes("A:\\RO.TXT", DOS_ATTR_READONLY | DOS_ATTR_SYSTEM);
  EXPECT_EQ(install(), -1);
  EXPECT_EQ(log_bytes(),
            "DIRECTORY: C:\\DEST\r\n\r\nDEFAULTDIR: C:\\DEST\r\n"
            "FILE: C:\\DEST\\A.DAT\r\nFILE: C:\\DEST\\B.DAT\r\nFILE: C:\\DEST\\C.DAT\r\n"
            "FILE: C:\\DEST\\RO.TXT\r\nFILE: C:\\DEST\\PLAIN.TXT\r\n");
  EXPECT_FALSE(exists(drive_dir('C'), "DEST/HID.DAT"));  // a search for normal files
  EXPECT_EQ(stamp("C:\\DEST\\A.DAT"), 0x1A210842u);
  // stamp() carries the date in the upper 16 bits and the time in the lower 16, so two stamps
  // compare as one number.
  EXPECT_EQ(stamp("C:\\DEST\\B.DAT"), uint32_t(kDate) << 16 | (kTime + 2));
  // ATTRIBUTE= sets exactly the bits it names: "RH" leaves no archive bit on the new file, and "A"
  // below gives the archive bit alone.
  EXPECT_EQ(attributes("C:\\DEST\\A.DAT"), DOS_ATTR_READONLY | DOS_ATTR_HIDDEN);
  // Not the source's attributes: no ATTRIBUTE= is a normal file.
  EXPECT_EQ(attributes("C:\\DEST\\RO.TXT"), 0);
  EXPECT_EQ(attributes("C:\\DEST\\PLAIN.TXT"), DOS_ATTR_ARCHIVE);
}

// One row of the rule table. The destination stamp matters only when present is true, and what
// becomes the test's name, so it must be unique and made of letters, digits and underscores.
struct OverwriteCase {
  const char* what;
  const char* policy;
  bool present;
  uint16_t destinationDate, destinationTime;
  const char* keys;
  bool copied;
};

class Overwrite : public CopyTest, public testing::WithParamInterface<OverwriteCase> {};

TEST_P(Overwrite, FollowsTheRule) {
  const OverwriteCase& c = GetParam();
  write(disk_dir(1), "F.TXT", "new", kDate, kTime);
  if (c.present) write(drive_dir('C'), "DEST/F.TXT", "old", c.destinationDate, c.destinationTime);
  load(std::string("UNINSTALL yes\r\nFILE \"F.TXT\" OVERWRITE=") + c.policy + "\r\n");
  // The old file is read-only, so a permitted overwrite has to get past that bit and leave a
  // normal file, while a refused one must leave the bit in place.
  if (c.present) set_attributes("C:\\DEST\\F.TXT", DOS_ATTR_READONLY);
  keys(c.keys);
  EXPECT_EQ(install(), -1);
  EXPECT_EQ(read(drive_dir('C'), "DEST/F.TXT"), c.copied ? "new" : "old");
  bool logged = log_bytes().find("FILE: C:\\DEST\\F.TXT\r\n") != std::string::npos;
  // The log lists a file only when this run copied it; a file that was kept does not appear.
  EXPECT_EQ(logged, c.copied);
  if (c.copied) {
    EXPECT_EQ(stamp("C:\\DEST\\F.TXT"), uint32_t(kDate) << 16 | kTime);
    EXPECT_EQ(attributes("C:\\DEST\\F.TXT"), 0);
  } else {
    EXPECT_EQ(attributes("C:\\DEST\\F.TXT"), DOS_ATTR_READONLY);
  }
}

// NEW copies only when the source is strictly newer, comparing the date before the time: new_older
// has a later time on an earlier day and is replaced, new_newer has time 0 on a later day and is
// kept. Equal stamps keep the old file. In ask_yes, q is ignored, Esc brings up the quit question,
// n declines that, and only Y answers the overwrite question.
INSTANTIATE_TEST_SUITE_P(
    Rules, Overwrite,
    testing::Values(OverwriteCase{"absent", "NO", false, 0, 0, "", true},
                    OverwriteCase{"yes", "YES", true, kDate, kTime, "", true},
                    OverwriteCase{"no", "NO", true, 0x1A21, 0, "", false},
                    OverwriteCase{"ask_yes", "ASK", true, kDate, kTime, "q <Esc> n Y", true},
                    OverwriteCase{"ask_no", "ASK", true, kDate, kTime, "n", false},
                    OverwriteCase{"new_older", "NEW", true, kDate - 1, kTime + 100, "", true},
                    OverwriteCase{"new_equal", "NEW", true, kDate, kTime, "", false},
                    OverwriteCase{"new_same_date_earlier_time", "NEW", true, kDate, kTime - 2, "", true},
                    OverwriteCase{"new_newer", "NEW", true, kDate + 1, 0, "", false}),
    [](const testing::TestParamInfo<OverwriteCase>& info) { return std::string(info.param.what); });

TEST_F(CopyTest, ProgressWindowBelowAPopUpIsWholeAfterADeclinedQuit) {
  write(disk_dir(1), "F.TXT", "new");
  write(drive_dir('C'), "DEST/F.TXT", "old");
  load(
      "POPMESSAGE 1\r\none\r\ntwo\r\nthree\r\nfour\r\nfive\r\nENDPOP\r\n"
      "FILE \"F.TXT\" OVERWRITE=ASK POPID=1\r\n");
  // The n answers the quit question, not the overwrite question, which is then open again with no
  // key left; hence the 3.
  keys("<Esc> n");
  EXPECT_EQ(install(), 3);
  // The window stands on rows 13 to 21 below the message, question shown.
  EXPECT_EQ(text(19, 20, 1), "\xBA");
  EXPECT_EQ(text(62, 20, 1), "\xBA");
  EXPECT_EQ(text(19, 21, 2), "\xC8\xCD");
  EXPECT_EQ(text(62, 21, 1), "\xBC");
  EXPECT_TRUE(on_screen("F.TXT"));
  EXPECT_EQ(read(drive_dir('C'), "DEST/F.TXT"), "old");
}

TEST_F(CopyTest, ProgressCountsRowsOrBytes) {
  write(disk_dir(1), "A.TXT", std::string(1000, 'a'));
  write(disk_dir(1), "B.TXT", std::string(300, 'b'));
  write(drive_dir('C'), "DEST/B.TXT", std::string(700, 'o'));
  write(drive_dir('C'), "DEST/SUB/B.TXT", std::string(50, 'o'));
  // X.TXT is on no disk, so the run can only succeed if its unselected row is passed over
  // entirely.
  const std::string script =
      "BEGINGROUP\r\n1 [ ] One\r\nENDGROUP\r\n"
      "FILE \"A.TXT\"\r\nFILE \"B.TXT\" OVERWRITE=NO\r\nFILE \"X.TXT\" GROUP=1\r\n"
      "FILE \"SUB\\B.TXT\" OVERWRITE=NO\r\n";
  // No byte total: one step per installed or skipped row, the unselected
  // row not counted.
  load(script);
  EXPECT_EQ(install(), -1);
  // A.TXT is copied and the two B.TXT rows are skipped, which makes 3.
  EXPECT_EQ(g_state.progressDone, 3);
  // Bytes: what was copied, and for a skipped file the length of the file
  // left in its place.
  TearDown();
  SetUp();
  write(disk_dir(1), "A.TXT", std::string(1000, 'a'));
  write(disk_dir(1), "B.TXT", std::string(300, 'b'));
  write(drive_dir('C'), "DEST/B.TXT", std::string(700, 'o'));
  write(drive_dir('C'), "DEST/SUB/B.TXT", std::string(50, 'o'));
  load(script);
  // A total other than zero turns the count from rows to bytes.
  g_state.progressTotal = 4000;
  EXPECT_EQ(install(), -1);
  // The skipped rows add 700 and 50, the sizes of the files kept, not the 300 bytes of B.TXT on
  // the source disk.
  EXPECT_EQ(g_state.progressDone, 1000 + 700 + 50);
}

TEST_F(CopyTest, FileMissingBeforeTheFirstDiskIsFatal) {
  load("FILE \"THERE.TXT\" OVERWRITE=YES\r\nFILE \"MISSING.EXE\"\r\n");
  write(disk_dir(1), "THERE.TXT", "t");
  // Waiting in the error box.
  EXPECT_EQ(install(), 3);
  EXPECT_TRUE(on_screen("File not found on the install disk: MISSING.EXE"));
  EXPECT_TRUE(exists(drive_dir('C'), "DEST/THERE.TXT"));
  // The second run starts again at the first row. THERE.TXT is installed by now, but OVERWRITE=YES
  // lets the loop pass it without a question, so the Enter reaches the error box.
  reset_install_loop_state();
  keys("<Enter>");
  EXPECT_EQ(install(), 1);
}

TEST_F(CopyTest, FullDiskEndsTheCopyAndRemovesThePartialFile) {
  PcSpec spec;
  // A.TXT with 300 bytes fits into the 2000 free ones, BIG.DAT with 5000 does not.
  spec.cFree = 2000;
  boot(spec);
  write(disk_dir(1), "A.TXT", std::string(300, 'a'));
  write(disk_dir(1), "BIG.DAT", std::string(5000, 'b'));
  write(disk_dir(1), "C.TXT", "c");
  write(drive_dir('C'), "DEST/OTHER.TXT", "mine");
  load("UNINSTALL yes\r\nFILE \"A.TXT\"\r\nFILE \"BIG.DAT\"\r\nFILE \"C.TXT\"\r\nFILE \"OTHER.TXT\" OVERWRITE=YES\r\n");
  EXPECT_EQ(install(), 3);
  EXPECT_TRUE(on_screen(prompt_text(PROMPT_NO_SPACE)));
  EXPECT_FALSE(exists(drive_dir('C'), "DEST/BIG.DAT"));
  // OVERWRITE=YES would have replaced this file, so its old content shows that the loop stopped at
  // BIG.DAT and never came to the later rows.
  EXPECT_EQ(read(drive_dir('C'), "DEST/OTHER.TXT"), "mine");
  EXPECT_FALSE(exists(drive_dir('C'), "DEST/C.TXT"));
  // A.TXT stays installed and logged after the failure. There is no DIRECTORY line because
  // OTHER.TXT had already brought DEST into being.
  EXPECT_EQ(log_bytes(), "DEFAULTDIR: C:\\DEST\r\nFILE: C:\\DEST\\A.TXT\r\n");
}

// A copy over an old file goes beside it first. On a nearly full disk it
// is written over the old file when it fits in the old file's space; when
// it fits nowhere, the old file stays as it was.
TEST_F(CopyTest, NearlyFullDiskCopiesOverTheOldFile) {
  const struct {
    const char* name;
    size_t oldSize, newSize, free;
    bool copied;
  } cases[] = {
      {"fits_in_the_old_files_space", 4000, 5000, 2000, true},
      {"fits_nowhere", 300, 5000, 2000, false},
      // Read in several steps, the first of them read ahead.
      {"larger_than_a_step_fits_in_the_old_files_space", 60000, 70000, 20000, true},
  };
  // Bytes that show where they belong.
  auto bytes = [](size_t size, char c) {
    std::string s(size, c);
    // Every hundredth byte is a digit that counts up, so offset 0 holds '0', 100 holds '1' and
    // 1100 holds '1' again. A block written 100 bytes off its place would therefore show.
    for (size_t i = 0; i < size; i += 100) s[i] = char('0' + i / 100 % 10);
    return s;
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // The fixture has already set up a machine for this test, so each round takes that one down
    // before it builds its own.
    TearDown();
    SetUp();
    PcSpec spec;
    spec.cFree = k.free;
    boot(spec);
    write(disk_dir(1), "BIG.DAT", bytes(k.newSize, 'n'));
    write(drive_dir('C'), "DEST/BIG.DAT", bytes(k.oldSize, 'o'));
    load("UNINSTALL yes\r\nFILE \"BIG.DAT\" OVERWRITE=YES\r\n");
    EXPECT_EQ(install(), k.copied ? -1 : 3);
    // Compared inside EXPECT_TRUE, so a mismatch does not print two strings of up to 70000 bytes.
    EXPECT_TRUE(read(drive_dir('C'), "DEST/BIG.DAT") == (k.copied ? bytes(k.newSize, 'n') : bytes(k.oldSize, 'o')));
    EXPECT_EQ(on_screen(prompt_text(PROMPT_NO_SPACE)), !k.copied);
    // The temporary file beside the old one must be gone whether the copy succeeded or not.
    EXPECT_FALSE(exists(drive_dir('C'), "DEST/~PKG0000.TMP"));
    EXPECT_EQ(log_bytes(), std::string("DEFAULTDIR: C:\\DEST\r\n") + (k.copied ? "FILE: C:\\DEST\\BIG.DAT\r\n" : ""));
  }
}

TEST_F(CopyTest, WriteProtectedDestinationThenAbort) {
  // The old file is put in place before the machine is started with drive C read-only.
  write(drive_dir('C'), "DEST/OLD.TXT", "old");
  PcSpec spec;
  spec.cReadOnly = true;
  boot(spec);
  write(disk_dir(1), "OLD.TXT", "new");
  write(disk_dir(1), "NEW.TXT", "new");
  load("FILE \"NEW.TXT\"\r\nFILE \"OLD.TXT\" OVERWRITE=YES\r\n");
  EXPECT_EQ(install(), 3);
  EXPECT_TRUE(on_screen(" Write-protected error writing drive C. Abort, Retry ? "));
  keys("a");
  // Without the reset the second run would not begin afresh; with it, the same error comes up
  // again and the queued "a" aborts it.
  reset_install_loop_state();
  EXPECT_EQ(install(), 1);
  EXPECT_FALSE(exists(drive_dir('C'), "DEST/NEW.TXT"));
  EXPECT_EQ(read(drive_dir('C'), "DEST/OLD.TXT"), "old");
}

TEST_F(CopyTest, SourceGoneAtTheCopyLeavesTheOldFile) {
  // The disk leaves the drive while the overwrite question waits; Abort
  // at the error keeps the installed file as it was, and the log says so.
  for (const char* answer : {"", "a"}) {
    SCOPED_TRACE(answer);
    TearDown();
    SetUp();
    write(disk_dir(1), "F.TXT", "new", kDate, kTime);
    write(drive_dir('C'), "DEST/F.TXT", "old", 0x1A21, 0);
    load("UNINSTALL yes\r\nFILE \"F.TXT\" OVERWRITE=ASK\r\n");
    // The eject comes while the question waits, so y agrees to a copy whose source can no longer
    // be read. With an empty answer no key is left for the error that follows, and the run stops
    // there with 3.
    keys(std::string("<Eject A> y ") + answer);
    if (!*answer) {
      EXPECT_EQ(install(), 3);
      EXPECT_TRUE(on_screen(" Drive not ready error reading drive A. Abort, Retry ? "));
      continue;
    }
    EXPECT_EQ(install(), 1);
    EXPECT_EQ(read(drive_dir('C'), "DEST/F.TXT"), "old");
    // No FILE line, since nothing was copied over the old file.
    EXPECT_EQ(log_bytes(), "DEFAULTDIR: C:\\DEST\r\n");
  }
}

TEST_F(CopyTest, AFileIsNotCopiedOntoItself) {
  write(drive_dir('C'), "KIT/SELF.TXT", "keep me");
  // Source and destination are the same directory and OVERWRITE=YES asks nothing, so only the loop
  // itself can keep the file from being opened for writing while it is also the source. The run
  // still counts as complete.
  load("FILE \"SELF.TXT\" OVERWRITE=YES\r\n", "C:\\KIT");
  g_state.sourceDir.assign("C:\\KIT");
  EXPECT_EQ(install(), -1);
  EXPECT_EQ(read(drive_dir('C'), "KIT/SELF.TXT"), "keep me");
}

}  // namespace
}  // namespace copytest
