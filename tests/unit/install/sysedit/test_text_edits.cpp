// ADDTEXT, RENAME, DELETE and RUNATEXIT: the files they leave, their log
// lines, and that no file is lost when an item cannot be carried out.
#include <algorithm>
#include <string>
#include <vector>

#include "install/base/state.h"
#include "install/sysedit/autoexec_bat.h"
#include "install/sysedit/config_sys.h"
#include "install/sysedit/text_edits.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "tests/unit/install/sysedit/sysedit_fixture.h"

using systest::crlf;
using systest::kMissing;

namespace {

const char kIni[] = "C:\\APP\\TEST.INI";
const char kIniText[] = "[boot]\nshell=progman.exe\n[drivers]\nwave=a.drv\n";

// One row of the ADDTEXT table. The file named in the line resolves to C:\APP\TEST.INI because
// script makes C:\APP current, and log is the complete install log expected.
struct AddTextCase {
  const char* what;
  const char* before;  // C:\APP\TEST.INI; nullptr: there is none
  const char* line;    // the ADDTEXT line
  std::string after;
  std::vector<std::string> log;
};

// The log form is old text, file, new text. An empty old text marks a line that was inserted, as
// opposed to one that was replaced.
std::string added(const std::string& text) { return "ADDTEXT: \"\", C:\\APP\\TEST.INI, \"" + text + "\""; }
std::string changed(const std::string& old, const std::string& text) {
  return "ADDTEXT: \"" + old + "\", C:\\APP\\TEST.INI, \"" + text + "\"";
}

const std::string kLongLine(250, 'L');
// kCases points into this string, so it has to be defined before the table and must outlive it.
const std::string kLongBefore = kLongLine + "\nz\n";

// Positions count from 1, and the text goes in front of the line named. Negative ones count from
// the end: in the file of four lines -1 appends and -2 inserts in front of wave=a.drv. With
// REPLACE the position names the line itself, so -1 is the last line. Numbers out of range settle
// at the nearer end: 99 appends, -40 inserts at the top. Search text, by contrast, inserts after
// the line it finds, and appends when it finds none.
const AddTextCase kCases[] = {
    {"already a line in other capitals: nothing, even with REPLACE",
     kIniText,
     "ADDTEXT \"SHELL=PROGMAN.EXE\" \"TEST.INI\" \"1\" REPLACE\n",
     kIniText,
     {}},
    {"position 1: in front of the first line",
     kIniText,
     "ADDTEXT \"; top\" \"TEST.INI\" \"1\"\n",
     std::string("; top\n") + kIniText,
     {added("; top")}},
    {"position past the end: appended",
     kIniText,
     "ADDTEXT \"x=1\" \"TEST.INI\" \"99\"\n",
     std::string(kIniText) + "x=1\n",
     {added("x=1")}},
    {"-1: appended",
     kIniText,
     "ADDTEXT \"x=1\" \"TEST.INI\" \"-1\"\n",
     std::string(kIniText) + "x=1\n",
     {added("x=1")}},
    {"-2: in front of the last line",
     kIniText,
     "ADDTEXT \"x=1\" \"TEST.INI\" \"-2\"\n",
     "[boot]\nshell=progman.exe\n[drivers]\nx=1\nwave=a.drv\n",
     {added("x=1")}},
    {"-1 with REPLACE: the last line replaced",
     kIniText,
     "ADDTEXT \"wave=b.drv\" \"TEST.INI\" \"-1\" REPLACE\n",
     "[boot]\nshell=progman.exe\n[drivers]\nwave=b.drv\n",
     {changed("wave=a.drv", "wave=b.drv")}},
    {"a far negative position: in front of the first line",
     kIniText,
     "ADDTEXT \"x=1\" \"TEST.INI\" \"-40\"\n",
     std::string("x=1\n") + kIniText,
     {added("x=1")}},
    {"search text, other capitals: after the line",
     kIniText,
     "ADDTEXT \"midi=m.drv\" \"TEST.INI\" \"[DRIVERS]\"\n",
     "[boot]\nshell=progman.exe\n[drivers]\nmidi=m.drv\nwave=a.drv\n",
     {added("midi=m.drv")}},
    {"search text not found: appended",
     kIniText,
     "ADDTEXT \"x=1\" \"TEST.INI\" \"[fonts]\"\n",
     std::string(kIniText) + "x=1\n",
     {added("x=1")}},
    {"search prefix: after the first line it begins",
     kIniText,
     "ADDTEXT \"x=1\" \"TEST.INI\" \"SHELL=*\"\n",
     "[boot]\nshell=progman.exe\nx=1\n[drivers]\nwave=a.drv\n",
     {added("x=1")}},
    {"search prefix with REPLACE: the line replaced",
     kIniText,
     "ADDTEXT \"shell=mine.exe\" \"TEST.INI\" \"shell=*\" REPLACE\n",
     "[boot]\nshell=mine.exe\n[drivers]\nwave=a.drv\n",
     {changed("shell=progman.exe", "shell=mine.exe")}},
    {"REPLACE with a text ending in *: in front of the line",
     kIniText,
     "ADDTEXT \"; *\" \"TEST.INI\" \"wave=*\" REPLACE\n",
     "[boot]\nshell=progman.exe\n[drivers]\n; wave=a.drv\n",
     {changed("wave=a.drv", "; wave=a.drv")}},
    {"REPLACE of a line not there: appended",
     kIniText,
     "ADDTEXT \"x=1\" \"TEST.INI\" \"x=*\" REPLACE\n",
     std::string(kIniText) + "x=1\n",
     {added("x=1")}},
    {"REPLACE past the end: appended",
     kIniText,
     "ADDTEXT \"x=1\" \"TEST.INI\" \"9\" REPLACE\n",
     std::string(kIniText) + "x=1\n",
     {added("x=1")}},
    {"a text for the front of a line not there: nothing",
     kIniText,
     "ADDTEXT \"; *\" \"TEST.INI\" \"x=*\" REPLACE\n",
     kIniText,
     {}},
    {"a missing file is created and logged",
     nullptr,
     "ADDTEXT \"x=1\" \"TEST.INI\" \"[apps]\"\n",
     "x=1\n",
     {"FILE: C:\\APP\\TEST.INI", added("x=1")}},
    {"a last line without its line break gets one",
     "a\nb",
     "ADDTEXT \"c\" \"TEST.INI\" \"-1\"\n",
     "a\nb\nc\n",
     {added("c")}},
    {"long lines stay whole",
     kLongBefore.c_str(),
     "ADDTEXT \"new\" \"TEST.INI\" \"2\"\n",
     kLongLine + "\nnew\nz\n",
     {added("new")}},
    {"variables in all three texts",
     "[boot]\n",
     "ADDTEXT \"dir=$DEFAULTDIR$\" \"$DEFAULTDIR$\\TEST.INI\" \"[$DEFAULTDRIVE$]\"\n",
     "[boot]\ndir=C:\\APP\n",
     {added("dir=C:\\APP")}},
};

class TextEdits : public systest::SyseditTest {};

TEST_F(TextEdits, AddText) {
  for (const AddTextCase& c : kCases) {
    SCOPED_TRACE(c.what);
    boot();
    if (c.before) put(kIni, c.before);
    script(c.line);
    ASSERT_EQ(run(apply_addtext), -1);
    EXPECT_EQ(get(kIni), crlf(c.after));
    // The new text is written to a temporary file of this name beside the target. It must be gone
    // afterwards, also in the rows where nothing changes.
    EXPECT_FALSE(exists("C:\\APP\\~0000.TMP"));
    EXPECT_EQ(log(), c.log);
  }
}

// Both items insert directly after [boot], so the later one, a=1, ends up above b=2, while the log
// keeps script order. The second item therefore works on the file that the first one left.
TEST_F(TextEdits, AddTextItemsInOrder) {
  put(kIni, kIniText);
  script("ADDTEXT \"b=2\" \"TEST.INI\" \"[boot]\"\nADDTEXT \"a=1\" \"TEST.INI\" \"[boot]\"\n");
  ASSERT_EQ(run(apply_addtext), -1);
  EXPECT_EQ(get(kIni), crlf("[boot]\na=1\nb=2\nshell=progman.exe\n[drivers]\nwave=a.drv\n"));
  EXPECT_EQ(log(), (std::vector<std::string>{added("b=2"), added("a=1")}));
}

TEST_F(TextEdits, AddTextBesideAFileOnAnotherDrive) {
  // The destination directory is current; the temporary file still goes
  // beside the file, so the file is replaced and not lost.
  put("D:\\NOTES.TXT", "one\n");
  // A drive letter without a backslash means the current directory of that drive, here the root of
  // D:, although C:\APP is the current directory on C:.
  script("ADDTEXT \"two\" \"D:NOTES.TXT\" \"-1\"\n");
  ASSERT_EQ(run(apply_addtext), -1);
  EXPECT_EQ(get("D:\\NOTES.TXT"), crlf("one\ntwo\n"));
  EXPECT_FALSE(exists("D:\\~0000.TMP"));
  EXPECT_FALSE(exists("C:\\APP\\~0000.TMP"));
}

TEST_F(TextEdits, AddTextThatCannotBeMadeLeavesTheFile) {
  // A read-only file, and a full disk: each is reported (a key closes the
  // message).
  put(kIni, kIniText);
  ASSERT_EQ(dos_set_attributes(kIni, DOS_ATTR_READONLY), 0);
  script("ADDTEXT \"x=1\" \"TEST.INI\" \"1\"\n");
  keys("<Enter>");
  ASSERT_EQ(run(apply_addtext), -1);
  EXPECT_EQ(get(kIni), crlf(kIniText));
  EXPECT_FALSE(exists("C:\\APP\\~0000.TMP"));
  EXPECT_TRUE(log().empty());

  // The second half starts on emptied drives, which also removes the read-only file. The text
  // takes 50 bytes with its line breaks, so 20 free bytes are too few for a rewritten copy.
  boot({}, 20);
  put(kIni, kIniText);
  script("ADDTEXT \"x=1\" \"TEST.INI\" \"1\"\n");
  keys("<Enter>");
  ASSERT_EQ(run(apply_addtext), -1);
  EXPECT_EQ(get(kIni), crlf(kIniText));
  EXPECT_FALSE(exists("C:\\APP\\~0000.TMP"));
}

// Puts log lines into a fixed order, so that the pattern tests do not depend on the order in which
// a wildcard finds its files. A blank line sorts to the front.
std::vector<std::string> sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

// An edit that cannot be written (a full or write-protected disk) says so,
// naming the file, leaves the file as it was and logs nothing of it.
TEST_F(TextEdits, EditThatCannotBeWrittenIsReported) {
  // Pairs each file with a script and the edit that changes it, so the three edits face the same
  // two faults and must behave alike.
  const struct {
    const char* file;
    const char* text;
    const char* script;
    void (*edit)();
  } files[] = {
      {"C:\\CONFIG.SYS", "FILES=10\n", "CONFIG FILEMIN=30\n", edit_config_sys},
      {"C:\\AUTOEXEC.BAT", "PATH C:\\DOS\n", "AUTOEXEC ADDPATH=\"C:\\APP\"\n", edit_autoexec_bat},
      {kIni, kIniText, "ADDTEXT \"x=1\" \"TEST.INI\" \"1\"\n", apply_addtext},
  };
  for (bool readOnly : {false, true}) {
    for (const auto& f : files) {
      SCOPED_TRACE(std::string(f.file) + (readOnly ? " write-protected" : " full"));
      // One fault at a time: the write-protected drive reports the free space of the host, and the
      // drive with 8 free bytes can be written to.
      boot({}, readOnly ? -1 : 8, readOnly);
      // put and script create their files and directories on the host, so neither the small free
      // space nor the write protection gets in their way.
      put(f.file, f.text);
      script(std::string("UNINSTALL yes\n") + f.script);
      // No keys: the run stops in the message.
      ASSERT_EQ(run(f.edit), 3);
      // The run ended inside the message, so its window is still on the screen and can be read
      // cell by cell. The rows are joined without breaks, and the low byte of each cell is its
      // character.
      std::string screen;
      for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column) screen += char(console_read_cell(row, column) & 0xFF);
      EXPECT_NE(screen.find(std::string("Cannot write file ") + f.file), std::string::npos);
      EXPECT_EQ(get(f.file), crlf(f.text));
      EXPECT_TRUE(log().empty());
      // The whole trace is compared: the message beeps once and nothing else is recorded.
      EXPECT_EQ(trace(), std::vector<std::string>{"beep"});
    }
  }
}

