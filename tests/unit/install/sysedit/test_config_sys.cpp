// CONFIG.SYS: the bytes the edit leaves in CONFIG.SYS and CONFIG.BAK, its
// log lines, the ask mode and what happens when the edit cannot be made.
#include <string>
#include <vector>

#include "install/base/state.h"
#include "install/sysedit/config_sys.h"
#include "install/sysedit/system_file.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "tests/unit/install/sysedit/sysedit_fixture.h"

using systest::crlf;
using systest::kMissing;

namespace {

const char kSys[] = "C:\\CONFIG.SYS";
const char kBak[] = "C:\\CONFIG.BAK";

// One row of the edit table, with texts in "\n" form that the test turns into CR LF. The log is
// compared as a whole, so an empty list means that the edit must log nothing.
struct ConfigCase {
  const char* what;
  const char* before;  // CONFIG.SYS; nullptr: there is none
  const char* script;
  std::string after;
  std::vector<std::string> log;
};

const std::string kLongRem = "REM " + std::string(300, 'x');
const std::string kLongFiles = "FILES=10 ;" + std::string(200, 'y');
// kCases holds a pointer into this string, so it has to be defined above the table: objects in one
// source file are initialised in the order of their definitions.
const std::string kLongBefore = kLongRem + "\n" + kLongFiles + "\n";

// A number is raised but never lowered, and what follows it goes: "files = 10 ; comment" keeps
// "files = ", gets 30 and loses the rest. A statement that is not found is added as "FILES = 30",
// with blanks around the sign. Additions go to the end of the file in the order FILES, BUFFERS,
// ADD lines, whereas AUTOEXEC.BAT keeps its last line last.
const ConfigCase kCases[] = {
    {"raised in place, the text before the number kept",
     "files=20\nBUFFERS =  10\nDEVICE=C:\\DOS\\HIMEM.SYS\n",
     "CONFIG FILEMIN=30 BUFFERMIN=25\n",
     "files=30\nBUFFERS =  25\nDEVICE=C:\\DOS\\HIMEM.SYS\n",
     {"CONFIG: \"files=20\", \"files=30\"", "CONFIG: \"BUFFERS =  10\", \"BUFFERS =  25\""}},
    {"values high enough: the same lines, nothing logged or added",
     "FILES=40\nBUFFERS=30\n",
     "CONFIG FILEMIN=30 BUFFERMIN=20\n",
     "FILES=40\nBUFFERS=30\n",
     {}},
    {"the rest of a raised line goes",
     "files = 10 ; comment\n",
     "CONFIG FILEMIN=30\n",
     "files = 30\n",
     {"CONFIG: \"files = 10 ; comment\", \"files = 30\""}},
    {"blanks before FILES: not the statement, one is added",
     "  FILES=10\n",
     "CONFIG FILEMIN=30\n",
     "  FILES=10\nFILES = 30\n",
     {"CONFIG: \"\", \"FILES = 30\""}},
    {"FILESHIGH is the FILES statement and stays one",
     "FILESHIGH=20\nBUFFERSHIGH 5\n",
     "CONFIG FILEMIN=30 BUFFERMIN=10\n",
     "FILESHIGH=30\nBUFFERSHIGH 10\n",
     {"CONFIG: \"FILESHIGH=20\", \"FILESHIGH=30\"", "CONFIG: \"BUFFERSHIGH 5\", \"BUFFERSHIGH 10\""}},
    {"a bare FILES gets its equals sign",
     "FILES\nBUFFERS;none\n",
     "CONFIG FILEMIN=30 BUFFERMIN=10\n",
     "FILES=30\nBUFFERS=10\n",
     {"CONFIG: \"FILES\", \"FILES=30\"", "CONFIG: \"BUFFERS;none\", \"BUFFERS=10\""}},
    {"FILESHIGH high enough: nothing added", "FILESHIGH=40\n", "CONFIG FILEMIN=30\n", "FILESHIGH=40\n", {}},
    {"only the first FILES and BUFFERS lines",
     "FILES=10\nBUFFERS=5\nFILES=5\nBUFFERS=1\n",
     "CONFIG FILEMIN=30 BUFFERMIN=20\n",
     "FILES=30\nBUFFERS=20\nFILES=5\nBUFFERS=1\n",
     {"CONFIG: \"FILES=10\", \"FILES=30\"", "CONFIG: \"BUFFERS=5\", \"BUFFERS=20\""}},
    {"ADD lines found as case-sensitive parts of lines",
     "DEVICE=C:\\DOS\\HIMEM.SYS /TESTMEM:OFF\nDOS=HIGH\n",
     "CONFIG ADD=\"DEVICE=C:\\DOS\\HIMEM.SYS\" ADD=\"dos=high\"\n",
     "DEVICE=C:\\DOS\\HIMEM.SYS /TESTMEM:OFF\nDOS=HIGH\ndos=high\n",
     {"CONFIG: \"\", \"dos=high\""}},
    {"a last line without its line break gets one first",
     "FILES=40\nDOS=HIGH",
     "CONFIG FILEMIN=30 BUFFERMIN=20 ADD=\"DEVICE=X.SYS\"\n",
     "FILES=40\nDOS=HIGH\nBUFFERS = 20\nDEVICE=X.SYS\n",
     {"CONFIG: \"\", \"BUFFERS = 20\"", "CONFIG: \"\", \"DEVICE=X.SYS\""}},
    {"no CONFIG.SYS: only the added statements and lines",
     nullptr,
     "CONFIG FILEMIN=30\nCONFIG BUFFERMIN=20 ADD=\"DEVICE=$DEFAULTDIR$\\DRV.SYS\"\n",
     "FILES = 30\nBUFFERS = 20\nDEVICE=C:\\APP\\DRV.SYS\n",
     {"CONFIG: \"\", \"FILES = 30\"", "CONFIG: \"\", \"BUFFERS = 20\"", "CONFIG: \"\", \"DEVICE=C:\\APP\\DRV.SYS\""}},
    {"long lines stay whole",
     kLongBefore.c_str(),
     "CONFIG FILEMIN=30\n",
     kLongRem + "\nFILES=30\n",
     {"CONFIG: \"" + kLongFiles + "\", \"FILES=30\""}},
};

class ConfigSys : public systest::SyseditTest {};

TEST_F(ConfigSys, Edits) {
  for (const ConfigCase& c : kCases) {
    SCOPED_TRACE(c.what);
    boot();
    // The row without a CONFIG.SYS expects this older backup to be gone too, so that CONFIG.BAK
    // never passes for the state before this edit.
    put_raw(kBak, "an older backup\r\n");
    if (c.before) put(kSys, c.before);
    script(c.script);
    ASSERT_EQ(run(edit_config_sys), -1);
    EXPECT_EQ(get(kSys), crlf(c.after));
    EXPECT_EQ(get(kBak), c.before ? crlf(c.before) : kMissing);
    EXPECT_EQ(log(), c.log);
  }
}

TEST_F(ConfigSys, StrayBytesAreCopiedAsTheyAre) {
  // A NUL, lone carriage returns and a line longer than any buffer.
  std::string odd = std::string("a\0b\rc\r\r\n", 8) + std::string(70000, 'z') + "\r\n";
  // The odd text is built with an explicit length of 8, because a plain literal would end at its
  // NUL after one character. put_raw is needed here, since put would add a CR in front of each
  // line feed.
  put_raw(kSys, "FILES=40\r\n" + odd);
  script("CONFIG ADD=\"X\"\n");
  ASSERT_EQ(run(edit_config_sys), -1);
  EXPECT_EQ(get(kSys), "FILES=40\r\n" + odd + "X\r\n");
}

// Keys answering the question, and whether the new file stays.
struct AskCase {
  const char* keys;
  bool kept;
};

TEST_F(ConfigSys, AskModeKeepsOrPutsBack) {
  // Keys that are no answer are passed over, so "x <Space> n" counts as no. Esc asks first whether
  // to quit; in "<Esc> n y" the n declines that and the y then answers the question about the
  // edit.
  const AskCase cases[] = {{"y", true}, {"N", false}, {"x <Space> n", false}, {"<Esc> n y", true}};
  for (const AskCase& c : cases) {
    SCOPED_TRACE(c.keys);
    boot();
    put(kSys, "FILES=10\n");
    script("CONFIG ASK FILEMIN=30\n");
    keys(c.keys);
    ASSERT_EQ(run(edit_config_sys), -1);
    EXPECT_EQ(get(kSys), crlf(c.kept ? "FILES=30\n" : "FILES=10\n"));
    EXPECT_EQ(get(kBak), c.kept ? crlf("FILES=10\n") : kMissing);
    // What was logged stays logged.
    EXPECT_EQ(log(), std::vector<std::string>{"CONFIG: \"FILES=10\", \"FILES=30\""});
  }
}

TEST_F(ConfigSys, AskModeWithoutChangesAsksNothing) {
  put(kSys, "FILES=40\n");
  script("CONFIG ASK FILEMIN=30\n");
  // No keys: a question would end the run with status 3.
  ASSERT_EQ(run(edit_config_sys), -1);
  EXPECT_EQ(get(kSys), crlf("FILES=40\n"));
}

TEST_F(ConfigSys, QuitAtTheQuestionKeepsTheNewFile) {
  put(kSys, "FILES=10\n");
  script("CONFIG ASK FILEMIN=30\n");
  keys("<Esc> y");
  // Quitting ends the process with status 1. The new file is already in place when the question
  // appears, so leaving at that point keeps both it and the backup.
  EXPECT_EQ(run(edit_config_sys), 1);
  EXPECT_EQ(get(kSys), crlf("FILES=30\n"));
  EXPECT_EQ(get(kBak), crlf("FILES=10\n"));
}

// The screen that boot drew is compared with the screen after the question. The mask keeps the low
// byte of a cell, its character, so colours are not compared.
TEST_F(ConfigSys, AskWindowIsRepaintedAway) {
  std::string before;
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) before += char(console_read_cell(row, column) & 0xFF);
  keys("q y");
  // The value -1 is neither yes nor no, so the check below also notices an answer that was never
  // set.
  int answer = -1;
  ASSERT_EQ(run([&] { answer = ask_modify_system_file("Do you wish this program to modify your CONFIG.SYS?"); }), -1);
  EXPECT_EQ(answer, 1);
  std::string after;
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) after += char(console_read_cell(row, column) & 0xFF);
  EXPECT_EQ(after, before);
}

