// AUTOEXEC.BAT: PATH, the script's lines and SHARE, in front of the old
// last line; the backup, the log lines, the boot-menu sections and the ask
// mode.
#include <algorithm>
#include <string>
#include <vector>

#include "install/base/state.h"
#include "install/sysedit/autoexec_bat.h"
#include "tests/unit/install/sysedit/sysedit_fixture.h"

using systest::crlf;
using systest::kMissing;

namespace {

const char kBat[] = "C:\\AUTOEXEC.BAT";
const char kBak[] = "C:\\AUTOEXEC.BAK";

// One row of the edit table. before and after use "\n" and are turned into CR LF by the test; log
// is the whole install log expected, in order, so an empty list means that nothing may be logged.
struct AutoexecCase {
  const char* what;
  const char* before;  // AUTOEXEC.BAT; nullptr: there is none
  const char* script;
  std::string after;
  std::vector<std::string> log;
};

// A PATH line with room left for "C:\A;" but not for "C:\LONGERDIR;".
const std::string kLongPath = "PATH C:\\" + std::string(145, 'P');
// The PATH line is 8 + 145 = 153 characters long. Adding "C:\A;" makes 158, which is within the
// limit of 159, while "C:\LONGERDIR;" would make 166.
const std::string kLongBefore = kLongPath + "\nWIN\n";

// A log line gives the old text and then the new, and an empty old text marks an added line.
// Directories go one by one in front of an existing value, so C:\APP and then c:\tools give
// C:\TOOLS;C:\APP;C:\DOS, but a new PATH statement lists them in script order. An existing SHARE
// line is written back in upper case even when its numbers suffice; that alone is not logged, and
// when a change is logged, the old text appears in upper case as well.
const AutoexecCase kCases[] = {
    {"directories in front of the value, each in front of the one before",
     "@ECHO OFF\nPATH C:\\DOS;C:\\WINDOWS\nWIN\n",
     "AUTOEXEC ADDPATH=\"C:\\APP\" ADDPATH=\"c:\\tools\"\n",
     "@ECHO OFF\nPATH C:\\TOOLS;C:\\APP;C:\\DOS;C:\\WINDOWS\nWIN\n",
     {"AUTOEXEC: \"PATH C:\\DOS;C:\\WINDOWS\", \"PATH C:\\TOOLS;C:\\APP;C:\\DOS;C:\\WINDOWS\""}},
    {"present in other capitals; followed by \\BIN it is another directory",
     "PATH=c:\\tools;C:\\APP\\BIN\n",
     "AUTOEXEC ADDPATH=\"C:\\TOOLS\" ADDPATH=\"C:\\APP\"\n",
     "PATH=C:\\APP;c:\\tools;C:\\APP\\BIN\n",
     {"AUTOEXEC: \"PATH=c:\\tools;C:\\APP\\BIN\", \"PATH=C:\\APP;c:\\tools;C:\\APP\\BIN\""}},
    {"already there at the end of the last line",
     "PATH C:\\DOS;C:\\APP",
     "AUTOEXEC ADDPATH=\"C:\\APP\"\n",
     "PATH C:\\DOS;C:\\APP",
     {}},
    {"SET PATH",
     "set path=C:\\DOS\nWIN\n",
     "AUTOEXEC ADDPATH=\"C:\\APP\"\n",
     "set path=C:\\APP;C:\\DOS\nWIN\n",
     {"AUTOEXEC: \"set path=C:\\DOS\", \"set path=C:\\APP;C:\\DOS\""}},
    {"PATHS= and PATHOGEN are not PATH lines",
     "PATHOGEN /Q\nPATHS=X\nPATH C:\\DOS\nWIN\n",
     "AUTOEXEC ADDPATH=\"C:\\APP\"\n",
     "PATHOGEN /Q\nPATHS=X\nPATH C:\\APP;C:\\DOS\nWIN\n",
     {"AUTOEXEC: \"PATH C:\\DOS\", \"PATH C:\\APP;C:\\DOS\""}},
    {"only the first PATH line",
     "PATH C:\\DOS\nPATH %PATH%;C:\\X\nWIN\n",
     "AUTOEXEC ADDPATH=\"C:\\APP\"\n",
     "PATH C:\\APP;C:\\DOS\nPATH %PATH%;C:\\X\nWIN\n",
     {"AUTOEXEC: \"PATH C:\\DOS\", \"PATH C:\\APP;C:\\DOS\""}},
    {"PATH; gets an equals sign before the directories",
     "PATH;\nWIN\n",
     "AUTOEXEC ADDPATH=\"C:\\APP\" ADDPATH=\"C:\\X\"\n",
     "PATH=C:\\X;C:\\APP;;\nWIN\n",
     {"AUTOEXEC: \"PATH;\", \"PATH=C:\\X;C:\\APP;;\""}},
    {"so does a bare SET PATH, here the last line",
     "ECHO\nset path",
     "AUTOEXEC ADDPATH=\"C:\\APP\"\n",
     "ECHO\nset path=C:\\APP;",
     {"AUTOEXEC: \"set path\", \"set path=C:\\APP;\""}},
    {"everything added goes in front of the last line, which stays last",
     "@ECHO OFF\nWIN",
     "AUTOEXEC ADDPATH=\"C:\\APP\" ADD=\"C:\\APP\\START\" SHARE=\"/F:2048 /L:40\"\n",
     "@ECHO OFF\nPATH=C:\\APP\nC:\\APP\\START\nC:\\DOS\\SHARE /F:2048 /L:40\nWIN",
     {"AUTOEXEC: \"\", \"PATH=C:\\APP\"", "AUTOEXEC: \"\", \"C:\\APP\\START\"",
      "AUTOEXEC: \"\", \"C:\\DOS\\SHARE /F:2048 /L:40\""}},
    {"no AUTOEXEC.BAT: the statement, the lines and SHARE",
     nullptr,
     "AUTOEXEC ADDPATH ADDPATH=\"C:\\TOOLS\" ADD=\"C:\\APP\\RUN $DEFAULTDRIVE$\" SHARE=\"/L:40\"\n",
     "PATH=C:\\APP;C:\\TOOLS\nC:\\APP\\RUN C\nC:\\DOS\\SHARE /L:40\n",
     {"AUTOEXEC: \"\", \"PATH=C:\\APP;C:\\TOOLS\"", "AUTOEXEC: \"\", \"C:\\APP\\RUN C\"",
      "AUTOEXEC: \"\", \"C:\\DOS\\SHARE /L:40\""}},
    {"ADD lines found as case-sensitive parts of lines",
     "LH C:\\MOUSE\\MOUSE.COM /Q\nWIN\n",
     "AUTOEXEC ADD=\"C:\\MOUSE\\MOUSE.COM\" ADD=\"c:\\mouse\\mouse.com\"\n",
     "LH C:\\MOUSE\\MOUSE.COM /Q\nc:\\mouse\\mouse.com\nWIN\n",
     {"AUTOEXEC: \"\", \"c:\\mouse\\mouse.com\""}},
    // SHARE: the first command is examined and written back in upper case.
    {"SHARE raised to the wanted numbers",
     "C:\\DOS\\SHARE.EXE /L:20\nWIN\n",
     "AUTOEXEC SHARE=\"/F:2048 /L:40\"\n",
     "C:\\DOS\\SHARE /F:2048 /L:40\nWIN\n",
     {"AUTOEXEC: \"C:\\DOS\\SHARE.EXE /L:20\", \"C:\\DOS\\SHARE /F:2048 /L:40\""}},
    {"SHARE asking for more keeps its numbers",
     "c:\\dos\\share.exe /F:4096 /L:500\nWIN\n",
     "AUTOEXEC SHARE=\"/F:2048 /L:40\"\n",
     "C:\\DOS\\SHARE.EXE /F:4096 /L:500\nWIN\n",
     {}},
    {"SHARE keeps the larger number of each switch",
     "lh /L:1 c:\\dos\\share.exe /F:4096\nWIN\n",
     "AUTOEXEC SHARE=\"/F:2048 /L:40\"\n",
     "LH /L:1 C:\\DOS\\SHARE /F:4096 /L:40\nWIN\n",
     {"AUTOEXEC: \"LH /L:1 C:\\DOS\\SHARE.EXE /F:4096\", \"LH /L:1 C:\\DOS\\SHARE /F:4096 /L:40\""}},
    {"SHARE through LOADHIGH",
     "LOADHIGH SHARE\nWIN\n",
     "AUTOEXEC SHARE=\"/L:40\"\n",
     "LOADHIGH SHARE /L:40\nWIN\n",
     {"AUTOEXEC: \"LOADHIGH SHARE\", \"LOADHIGH SHARE /L:40\""}},
    {"only the first SHARE command",
     "share /F:100\nshare /F:50\nWIN\n",
     "AUTOEXEC SHARE=\"/F:2048\"\n",
     "SHARE /F:2048\nshare /F:50\nWIN\n",
     {"AUTOEXEC: \"SHARE /F:100\", \"SHARE /F:2048\""}},
    {"comments, labels and other words are no SHARE commands",
     "REM share /F:100\nrem\tSHARE\n:SHARE\nECHO Loading SHARE\nC:\\NET\\SHARED.EXE\nWIN\n",
     "AUTOEXEC SHARE=\"/F:2048\"\n",
     "REM share /F:100\nrem\tSHARE\n:SHARE\nECHO Loading SHARE\nC:\\NET\\SHARED.EXE\nC:\\DOS\\SHARE /F:2048\nWIN\n",
     {"AUTOEXEC: \"\", \"C:\\DOS\\SHARE /F:2048\""}},
};

class AutoexecBat : public systest::SyseditTest {};

// Each row gets its own boot, so no file, state or log line carries over from the row before.
TEST_F(AutoexecBat, Edits) {
  for (const AutoexecCase& c : kCases) {
    SCOPED_TRACE(c.what);
    boot();
    // The planted backup shows that a stale AUTOEXEC.BAK does not survive: it is replaced by the
    // old file or, when there was no AUTOEXEC.BAT, removed.
    put_raw(kBak, "an older backup\r\n");
    if (c.before) put(kBat, c.before);
    script(c.script);
    // No keys are queued, so a message or question would end the run with status 3; -1 also shows
    // that the edit went through silently.
    ASSERT_EQ(run(edit_autoexec_bat), -1);
    EXPECT_EQ(get(kBat), crlf(c.after));
    EXPECT_EQ(get(kBak), c.before ? crlf(c.before) : kMissing);
    EXPECT_EQ(log(), c.log);
  }
}

// ADDPATH without a value stands for the destination directory, which is looked up when the edit
// runs and not when the script is read.
TEST_F(AutoexecBat, DestinationDirectoryOnPath) {
  // A drive alone gets its backslash.
  const char* cases[][2] = {{"C:\\APP", "PATH=C:\\APP\n"}, {"D:", "PATH=D:\\\n"}};
  for (auto& c : cases) {
    SCOPED_TRACE(c[0]);
    boot();
    script("AUTOEXEC ADDPATH\n");
    // This has to follow script, which fills in C:\APP as the default, creates it and starts the
    // log there. The edit then sees the value set here.
    g_state.defaultDir = c[0];
    ASSERT_EQ(run(edit_autoexec_bat), -1);
    EXPECT_EQ(get(kBat), crlf(c[1]));
  }
}

// The boot menu: the section of the configuration named by CONFIG.
struct SectionCase {
  const char* config;  // nullptr: no CONFIG variable
  std::string before;
  std::string after;
};

// Without a CONFIG variable the first PATH line is edited. With one, the PATH line below the label
// of that name is edited, whatever the capitals: "win" finds :WIN. If the section has no PATH
// line, or there is no such label, a new statement with %PATH% at its end is added, so that the
// directories set earlier stay in force.
TEST_F(AutoexecBat, BootMenuSections) {
  // The text ends in ":END\n", which is five characters; the OTHER row cuts them off with size() -
  // 5 to set the new statement in front of that label.
  const std::string menu = "PATH C:\\DOS\nGOTO %CONFIG%\n:WIN\nPATH C:\\WINDOWS\n:NET\nPATH C:\\NET\n:END\n";
  const SectionCase cases[] = {
      {nullptr, menu, "PATH C:\\APP;C:\\DOS\nGOTO %CONFIG%\n:WIN\nPATH C:\\WINDOWS\n:NET\nPATH C:\\NET\n:END\n"},
      {"win", menu, "PATH C:\\DOS\nGOTO %CONFIG%\n:WIN\nPATH C:\\APP;C:\\WINDOWS\n:NET\nPATH C:\\NET\n:END\n"},
      {"NET", menu, "PATH C:\\DOS\nGOTO %CONFIG%\n:WIN\nPATH C:\\WINDOWS\n:NET\nPATH C:\\APP;C:\\NET\n:END\n"},
      // A new statement keeps the path that the old file's PATH line set.
      {"WIN", "PATH C:\\DOS\n:WIN\nWIN\n:END\n", "PATH C:\\DOS\n:WIN\nWIN\nPATH=C:\\APP;%PATH%\n:END\n"},
      {"OTHER", menu, menu.substr(0, menu.size() - 5) + "PATH=C:\\APP;%PATH%\n:END\n"},
      // An empty CONFIG names no configuration.
      {"", "PATH C:\\DOS\n:WIN\n", "PATH C:\\APP;C:\\DOS\n:WIN\n"},
  };
  for (const SectionCase& c : cases) {
    SCOPED_TRACE(c.config ? c.config : "(none)");
    // A null config starts the machine without the variable, while an empty string still sets it,
    // to nothing. Both lead to the first PATH line.
    if (c.config) boot({{"CONFIG", c.config}});
    else boot();
    put(kBat, c.before);
    script("AUTOEXEC ADDPATH=\"C:\\APP\"\n");
    ASSERT_EQ(run(edit_autoexec_bat), -1);
    EXPECT_EQ(get(kBat), crlf(c.after));
  }
}

// A line never grows past 159 characters, and a directory left out for that
// is not left out silently: the user is told (and presses a key), and a
// remark in front of the last line, logged as added, names it.
TEST_F(AutoexecBat, DirectoryThatDoesNotFitIsReported) {
  // Each of these directories is 83 characters long. A new statement with C:\LONGERDIR and the
  // first of them has 5 + 12 + 1 + 83 = 101 characters; the second would bring it to 185 and is
  // left out, yet C:\A still fits afterwards and makes 106.
  const std::string l80 = "C:\\" + std::string(80, 'L'), m80 = "C:\\" + std::string(80, 'M');
  auto remark = [](const std::string& dir) { return "REM Not on the PATH (line too long): " + dir; };
  // Of the four directories only C:\A fits into the long line, which then has 158 characters. One
  // that is too long does not stop the later ones from being tried.
  const std::string longer = "PATH C:\\A;C:\\" + std::string(145, 'P');
  const struct {
    const char* what;
    std::string before;
    std::string after;
    std::vector<std::string> log;
  } cases[] = {
      {"PATH line",
       kLongBefore,
       longer + "\n" + remark("C:\\LONGERDIR") + "\n" + remark(l80) + "\n" + remark(m80) + "\nWIN\n",
       {"AUTOEXEC: \"" + kLongPath + "\", \"" + longer + "\"", "AUTOEXEC: \"\", \"" + remark("C:\\LONGERDIR") + "\"",
        "AUTOEXEC: \"\", \"" + remark(l80) + "\"", "AUTOEXEC: \"\", \"" + remark(m80) + "\""}},
      {"new statement",
       "WIN\n",
       "PATH=C:\\LONGERDIR;" + l80 + ";C:\\A\n" + remark(m80) + "\nWIN\n",
       {"AUTOEXEC: \"\", \"PATH=C:\\LONGERDIR;" + l80 + ";C:\\A\"", "AUTOEXEC: \"\", \"" + remark(m80) + "\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    boot();
    put(kBat, c.before);
    script("AUTOEXEC ADDPATH=\"C:\\LONGERDIR\"\nAUTOEXEC ADDPATH=\"" + l80 + "\"\nAUTOEXEC ADDPATH=\"" + m80 +
           "\"\nAUTOEXEC ADDPATH=\"C:\\A\"\n");
    // One key for each directory left out: the first row needs three, the second row one.
    keys("<Enter> <Enter> <Enter>");
    ASSERT_EQ(run(edit_autoexec_bat), -1);
    EXPECT_EQ(get(kBat), crlf(c.after));
    EXPECT_EQ(log(), c.log);
    const std::vector<std::string> events = trace();
    // The first log line is the PATH statement and the others are remarks, so the number of beeps
    // is one less: three for the first row, one for the second. The cast keeps the comparison
    // between signed values.
    EXPECT_EQ(std::count(events.begin(), events.end(), "beep"), long(c.log.size()) - 1);
  }
}

TEST_F(AutoexecBat, AskMode) {
  // An added SHARE command is logged, for the uninstaller, but is no change
  // to ask about: alone it asks nothing (no key to answer with here); with
  // another change a no takes it back too.
  for (const char* answer : {"", "n"}) {
    SCOPED_TRACE(answer);
    boot();
    put(kBat, "WIN\n");
    // An empty answer stands for the SHARE command on its own, where no key is queued and a
    // question would end the run with status 3.
    bool alone = answer[0] == '\0';
    script(alone ? "AUTOEXEC ASK SHARE=\"/F:2048\"\n" : "AUTOEXEC ASK SHARE=\"/F:2048\" ADD=\"X\"\n");
    keys(answer);
    ASSERT_EQ(run(edit_autoexec_bat), -1);
    EXPECT_EQ(get(kBat), crlf(alone ? "C:\\DOS\\SHARE /F:2048\nWIN\n" : "WIN\n"));
    std::vector<std::string> logged = {"AUTOEXEC: \"\", \"C:\\DOS\\SHARE /F:2048\""};
    // ADD lines are put in before SHARE, so X comes first in the log, and both lines stay there
    // although the answer n took the edit back.
    if (!alone) logged.insert(logged.begin(), "AUTOEXEC: \"\", \"X\"");
    EXPECT_EQ(log(), logged);
  }

  for (const char* answer : {"y", "n"}) {
    SCOPED_TRACE(answer);
    boot();
    put(kBat, "PATH C:\\DOS\n");
    script("AUTOEXEC ASK ADDPATH=\"C:\\APP\"\n");
    keys(answer);
    ASSERT_EQ(run(edit_autoexec_bat), -1);
    bool yes = answer[0] == 'y';
    EXPECT_EQ(get(kBat), crlf(yes ? "PATH C:\\APP;C:\\DOS\n" : "PATH C:\\DOS\n"));
    // Turning the edit down gives the old file its name back, which leaves no AUTOEXEC.BAK behind.
    EXPECT_EQ(get(kBak), yes ? crlf("PATH C:\\DOS\n") : kMissing);
    // The PATH change is logged before the question and is not withdrawn, so there is one line for
    // either answer.
    EXPECT_EQ(log().size(), 1u);
  }
}

TEST_F(AutoexecBat, FullDiskPutsTheOldFileBack) {
  std::string old = crlf("@ECHO OFF\nPATH C:\\DOS\nWIN\n");
  // Eight free bytes cannot hold the new file, since the old one alone takes 29. The old file can
  // still be placed because put_raw writes on the host and does not go through the emulated drive.
  boot({}, 8);
  put_raw(kBat, old);
  script("AUTOEXEC ADDPATH=\"C:\\APP\"\n");
  // The failure is shown in a message that waits for a key; without this one the run would end
  // with status 3.
  keys("<Enter>");
  ASSERT_EQ(run(edit_autoexec_bat), -1);
  EXPECT_EQ(get(kBat), old);
  EXPECT_FALSE(exists(kBak));
}

}  // namespace