// DOS renames a read-only file: a read-only CONFIG.SYS or AUTOEXEC.BAT is
// edited all the same and becomes the backup, read-only still; turned
// down, it comes back as it was. The run counts no failed edit.
TEST_F(TextEdits, ReadOnlySystemFilesAreEdited) {
  const struct {
    const char* file;
    const char* backup;
    const char* text;
    const char* script;
    const char* edited;
    void (*edit)();
  } files[] = {
      {"C:\\CONFIG.SYS", "C:\\CONFIG.BAK", "FILES=10\n", "CONFIG ASK FILEMIN=30\n", "FILES=30\n", edit_config_sys},
      {"C:\\AUTOEXEC.BAT", "C:\\AUTOEXEC.BAK", "PATH C:\\DOS\n", "AUTOEXEC ASK ADDPATH=\"C:\\APP\"\n",
       "PATH C:\\APP;C:\\DOS\n", edit_autoexec_bat},
  };
  for (const auto& f : files) {
    for (bool yes : {true, false}) {
      SCOPED_TRACE(std::string(f.file) + (yes ? " kept" : " turned down"));
      boot();
      put(f.file, f.text);
      // The attribute is set through the emulated DOS, which is also where the edit and the checks
      // below look for it.
      ASSERT_EQ(dos_set_attributes(f.file, DOS_ATTR_READONLY), 0);
      script(f.script);
      keys(yes ? "y" : "n");
      ASSERT_EQ(run(f.edit), -1);
      EXPECT_EQ(get(f.file), crlf(yes ? f.edited : f.text));
      uint16_t attributes = 0;
      ASSERT_EQ(dos_get_attributes(f.file, &attributes), 0);
      // A kept edit is a newly written file without the attribute; a refused one is the old file
      // renamed back, which brings its attribute along.
      EXPECT_EQ(attributes & DOS_ATTR_READONLY, yes ? 0 : DOS_ATTR_READONLY);
      if (yes) {
        EXPECT_EQ(get(f.backup), crlf(f.text));
        ASSERT_EQ(dos_get_attributes(f.backup, &attributes), 0);
        // The backup is the old file under another name and not a copy, so it is still read-only.
        EXPECT_EQ(attributes & DOS_ATTR_READONLY, DOS_ATTR_READONLY);
      }
      EXPECT_EQ(g_state.editUnwritten, 0);
    }
  }
}