TEST_F(ConfigSys, OldFileKeptWhenItCannotBeSetAside) {
  // A read-only CONFIG.BAK cannot be replaced, so CONFIG.SYS cannot become
  // the backup: it is left as it is, and the user is told.
  put(kSys, "FILES=10\n");
  put(kBak, "old backup\n");
  ASSERT_EQ(dos_set_attributes(kBak, DOS_ATTR_READONLY), 0);
  script("CONFIG FILEMIN=30\n");
  keys("<Enter>");
  ASSERT_EQ(run(edit_config_sys), -1);
  EXPECT_EQ(get(kSys), crlf("FILES=10\n"));
  EXPECT_EQ(get(kBak), crlf("old backup\n"));
  // The change is not logged when the old file could not be set aside, so the log claims no edit
  // that did not happen.
  EXPECT_TRUE(log().empty());
}

TEST_F(ConfigSys, StaleBackupIsNotTakenForTheFile) {
  // No CONFIG.SYS and an undeletable old CONFIG.BAK: the new file holds the
  // added lines only, and a no answer leaves no CONFIG.SYS, as before.
  put(kBak, "FILES=99\n");
  ASSERT_EQ(dos_set_attributes(kBak, DOS_ATTR_READONLY), 0);
  script("CONFIG ASK FILEMIN=30\n");
  keys("n");
  ASSERT_EQ(run(edit_config_sys), -1);
  // Had the no answer put the stale backup in place, CONFIG.SYS would now hold FILES=99.
  EXPECT_EQ(get(kSys), kMissing);
  EXPECT_EQ(get(kBak), crlf("FILES=99\n"));
}

TEST_F(ConfigSys, FullDiskPutsTheOldFileBack) {
  std::string old = crlf("REM " + std::string(100, 'x') + "\nFILES=10\n");
  // The old file takes 106 + 10 = 116 bytes and the new one more, so 16 free bytes run out while
  // it is being written.
  boot({}, 16);
  put_raw(kSys, old);
  script("CONFIG FILEMIN=30 ADD=\"DEVICE=C:\\APP\\DRV.SYS\"\n");
  keys("<Enter>");
  ASSERT_EQ(run(edit_config_sys), -1);
  EXPECT_EQ(get(kSys), old);
  // The file set aside has gone back to its own name, so no backup remains beside it.
  EXPECT_FALSE(exists(kBak));
}

}  // namespace
