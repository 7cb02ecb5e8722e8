// Whole runs of the built install through dosrun: the system files, text
// edits, renames and deletions on drive C: and the log they leave.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace fs = std::filesystem;

namespace {

// Runs the built installer through dosrun against a scratch drive C: and compares the edited
// system files, their backups, the log and the screens with exact expected text. Each test fills
// drive C:, passes a script and keys to the fixture's install, and reads the files back. The
// directory helpers turn line ends into CR LF on the way in and back on the way out, so
// expectations are written with plain newlines. Drive C: keeps its contents between two installs
// of one test, so a test that needs a fresh start must reset the files itself.
struct Dir : testsupport::TempDir {
  Dir() : TempDir("sysedit-run") {}
  // Text with "\n" written as CR LF.
  void write(const std::string& name, const std::string& text) const {
    std::string bytes;
    for (char c : text) bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
    testsupport::write_file(file(name), bytes);
  }
  // The file with CR LF read back as "\n"; "<missing>" when absent.
  std::string read(const std::string& name) const {
    // A marker instead of an empty string, so that an absent file and an empty one compare
    // differently.
    if (!std::ifstream(file(name), std::ios::binary)) return "<missing>";
    std::string text = testsupport::read_file(file(name)), out;
    // Only a CR directly before an LF is dropped. A stray CR, or one doubled by an edit, stays in
    // the text and fails the comparison.
    for (size_t i = 0; i < text.size(); ++i)
      if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
  }
};

class SyseditRuns : public testing::Test {
 protected:
  // a and c become drives A: and C:. work is not mounted, so the key script, screens and trace
  // never mix with the files under test.
  Dir a, c, work;
  void SetUp() override {
    fs::copy_file(INSTALL_PATH, a.file("INSTALL.EXE"));
    fs::permissions(a.file("INSTALL.EXE"), fs::perms::owner_all, fs::perm_options::add);
  }
  // Rewrites script and keys on each call and returns the child's exit status, so one test can
  // install several times.
  int install(const std::string& script, const std::string& keys, const std::vector<std::string>& options = {}) {
    a.write("INSTALL.CFG", script);
    work.write("keys.txt", keys);
    std::vector<std::string> argv = {DOSRUN_PATH,
                                     "--mount",
                                     "A",
                                     a.path,
                                     "--mount",
                                     "C",
                                     c.path,
                                     "--keys",
                                     work.file("keys.txt"),
                                     "--screens",
                                     work.file("screens.txt"),
                                     "--trace",
                                     work.file("trace.txt")};
    // Options for dosrun have to stand before the program's path.
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back("A:\\INSTALL.EXE");
    testsupport::RunResult r = testsupport::run(argv);
    // A sanitizer report fails the test even if the status is the expected one. ADD_FAILURE is
    // used because the fatal assertions cannot be used in a function that returns a value.
    if (r.err.find("Sanitizer") != std::string::npos || r.err.find("runtime error:") != std::string::npos)
      ADD_FAILURE() << r.err;
    return r.status;
  }
};

// Log rows expected from UNINSTALL yes even though the script sets no prompts of its own.
const char kPrompts[] =
    "UNINSTALLBEGINPROMPT: \"Do you want this application removed from your system?\"\n"
    "UNINSTALLENDPROMPT: \"This application has been successfully removed from your system.\"\n"
    "UNINSTALLTITLEPROMPT: \"UnInstall\"\n";

TEST_F(SyseditRuns, EveryEditOfAnInstallation) {
  c.write("CONFIG.SYS", "FILES=20\nBUFFERS=10\n");
  c.write("AUTOEXEC.BAT", "@ECHO OFF\nPATH C:\\DOS\nWIN\n");
  c.write("WIN/WIN.INI", "[windows]\n[apps]\nold=1\n");
  c.write("OLD/APP.CFG", "cfg\n");
  c.write("OLD/X.TMP", "tmp\n");
  int status = install(
      "DEFAULTDIR \"C:\\APP\" NOASKDIR NOASKDRIVE\n"
      "UNINSTALL yes\n"
      "CONFIG FILEMIN=30 ADD=\"DEVICE=$DEFAULTDIR$\\APP.SYS\"\n"
      "AUTOEXEC ADDPATH SHARE=\"/F:2048\"\n"
      "ADDTEXT \"app=$DEFAULTDIR$\" \"C:\\WIN\\WIN.INI\" \"[apps]\"\n"
      "RENAME \"C:\\OLD\\APP.CFG\" \"C:\\APP\\APP.CFG\"\n"
      "DELETE \"C:\\OLD\\*.TMP\"\n"
      // No name: nothing is deleted, and the run goes on.
      "DELETE \"\"\n"
      "RUNATEXIT \"ECHO $DEFAULTDRIVE$ done\"\n",
      "");
  EXPECT_EQ(status, 0);
  // FILEMIN raises the existing 20 to 30 in place, while the added DEVICE line goes to the end.
  EXPECT_EQ(c.read("CONFIG.SYS"), "FILES=30\nBUFFERS=10\nDEVICE=C:\\APP\\APP.SYS\n");
  EXPECT_EQ(c.read("CONFIG.BAK"), "FILES=20\nBUFFERS=10\n");
  // The new directory goes in front of the existing path, and the SHARE line directly below the
  // PATH line, not at the end.
  EXPECT_EQ(c.read("AUTOEXEC.BAT"), "@ECHO OFF\nPATH C:\\APP;C:\\DOS\nC:\\DOS\\SHARE /F:2048\nWIN\n");
  EXPECT_EQ(c.read("AUTOEXEC.BAK"), "@ECHO OFF\nPATH C:\\DOS\nWIN\n");
  // The text is inserted right below the line that matches [apps], ahead of the entries already
  // there.
  EXPECT_EQ(c.read("WIN/WIN.INI"), "[windows]\n[apps]\napp=C:\\APP\nold=1\n");
  EXPECT_EQ(c.read("APP/APP.CFG"), "cfg\n");
  EXPECT_EQ(c.read("OLD/APP.CFG"), "<missing>");
  EXPECT_EQ(c.read("OLD/X.TMP"), "<missing>");
  // Edit rows hold the old text and then the new, with "" as the old text of an added line. RENAME
  // gives the new name first. The AUTOEXEC rows precede the CONFIG rows although the script has
  // them the other way round, and the deletion leaves no row.
  EXPECT_EQ(c.read("APP/INSTALL.LOG"), std::string("DIRECTORY: C:\\APP\n\nDEFAULTDIR: C:\\APP\n") + kPrompts +
                                           "RENAME: C:\\APP\\APP.CFG, C:\\OLD\\APP.CFG\n"
                                           "AUTOEXEC: \"PATH C:\\DOS\", \"PATH C:\\APP;C:\\DOS\"\n"
                                           "AUTOEXEC: \"\", \"C:\\DOS\\SHARE /F:2048\"\n"
                                           "CONFIG: \"FILES=20\", \"FILES=30\"\n"
                                           "CONFIG: \"\", \"DEVICE=C:\\APP\\APP.SYS\"\n"
                                           "ADDTEXT: \"\", C:\\WIN\\WIN.INI, \"app=C:\\APP\"\n");
  std::string trace = work.read("trace.txt");
  size_t cls = trace.find("run cls\n"), command = trace.find("run ECHO C done\n");
  // Tested before the comparison, because a missing command would be npos and any found cls would
  // count as earlier.
  ASSERT_NE(command, std::string::npos) << trace;
  EXPECT_LT(cls, command);
}

// The install killed (SIGKILL, through the PC's DOSPC_KILL_AT) at each of
// its file-changing DOS calls in turn: every user file it edits is there
// afterwards, with its old content or its new one.
TEST_F(SyseditRuns, KilledAtAnyFileChangeEveryUserFileIsOldOrNew) {
  const std::vector<std::pair<std::string, std::string>> before = {
      {"CONFIG.SYS", "FILES=20\nBUFFERS=10\n"},
      {"AUTOEXEC.BAT", "@ECHO OFF\nPATH C:\\DOS\nWIN\n"},
      {"WIN/WIN.INI", "[windows]\n[apps]\nold=1\n"},
  };
  // Must have the same names as the list above, since at() throws for an unknown one. There is no
  // SHARE line here, as this script does not ask for it.
  const std::map<std::string, std::string> after = {
      {"CONFIG.SYS", "FILES=30\nBUFFERS=10\nDEVICE=C:\\APP\\APP.SYS\n"},
      {"AUTOEXEC.BAT", "@ECHO OFF\nPATH C:\\APP;C:\\DOS\nWIN\n"},
      {"WIN/WIN.INI", "[windows]\n[apps]\napp=C:\\APP\nold=1\n"},
  };
  const std::string script =
      "DEFAULTDIR \"C:\\APP\" NOASKDIR NOASKDRIVE\n"
      "UNINSTALL yes\n"
      "CONFIG FILEMIN=30 ADD=\"DEVICE=$DEFAULTDIR$\\APP.SYS\"\n"
      "AUTOEXEC ADDPATH\n"
      "ADDTEXT \"app=$DEFAULTDIR$\" \"C:\\WIN\\WIN.INI\" \"[apps]\"\n";
  int killed = 0;
  // k is the number of the call at which the run is killed. Once k exceeds the calls the install
  // makes, the run completes and the loop ends.
  for (int k = 1;; ++k) {
    ASSERT_LT(k, 1000) << "the run never completed";
    std::error_code ec;
    // The round before may have left edited files, backups and an APP directory, so the drive is
    // rebuilt to make each run start alike.
    fs::remove_all(c.path, ec);
    fs::create_directories(c.path);
    for (const auto& [name, text] : before) c.write(name, text);
    // The child inherits the variable. It is removed right after the run so that no later install
    // is killed by it.
    setenv("DOSPC_KILL_AT", std::to_string(k).c_str(), 1);
    int status = install(script, "");
    unsetenv("DOSPC_KILL_AT");
    for (const auto& [name, text] : before) {
      std::string now = c.read(name);
      EXPECT_TRUE(now == text || now == after.at(name)) << "killed at call " << k << ": " << name << " is\n" << now;
    }
    // A child killed by a signal is reported as 128 plus its number, 137 for SIGKILL. Another
    // status means the run got to its end, and then old contents are no longer accepted.
    if (status != 128 + SIGKILL) {
      EXPECT_EQ(status, 0);
      for (const auto& [name, text] : after) EXPECT_EQ(c.read(name), text);
      break;
    }
    ++killed;
  }
  // Guards against an empty proof: if the kill never took effect, the first round would complete
  // and the loop would pass without testing anything.
  EXPECT_GT(killed, 10);
}

TEST_F(SyseditRuns, AskModeAndTheBootMenu) {
  c.write("CONFIG.SYS", "FILES=20\n");
  c.write("AUTOEXEC.BAT", "PATH C:\\DOS\n:NET\nPATH C:\\NET\n:END\n");
  // AUTOEXEC.BAT is asked about first: no; then CONFIG.SYS: yes.
  int status = install(
      "DEFAULTDIR \"C:\\APP\" NOASKDIR NOASKDRIVE\n"
      "AUTOEXEC ASK ADDPATH=\"C:\\APP\"\n"
      "CONFIG ASK FILEMIN=30\n",
      "n y", {"--env", "CONFIG=NET"});
  EXPECT_EQ(status, 0);
  EXPECT_EQ(c.read("AUTOEXEC.BAT"), "PATH C:\\DOS\n:NET\nPATH C:\\NET\n:END\n");
  // A declined edit does not even make a backup.
  EXPECT_EQ(c.read("AUTOEXEC.BAK"), "<missing>");
  EXPECT_EQ(c.read("CONFIG.SYS"), "FILES=30\n");
  // This script has no UNINSTALL line, and no log is written.
  EXPECT_EQ(c.read("APP/INSTALL.LOG"), "<missing>");
  std::string screens = work.read("screens.txt");
  EXPECT_NE(screens.find("│ AUTOEXEC.BAT?   "), std::string::npos);
  EXPECT_NE(screens.find("│ CONFIG.SYS?   "), std::string::npos);
  EXPECT_NE(screens.find("Press Y for YES, N for NO."), std::string::npos);

  // Once more, saying yes: the NET section's PATH line is the one edited.
  status = install(
      "DEFAULTDIR \"C:\\APP\" NOASKDIR NOASKDRIVE\n"
      "AUTOEXEC ASK ADDPATH=\"C:\\APP\"\n",
      "y", {"--env", "CONFIG=NET"});
  EXPECT_EQ(status, 0);
  // CONFIG=NET stands for the boot menu choice, so the PATH line under the :NET label changes and
  // the one before it stays as it was.
  EXPECT_EQ(c.read("AUTOEXEC.BAT"), "PATH C:\\DOS\n:NET\nPATH C:\\APP;C:\\NET\n:END\n");
}

// A read-only CONFIG.SYS is edited as any other and the run succeeds; one
// that cannot be written (its temporary name taken by a directory) is
// reported in a box that waits for a key, and the run ends with status 1.
TEST_F(SyseditRuns, ReadOnlyAndUnwritableConfigSys) {
  const char* const script = "DEFAULTDIR \"C:\\APP\" NOASKDIR NOASKDRIVE\nCONFIG FILEMIN=30\n";
  c.write("CONFIG.SYS", "FILES=20\n");
  // Takes away every write bit, so the file is read-only for owner, group and others.
  fs::permissions(c.file("CONFIG.SYS"), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_EQ(install(script, ""), 0);
  EXPECT_EQ(c.read("CONFIG.SYS"), "FILES=30\n");
  EXPECT_EQ(c.read("CONFIG.BAK"), "FILES=20\n");

  // The backup and the old contents are reset, so the second run starts from FILES=20 again.
  fs::remove(c.file("CONFIG.BAK"));
  c.write("CONFIG.SYS", "FILES=20\n");
  // The new text goes to this temporary name first. A directory in its place makes that step fail
  // while CONFIG.SYS is still whole.
  fs::create_directory(c.file("CONFIG.$$$"));
  // Enter closes the error box.
  EXPECT_EQ(install(script, "<Enter>"), 1);
  EXPECT_EQ(c.read("CONFIG.SYS"), "FILES=20\n");
  EXPECT_NE(work.read("screens.txt").find("Cannot write file C:\\CONFIG.SYS"), std::string::npos);
}

}  // namespace