// DOS puts a file in place in two renames; a run cut off between them left
// the old file set aside and the new one whole beside it. The next run takes
// the new one for the file and edits it, losing neither.
TEST_F(TextEdits, CutOffReplaceIsPickedUpByTheNextRun) {
  // The state between the two renames: TEST.INI does not exist, ~0000.TMP is the finished new file
  // and ~0001.TMP the old one set aside.
  put("C:\\APP\\~0000.TMP", "[boot]\na=1\nshell=progman.exe\n");
  put("C:\\APP\\~0001.TMP", "[boot]\nshell=progman.exe\n");
  script("ADDTEXT \"b=2\" \"TEST.INI\" \"[boot]\"\n");
  ASSERT_EQ(run(apply_addtext), -1);
  // The line a=1 exists only in the finished new file, so finding it here shows that this one was
  // taken up. b=2 then goes directly after [boot], above a=1.
  EXPECT_EQ(get(kIni), crlf("[boot]\nb=2\na=1\nshell=progman.exe\n"));
  EXPECT_FALSE(exists("C:\\APP\\~0000.TMP"));
  EXPECT_FALSE(exists("C:\\APP\\~0001.TMP"));

  // A temporary file alone, with no file beside it, is never thrown away.
  boot();
  put("C:\\APP\\~0000.TMP", "only copy\n");
  script("ADDTEXT \"b=2\" \"TEST.INI\" \"[boot]\"\n");
  ASSERT_EQ(run(apply_addtext), -1);
  EXPECT_EQ(get("C:\\APP\\~0000.TMP"), crlf("only copy\n"));

  boot();
  // The same state for CONFIG.SYS: CONFIG.$$$ is the finished new file and CONFIG.BAK the old one.
  put("C:\\CONFIG.$$$", "FILES=40\n");
  put("C:\\CONFIG.BAK", "FILES=10\n");
  script("CONFIG FILEMIN=30 ADD=\"DEVICE=X.SYS\"\n");
  ASSERT_EQ(run(edit_config_sys), -1);
  EXPECT_EQ(get("C:\\CONFIG.SYS"), crlf("FILES=40\nDEVICE=X.SYS\n"));
  // The picked-up file counts as the old one of this run and becomes the backup, replacing
  // FILES=10. Its FILES=40 already meets the minimum of 30, so only the DEVICE line is added.
  EXPECT_EQ(get("C:\\CONFIG.BAK"), crlf("FILES=40\n"));
  EXPECT_FALSE(exists("C:\\CONFIG.$$$"));
}

