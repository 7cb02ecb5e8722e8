// install.log in-process: when it is written at all, entries held before
// its path is known, appending to an old log, CR LF line ends, and a log
// that never holds a partial line.
#include <string>

#include "install/base/state.h"
#include "install/base/log.h"
#include "install/ui/ui.h"
#include "platform/dos.h"
#include "tests/unit/install/copy/copy_fixture.h"

namespace copytest {
namespace {

TEST_F(CopyTest, LogOnlyWhenUninstallIsYes) {
  struct Case {
    const char* line;
    bool written;
  };
  const Case cases[] = {
      {"REM\r\n", false}, {"UNINSTALL no\r\n", false}, {"UNINSTALL yesterday\r\n", false}, {"UNINSTALL YeS\r\n", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TearDown();
    SetUp();
    load(c.line);
    EXPECT_EQ(append_log_entry("FILE: C:\\DEST\\X"), c.written ? 1 : 0);
    EXPECT_EQ(exists(drive_dir('C'), "DEST/INSTALL.LOG"), c.written);
    EXPECT_EQ(g_state.logWritten, c.written ? 1 : 0);
  }
}

TEST_F(CopyTest, EntriesBeforeTheLogPathLandAheadOfDefaultDir) {
  boot();
  g_state.uninstallEnabled = 1;
  EXPECT_EQ(append_log_entry("DIRECTORY: C:\\NEW\nDIRECTORY: C:\\NEW\\APP\n"), 0);
  EXPECT_EQ(g_state.logWritten, 0);
  ASSERT_EQ(dos_mkdir("C:\\NEW"), 0);
  ASSERT_EQ(dos_mkdir("C:\\NEW\\APP"), 0);
  g_state.defaultDir.assign("C:\\NEW\\APP");
  start_log();
  EXPECT_STREQ(g_state.logPath.c_str(), "C:\\NEW\\APP\\install.log");
  EXPECT_EQ(read(drive_dir('C'), "NEW/APP/INSTALL.LOG"),
            "DIRECTORY: C:\\NEW\r\nDIRECTORY: C:\\NEW\\APP\r\n\r\nDEFAULTDIR: C:\\NEW\\APP\r\n");
  EXPECT_TRUE(g_state.logPending.empty());
  EXPECT_EQ(g_state.logWritten, 1);
}

TEST_F(CopyTest, PendingEntriesAreKeptWholeOrNotAtAll) {
  boot();
  g_state.uninstallEnabled = 1;
  const std::string entry(300, 'x');
  for (int i = 0; i < 4; ++i) append_log_entry(entry.c_str());
  // Three entries with their line breaks fit in 999 characters; the
  // fourth is dropped rather than cut.
  EXPECT_EQ(g_state.logPending.size(), 3 * 301u);
  g_state.defaultDir.assign("C:\\");
  start_log();
  EXPECT_STREQ(g_state.logPath.c_str(), "C:\\install.log");
  std::string expected;
  for (int i = 0; i < 3; ++i) expected += entry + "\r\n";
  EXPECT_EQ(read(drive_dir('C'), "INSTALL.LOG"), expected + "DEFAULTDIR: C:\\\r\n");
}

TEST_F(CopyTest, OldLogIsAppendedTo) {
  write(drive_dir('C'), "DEST/INSTALL.LOG", "DEFAULTDIR: C:\\DEST\r\nFILE: C:\\DEST\\OLD\r\n");
  boot();
  ASSERT_EQ(dos_set_attributes("C:\\DEST\\INSTALL.LOG", DOS_ATTR_HIDDEN), 0);
  load("UNINSTALL yes\r\n");
  append_log_entry("FILE: C:\\DEST\\NEW");
  EXPECT_EQ(log_bytes(),
            "DEFAULTDIR: C:\\DEST\r\nFILE: C:\\DEST\\OLD\r\nDEFAULTDIR: C:\\DEST\r\nFILE: C:\\DEST\\NEW\r\n");
}

TEST_F(CopyTest, LogOnAFullDiskHoldsWholeLines) {
  PcSpec spec;
  spec.cFree = 80;
  boot(spec);
  load("UNINSTALL yes\r\n");
  // 44 bytes so far, 24 of this line: 12 left.
  EXPECT_EQ(append_log_entry("FILE: C:\\DEST\\ONE.TXT"), 1);
  EXPECT_EQ(append_log_entry("FILE: C:\\DEST\\TWO.TXT"), 0);
  EXPECT_EQ(log_bytes(), "DIRECTORY: C:\\DEST\r\n\r\nDEFAULTDIR: C:\\DEST\r\nFILE: C:\\DEST\\ONE.TXT\r\n");
  // Kept for a later entry that can be written.
  EXPECT_EQ(std::string(g_state.logPending.c_str()), "FILE: C:\\DEST\\TWO.TXT\n");
}

TEST_F(CopyTest, LogPathThatDoesNotFitIsNotUsed) {
  boot();
  g_state.uninstallEnabled = 1;
  std::string dir = "C:\\" + std::string(115, 'D');
  g_state.defaultDir.assign(dir.c_str());
  start_log();
  EXPECT_TRUE(g_state.logPath.empty());
  EXPECT_EQ(std::string(g_state.logPending.c_str()), "DEFAULTDIR: " + dir + "\n");
}

}  // namespace
}  // namespace copytest