TEST_F(TextEdits, RenameOneFileIntoANewDirectory) {
  put("C:\\X\\A.TXT", "a");
  script("RENAME \"C:\\X\\A.TXT\" \"C:\\Y\\Z\\B.TXT\"\n");
  ASSERT_EQ(run(apply_renames), -1);
  EXPECT_EQ(get("C:\\Y\\Z\\B.TXT"), "a");
  EXPECT_FALSE(exists("C:\\X\\A.TXT"));
  // Directories made on the way are logged one by one, the outer one first, ahead of the rename.
  // The rename line names the new path first and then the old one.
  EXPECT_EQ(log(), (std::vector<std::string>{"DIRECTORY: C:\\Y", "DIRECTORY: C:\\Y\\Z", "",
                                             "RENAME: C:\\Y\\Z\\B.TXT, C:\\X\\A.TXT"}));
}

TEST_F(TextEdits, RenamePatterns) {
  struct Case {
    const char* line;
    std::vector<std::string> files;  // in C:\X before
    std::vector<std::string> after;  // path: contents, for every file of the drive that matters
    std::vector<std::string> log;
  };
  // A star in the target takes over the part of the source name it stands for. A target without an
  // extension keeps that of the source, so FOO.TXT becomes BAR.TXT, and FOOD.TXT does not match
  // FOO.*. A target ending in a backslash is a directory into which files move under their own
  // names; *.* also matches B, which has no extension.
  const Case cases[] = {
      {"RENAME \"C:\\X\\*.OLD\" \"C:\\X\\*.NEW\"",
       {"FOO.OLD", "BAR.OLD", "KEEP.TXT"},
       {"C:\\X\\FOO.NEW", "C:\\X\\BAR.NEW", "C:\\X\\KEEP.TXT"},
       {"RENAME: C:\\X\\BAR.NEW, C:\\X\\BAR.OLD", "RENAME: C:\\X\\FOO.NEW, C:\\X\\FOO.OLD"}},
      {"RENAME \"C:\\X\\FOO.*\" \"C:\\X\\BAR\"",
       {"FOO.TXT", "FOO.DOC", "FOOD.TXT"},
       {"C:\\X\\BAR.TXT", "C:\\X\\BAR.DOC", "C:\\X\\FOOD.TXT"},
       {"RENAME: C:\\X\\BAR.DOC, C:\\X\\FOO.DOC", "RENAME: C:\\X\\BAR.TXT, C:\\X\\FOO.TXT"}},
      {"RENAME \"C:\\X\\*.*\" \"C:\\B\\\"",
       {"A.TXT", "B"},
       {"C:\\B\\A.TXT", "C:\\B\\B"},
       {"", "DIRECTORY: C:\\B", "RENAME: C:\\B\\A.TXT, C:\\X\\A.TXT", "RENAME: C:\\B\\B, C:\\X\\B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    boot();
    for (const std::string& f : c.files) put_raw("C:\\X\\" + f, f);
    script(std::string(c.line) + "\n");
    ASSERT_EQ(run(apply_renames), -1);
    for (const std::string& path : c.after) EXPECT_TRUE(exists(path)) << path;
    for (const std::string& f : c.files) {
      // A source has to be gone unless its own path is among those expected afterwards, as with
      // KEEP.TXT and FOOD.TXT.
      bool stays = std::find(c.after.begin(), c.after.end(), "C:\\X\\" + f) != c.after.end();
      EXPECT_EQ(exists("C:\\X\\" + f), stays) << f;
    }
    // Sorting moves the blank line that goes with a new directory to the front, which is why the
    // last row lists it first.
    EXPECT_EQ(sorted(log()), c.log);
  }
}

TEST_F(TextEdits, RenameMovesOrdinaryFilesOnly) {
  put_raw("C:\\A\\SHOWN.TXT", "s");
  put_raw("C:\\A\\HIDDEN.TXT", "h");
  // A wildcard search without special attributes passes over hidden files, so HIDDEN.TXT stays
  // behind although *.* matches its name.
  ASSERT_EQ(dos_set_attributes("C:\\A\\HIDDEN.TXT", DOS_ATTR_HIDDEN), 0);
  script("RENAME \"C:\\A\\*.*\" \"C:\\B\\\"\n");
  ASSERT_EQ(run(apply_renames), -1);
  EXPECT_EQ(get("C:\\B\\SHOWN.TXT"), "s");
  EXPECT_EQ(get("C:\\A\\HIDDEN.TXT"), "h");
}

// The old target may go only once the source is known to take its place. The rows cover a source
// that does not exist, a file renamed to itself in other capitals, and a source on another drive,
// which a DOS rename cannot move.
TEST_F(TextEdits, RenameReplacesATargetOnlyWhenItCan) {
  struct Case {
    const char* what;
    const char* line;
    bool sourceThere;
    std::string target;  // C:\APP\B.TXT afterwards
    bool logged;
  };
  const Case cases[] = {
      {"the target is replaced", "RENAME \"A.TXT\" \"B.TXT\"", true, "new", true},
      {"no source: the target stays", "RENAME \"GONE.TXT\" \"B.TXT\"", true, "old", false},
      {"a file renamed to itself stays", "RENAME \"B.TXT\" \"C:\\APP\\b.txt\"", false, "old", false},
      {"no move across drives: the target stays", "RENAME \"D:\\A.TXT\" \"B.TXT\"", false, "old", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boot();
    put_raw("C:\\APP\\A.TXT", "new");
    put_raw("D:\\A.TXT", "other drive");
    put_raw("C:\\APP\\B.TXT", "old");
    script(std::string(c.line) + "\n");
    ASSERT_EQ(run(apply_renames), -1);
    EXPECT_EQ(get("C:\\APP\\B.TXT"), c.target);
    // A.TXT disappears only in the first row, where both flags are set. In the second row logged
    // is false, so the file must still be there.
    EXPECT_EQ(exists("C:\\APP\\A.TXT"), !(c.sourceThere && c.logged));
    EXPECT_FALSE(exists("C:\\APP\\~REN0000.TMP"));
    std::vector<std::string> expected;
    if (c.logged) expected.push_back("RENAME: C:\\APP\\B.TXT, C:\\APP\\A.TXT");
    EXPECT_EQ(log(), expected);
  }
}

TEST_F(TextEdits, RenameComesBackToTheCurrentDirectory) {
  // The empty file is there for its directory: put_raw creates the parents of a path, and D:\WORK
  // has to exist for the change into it.
  put_raw("D:\\WORK\\KEEP", "");
  put_raw("C:\\X\\A.TXT", "a");
  script("RENAME \"C:\\X\\A.TXT\" \"C:\\NEW\\A.TXT\"\n");
  // Drives count from 0 for A:, so 3 is D:. The change has to follow script, which makes C:\APP
  // the current directory.
  dos_set_drive(3);
  ASSERT_EQ(dos_chdir("D:\\WORK"), 0);
  ASSERT_EQ(run(apply_renames), -1);
  EXPECT_EQ(get("C:\\NEW\\A.TXT"), "a");
  char cwd[68];
  EXPECT_EQ(dos_get_drive(), 3);
  // Drive 0 means the current one here, and DOS returns the path without a drive letter or leading
  // backslash, hence plain WORK.
  ASSERT_EQ(dos_getcwd(0, cwd), 0);
  EXPECT_STREQ(cwd, "WORK");
}

TEST_F(TextEdits, Delete) {
  put_raw("C:\\X\\RO.TXT", "r");
  ASSERT_EQ(dos_set_attributes("C:\\X\\RO.TXT", DOS_ATTR_READONLY), 0);
  put_raw("C:\\X\\A.TMP", "a");
  put_raw("C:\\X\\H.TMP", "h");
  // DELETE is expected to remove hidden, system and read-only files as well, here through the
  // pattern *.TMP, unlike RENAME, which leaves hidden files where they are.
  ASSERT_EQ(dos_set_attributes("C:\\X\\H.TMP", DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_READONLY), 0);
  put_raw("C:\\X\\KEEP.TXT", "k");
  // The directory DIR.TMP matches *.TMP by name, yet it and its contents must stay.
  put_raw("C:\\X\\DIR.TMP\\IN.TXT", "i");
  put_raw("C:\\APP\\GONE.CFG", "g");
  put_raw("C:\\APP\\SUB\\IN.TXT", "i");
  ASSERT_EQ(dos_set_attributes("C:\\APP\\SUB", DOS_ATTR_HIDDEN), 0);
  // This file lies in the current directory, the place an empty name would lead to if it were
  // joined to a path.
  put_raw("C:\\APP\\STAYS.TXT", "s");
  // No name, as written or after substitution, names no file.
  script(
      "DELETE \"\"\nDELETE \"$ASK1$\"\nDELETE \"C:\\X\\RO.TXT\"\nDELETE \"C:\\X\\*.TMP\"\nDELETE \"GONE.CFG\"\n"
      "DELETE \"SUB\"\nDELETE \"NOTHERE.TXT\"\n");
  ASSERT_EQ(run(apply_deletes), -1);
  EXPECT_FALSE(exists("C:\\X\\RO.TXT"));
  EXPECT_FALSE(exists("C:\\X\\A.TMP"));
  EXPECT_FALSE(exists("C:\\X\\H.TMP"));
  EXPECT_TRUE(exists("C:\\X\\KEEP.TXT"));
  EXPECT_TRUE(exists("C:\\X\\DIR.TMP\\IN.TXT"));
  EXPECT_FALSE(exists("C:\\APP\\GONE.CFG"));
  EXPECT_TRUE(exists("C:\\APP\\STAYS.TXT"));
  // A directory named by DELETE is left alone, attributes and all.
  uint16_t attributes = 0;
  ASSERT_EQ(dos_get_attributes("C:\\APP\\SUB", &attributes), 0);
  EXPECT_EQ(attributes & DOS_ATTR_HIDDEN, DOS_ATTR_HIDDEN);
  EXPECT_TRUE(exists("C:\\APP\\SUB\\IN.TXT"));
  // Deletions leave no line in the install log.
  EXPECT_TRUE(log().empty());
}

TEST_F(TextEdits, ExitCommandsRunAfterAClearScreenWithTodaysValues) {
  script("ASK1 \"first\" PROMPT=\"?\"\nRUNATEXIT \"ECHO $ASK1$ $DEFAULTDIR$\"\nRUNATEXIT \"CD \\\"\n");
  // The answer is set after the script was read, so finding it in the command shows that variables
  // are replaced when the commands run.
  g_state.askAnswer[0] = "answered";
  ASSERT_EQ(run(run_exit_commands), -1);
  std::vector<std::string> runs;
  for (const std::string& line : trace())
    if (line.rfind("run ", 0) == 0) runs.push_back(line);
  // The trace holds other events too, so lines that begin with "run " were picked out. The screen
  // is cleared first, then the commands follow in script order; in "CD \" the backslash before the
  // closing quote is an ordinary character and does not escape it.
  EXPECT_EQ(runs, (std::vector<std::string>{"run cls", "run ECHO answered C:\\APP", "run CD \\"}));
}

}  // namespace
