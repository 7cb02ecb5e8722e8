// install, then uninstall, both through dosrun on one C: drive: the drive
// must come back as it was (contents, attributes and directory tree),
// apart from the .BAK files the two programs keep and what a DELETE item
// removed. Then what uninstall must leave alone, and logs it must refuse.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/zip.h"

namespace fs = std::filesystem;

namespace {

using testsupport::read_file;
using testsupport::RunResult;
using testsupport::write_file;

// Text with "\n" as CR LF.
std::string dos(const std::string& text) {
  // A lone line feed turns into a pair, so "a\nb\n" gives "a\r\nb\r\n". Text that already has CR
  // LF would end up with a second CR, so callers write bare "\n" in what they pass here.
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

std::string upper(std::string s) {
  // The cast matters where char is signed: toupper is undefined for negative values other than
  // EOF, which is what bytes above 0x7F would become.
  for (char& c : s) c = char(toupper(static_cast<unsigned char>(c)));
  return s;
}

// A DOS file's attributes as the PC keeps them: read-only in the write
// bits, the rest in user.DOSATTRIB (archive when there is none).
int dos_attributes(const std::string& path) {
  // Returns -1 when the file cannot be examined, so an unreadable entry can't be mistaken for one
  // with no attributes.
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return -1;
  unsigned char stored = 0x20;
  ssize_t n = getxattr(path.c_str(), "user.DOSATTRIB", &stored, 1);
  // The mask keeps hidden (0x02), system (0x04) and archive (0x20). A read-only bit in the stored
  // byte is dropped, because the owner's write permission alone decides it below. A writable file
  // without the extended attribute gives 0x20, the "attr 32" that expected values in later tests
  // spell out; the same file without write permission gives 0x21, or 33. A stored value longer
  // than one byte makes getxattr fail, and the default applies again.
  int bits = n == 1 ? (stored & 0x26) : 0x20;
  if (!(st.st_mode & S_IWUSR)) bits |= 0x01;
  return bits;
}

// Every entry under root: "dir" for directories, else attributes and bytes.
// .BAK files are the programs' own and are left out.
std::map<std::string, std::string> drive_state(const std::string& root) {
  // The map sorts by name, so the order in which the file system lists entries has no effect on
  // comparisons.
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    // Names are upper-cased before the suffix test and before they become keys, so case on the
    // host doesn't count: "app/a.bak" is left out just as "APP/A.BAK" is. Keys use "/" and are
    // relative to the drive's root, as in "APP/A.TXT".
    std::string name = upper(fs::relative(e.path(), root).string());
    if (e.is_directory()) {
      // Directories get an entry of their own, so an empty one left behind, or one removed by
      // mistake, shows up as a difference.
      out[name] = "dir";
    } else if (name.size() < 4 || name.substr(name.size() - 4) != ".BAK") {
      // The size test in the condition comes first because size() - 4 would wrap round for a
      // shorter name and substr would then throw.
      out[name] = "attr " + std::to_string(dos_attributes(e.path().string())) + ": " + read_file(e.path().string());
    }
  }
  return out;
}

// Renders a state for failure messages, one entry a line. Values are cut at 60 characters, and
// "attr 32: " already takes nine of them, so equal descriptions prove equal drives only when the
// values are short. Compare the maps themselves where file contents may be longer.
std::string describe(const std::map<std::string, std::string>& state) {
  std::string out;
  for (const auto& [name, value] : state) out += name + " = " + value.substr(0, 60) + "\n";
  return out;
}

// Fixture with a host directory for each of the two drives. The key script and the recorded
// screens live in a third, unmounted directory, so they never appear in drive_state of C: or among
// the files on the distribution disk.
class Uninstall : public testing::Test {
 protected:
  testsupport::TempDir a{"uninst-a"}, c{"uninst-c"}, work{"uninst-work"};

  void SetUp() override {
    for (auto [from, to] : {std::pair{INSTALL_PATH, "INSTALL.EXE"}, std::pair{UNINSTALL_PATH, "UNINSTAL.EXE"}}) {
      // Both programs are copied to A: because the tests start them from there by DOS path. The
      // next line adds the owner's permissions to whatever the copy brought along and takes none
      // away.
      fs::copy_file(from, a.file(to));
      fs::permissions(a.file(to), fs::perms::owner_all, fs::perm_options::add);
    }
  }

  // Runs one DOS program with both drives mounted. The key file is rewritten for each call, and
  // screens() reads whatever the latest run left in the recording, so look at the screens before
  // starting another run.
  RunResult dosrun(const std::string& program, const std::string& keys, std::vector<std::string> options,
                   const std::vector<std::string>& args = {}) {
    write_file(work.file("keys.txt"), keys);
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
                                     work.file("screens.txt")};
    // Order counts in this command line: options for the emulator go in front of the program's
    // name, and args for the DOS program go after it.
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(program);
    argv.insert(argv.end(), args.begin(), args.end());
    RunResult r = testsupport::run(argv);
    // Each run through this helper also checks the emulator's error output for sanitizer reports,
    // so a memory error fails the test even when the DOS program ends as expected. These are
    // EXPECTs because an ASSERT can't be used in a function that returns a value.
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("runtime error:"), std::string::npos) << r.err;
    return r;
  }
  int install(const std::string& script, const std::string& keys = "") {
    // The script is replaced on each call and converted here, so callers write it with bare "\n".
    // Only the exit status is returned; a test that wants the reason for a failure prints
    // screens().
    write_file(a.file("INSTALL.CFG"), dos(script));
    return dosrun("A:\\INSTALL.EXE", keys, {"--cd", "A:\\"}).status;
  }
  // uninstall with the log's directory current, answering yes.
  RunResult uninstall(const std::string& dir = "C:\\APP", const std::string& keys = "y <Enter>") {
    return dosrun("A:\\UNINSTAL.EXE", keys, {"--cd", dir});
  }
  // Names are relative to the root of C: and use "/". Bytes are written as given, so DOS text
  // needs its "\r\n" spelled out. Tests pass names such as "OLD/APP.CFG" on an empty drive, so
  // write_file has to create the parent directories.
  void put(const std::string& name, const std::string& bytes) { write_file(c.file(name), bytes); }
  std::string screens() { return read_file(work.file("screens.txt")); }
};

// --- the round trip ---------------------------------------------------------

struct RoundTrip {
  const char* name;
  std::map<std::string, std::string> before;  // C: before the installation
  std::map<std::string, std::string> disk;    // the distribution disk
  std::map<std::string, std::string> packed;  // members of A:\APP.PAK
  // Written with bare line feeds, since install() converts it. The contents in before, disk and
  // packed are not converted.
  std::string script;
  std::string keys;                  // answers to the installer
  // Names relative to C:, with "/", as drive_state writes them. They are erased from the expected
  // state because uninstalling cannot bring deleted files back.
  std::vector<std::string> deleted;  // what DELETE removes
  // The second run uses the same script and keys and finds the files of the first already there; a
  // single uninstall afterwards still has to restore the original drive.
  bool twice = false;                // install a second time
};

// Fixes the destination and turns off the questions about it, so a case's keys only need to answer
// what its own script asks. It is an array, so it must be wrapped in std::string before a literal
// can be added to it.
const char kHead[] = "DEFAULTDIR \"C:\\APP\" NOASKDIR NOASKDRIVE\nUNINSTALL yes\n";

// The cases are positional aggregates: name, before, disk, packed, script, keys, deleted and, if
// needed, twice. A {} marks an unused part and must stay to keep the later ones in place. Contents
// with a NUL byte need an explicit length, as in bin/tool.exe with its 5 bytes, or the string
// would end at the NUL.
std::vector<RoundTrip> round_trips() {
  return {
      {"files with overwrite rules and attributes",
       {{"APP/KEEP.TXT", "the user's own\r\n"}},
       {{"A.TXT", "a\r\n"},
        {"KEEP.TXT", "newer\r\n"},
        {"RO.DAT", "read only"},
        {"HID.DAT", "hidden"},
        {"SUB.TXT", "in a subdirectory"}},
       {},
       std::string(kHead) +
           "FILE \"A.TXT\" OVERWRITE=YES\nFILE \"KEEP.TXT\" OVERWRITE=NO\nFILE \"RO.DAT\" ATTRIBUTE=\"R\"\n"
           "FILE \"HID.DAT\" ATTRIBUTE=\"HS\"\nFILE \"DOCS\\DEEP\\SUB.TXT\"\n",
       "",
       {}},
      {"groups",
       {},
       {{"ONE.TXT", "one"}, {"TWO.TXT", "two"}},
       {},
       std::string(kHead) + "BEGINGROUP\n1 [X] One\n2 [ ] Two\nENDGROUP\nFILE \"ONE.TXT\" GROUP=1\n"
                            "FILE \"TWO.TXT\" GROUP=2\n",
       "<Enter>",
       {}},
      {"a package",
       {{"APP/OLD.TXT", "before\r\n"}},
       {},
       {{"readme.txt", "packed text\r\n"}, {"bin/tool.exe", std::string("\x01\x02\x03\0\xff", 5)}},
       std::string(kHead) + "FILE \"APP.PAK\"\n",
       "",
       {}},
      {"CONFIG.SYS edited",
       {{"CONFIG.SYS", "DEVICE=C:\\DOS\\HIMEM.SYS\r\nfiles = 10 ; comment\r\nREM end\r\n"}},
       {},
       {},
       std::string(kHead) + "CONFIG FILEMIN=30 BUFFERMIN=20 ADD=\"DEVICE=$DEFAULTDIR$\\APP.SYS\"\n",
       "",
       {}},
      {"CONFIG.SYS edited in ask mode",
       {{"CONFIG.SYS", "FILES=20\r\nBUFFERS=10\r\n"}},
       {},
       {},
       std::string(kHead) + "CONFIG ASK FILEMIN=30 BUFFERMIN=40\n",
       "y",
       {}},
      {"CONFIG.SYS made where there was none",
       {},
       {},
       {},
       std::string(kHead) + "CONFIG FILEMIN=30 ADD=\"DEVICE=C:\\APP\\APP.SYS\"\n",
       "",
       {}},
      {"AUTOEXEC.BAT edited",
       {{"AUTOEXEC.BAT", "@ECHO OFF\r\nPATH C:\\DOS;C:\\WINDOWS\r\nWIN\r\n"}},
       {},
       {},
       std::string(kHead) + "AUTOEXEC ADDPATH ADDPATH=\"C:\\TOOLS\" ADD=\"SET APP=$DEFAULTDIR$\"\n",
       "",
       {}},
      {"AUTOEXEC.BAT without a PATH line, in ask mode",
       {{"AUTOEXEC.BAT", "@ECHO OFF\r\nPROMPT $P$G\r\n"}},
       {},
       {},
       std::string(kHead) + "AUTOEXEC ASK ADDPATH ADD=\"C:\\APP\\START\"\n",
       "y",
       {}},
      {"ADDTEXT in each position form",
       {{"WIN/WIN.INI", "[windows]\r\nload=\r\n[apps]\r\nold=1\r\nlast\r\n"}, {"NUM.TXT", "one\r\ntwo\r\nthree\r\n"}},
       {{"APP.INI", "[app]\r\n"}},
       {},
       std::string(kHead) + "ADDTEXT \"first\" \"C:\\NUM.TXT\" \"1\"\n"
                            "ADDTEXT \"before last\" \"C:\\NUM.TXT\" \"-2\"\n"
                            "ADDTEXT \"at the end\" \"C:\\NUM.TXT\" \"99\"\n"
                            "ADDTEXT \"app=$DEFAULTDIR$\" \"C:\\WIN\\WIN.INI\" \"[apps]\"\n"
                            "ADDTEXT \"load=APP\" \"C:\\WIN\\WIN.INI\" \"load=*\" REPLACE\n"
                            "ADDTEXT \"; \" \"C:\\WIN\\WIN.INI\" \"old=*\" REPLACE\n"
                            "ADDTEXT \"end\" \"C:\\WIN\\WIN.INI\" \"-1\" REPLACE\n"
                            "ADDTEXT \"after apps\" \"C:\\WIN\\WIN.INI\" \"[app*\"\n"
                            "ADDTEXT \"not found\" \"C:\\WIN\\WIN.INI\" \"[none]\"\n"
                            "ADDTEXT \"new file\" \"NOTES.INI\" \"1\"\n"
                            "FILE \"APP.INI\"\nADDTEXT \"into an installed file\" \"APP.INI\" \"1\"\n",
       "",
       {}},
      {"a rename and a DELETE",
       {{"OLD/APP.CFG", "cfg\r\n"}, {"OLD/X.TMP", "tmp\r\n"}},
       {{"A.TXT", "a"}},
       {},
       std::string(kHead) + "FILE \"A.TXT\"\nRENAME \"C:\\OLD\\APP.CFG\" \"C:\\NEW\\DIR\\APP.CFG\"\n"
                            "DELETE \"C:\\OLD\\*.TMP\"\n",
       "",
       {"OLD/X.TMP"}},
      {"installing twice into one directory",
       {},
       {{"A.TXT", "a"}},
       {},
       std::string(kHead) + "FILE \"A.TXT\" OVERWRITE=YES\n",
       "",
       {},
       true},
  };
}

TEST_F(Uninstall, RoundTripLeavesTheDriveAsItWas) {
  for (const RoundTrip& t : round_trips()) {
    SCOPED_TRACE(t.name);
    // C: is emptied for each case so that nothing carries over. A: can't be treated the same way,
    // because it holds the two programs copied in SetUp; the case's own files are removed from it
    // at the end of the loop instead.
    fs::remove_all(c.path);
    fs::create_directories(c.path);
    for (const auto& [name, bytes] : t.before) put(name, bytes);
    for (const auto& [name, bytes] : t.disk) write_file(a.file(name), bytes);
    // Members are written to a directory of their own and packed from there, so A: gets only
    // APP.PAK and the installer can't find them as loose files.
    if (!t.packed.empty()) {
      testsupport::TempDir src("uninst-src");
      for (const auto& [name, bytes] : t.packed) write_file(src.file(name), bytes);
      RunResult r = testsupport::run({INSTKIT_PATH, "pack", a.file("APP.PAK"), src.path});
      ASSERT_EQ(r.status, 0) << r.err;
    }
    // The expected state has to be taken after the starting files are in place and before the
    // installer runs. For the DELETE case, OLD/X.TMP is then struck out, while OLD and OLD/APP.CFG
    // remain expected, which means the rename must be undone too.
    std::map<std::string, std::string> want = drive_state(c.path);
    for (const std::string& gone : t.deleted) want.erase(upper(gone));

    ASSERT_EQ(install(t.script, t.keys), 0) << screens();
    if (t.twice) {
      ASSERT_EQ(install(t.script, t.keys), 0);
    }
    // Without this, an installer that did nothing would pass: the drive would match the expected
    // state with nothing for uninstall to undo.
    ASSERT_NE(drive_state(c.path), want) << "the installation changed nothing";
    RunResult r = uninstall();
    EXPECT_EQ(r.status, 0) << r.out << screens();
    // The short form comes first for a readable message; the full maps are compared next, because
    // a difference beyond the first 60 characters of a value shows only there.
    EXPECT_EQ(describe(drive_state(c.path)), describe(want)) << r.out;
    EXPECT_EQ(drive_state(c.path), want);
    for (const auto& [name, bytes] : t.disk) fs::remove(a.file(name));
    // A case without a package has no such file; fs::remove then returns false and reports no
    // error.
    fs::remove(a.file("APP.PAK"));
  }
}

// What the log cannot describe today: the files an archiver unpacked have
// no FILE line, so they and their directory stay, and are named.
TEST_F(Uninstall, ArchiverOutputIsNotInTheLog) {
  write_file(a.file("DATA.ZIP"), testsupport::zip_of("notes.txt", "from the zip\r\n"));
  write_file(a.file("A.TXT"), "a");
  ASSERT_EQ(install(std::string(kHead) + "FILE \"A.TXT\"\nFILE \"DATA.ZIP\" COMPRESSED OVERWRITE=YES\n"), 0);
  // Makes sure the archive really was unpacked, so that finding the file after uninstall means it
  // was spared. The member is called notes.txt in the archive and arrives in upper case.
  ASSERT_TRUE(fs::exists(c.file("APP/NOTES.TXT")));
  RunResult r = uninstall();
  EXPECT_EQ(r.status, 1);
  // The whole output is compared: A.TXT, which has a log line, goes without a word, and only the
  // directory that could not be emptied is reported. Anything left in place makes the exit status
  // 1.
  EXPECT_EQ(r.out, "left in place: C:\\APP (holds files that were not installed)\n");
  EXPECT_FALSE(fs::exists(c.file("APP/A.TXT")));
  EXPECT_EQ(read_file(c.file("APP/NOTES.TXT")), "from the zip\r\n");
}

// A rename by pattern and an added SHARE command are logged in full, so
// both come back.
TEST_F(Uninstall, PatternRenameAndShareComeBack) {
  put("X/FOO.OLD", "foo");
  put("AUTOEXEC.BAT", "@ECHO OFF\r\n");
  std::map<std::string, std::string> before = drive_state(c.path);
  ASSERT_EQ(install(std::string(kHead) + "RENAME \"C:\\X\\*.OLD\" \"C:\\X\\*.NEW\"\nAUTOEXEC SHARE=\"/F:2048\"\n"), 0);
  std::string log = read_file(c.file("APP/INSTALL.LOG"));
  // The log puts the new name first and the old one second, both with their full paths. That is
  // what lets uninstall move FOO.NEW back without knowing the pattern.
  EXPECT_NE(log.find("RENAME: C:\\X\\FOO.NEW, C:\\X\\FOO.OLD\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("SHARE"), std::string::npos) << log;
  RunResult r = uninstall();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(describe(drive_state(c.path)), describe(before));
}

// A log from before renames by pattern were logged in full names only the
// bare old name: that file cannot be put back, so it stays and is named.
TEST_F(Uninstall, BareOldNameOfAnOlderLogIsLeftInPlace) {
  put("X/FOO.OLD", "foo");
  ASSERT_EQ(install(std::string(kHead) + "RENAME \"C:\\X\\*.OLD\" \"C:\\X\\*.NEW\"\n"), 0);
  std::string log = read_file(c.file("APP/INSTALL.LOG"));
  const std::string full = "RENAME: C:\\X\\FOO.NEW, C:\\X\\FOO.OLD\r\n";
  size_t at = log.find(full);
  ASSERT_NE(at, std::string::npos) << log;
  // A real log is altered in just this one entry, with its CR LF kept, so any difference in the
  // result comes from the missing path of the old name.
  write_file(c.file("APP/INSTALL.LOG"), log.replace(at, full.size(), "RENAME: C:\\X\\FOO.NEW, FOO.OLD\r\n"));
  RunResult r = uninstall();
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(r.out, "left in place: C:\\X\\FOO.NEW (the log does not say where FOO.OLD was)\n");
  // If the file were gone, operator[] would give an empty string and the comparison would fail, so
  // this checks presence, attributes and contents together.
  EXPECT_EQ(drive_state(c.path)["X/FOO.NEW"], "attr 32: foo");
}

// The screens: the log's title, its question with the yes/no hint, and
// its closing message.
TEST_F(Uninstall, ShowsTheLogsTextsInTheInstallersLook) {
  write_file(a.file("A.TXT"), "a");
  ASSERT_EQ(
      install(std::string(kHead) + "UNINSTALLTITLEPROMPT \"Remove Demo\"\nUNINSTALLBEGINPROMPT \"Take Demo away?\"\n"
                                   "UNINSTALLENDPROMPT \"Demo is gone.\"\nFILE \"A.TXT\"\n"),
      0);
  // A wrong key first: the hint blinks and the question stays.
  RunResult r = dosrun("A:\\UNINSTAL.EXE", "x y <Enter>", {"--cd", "C:\\"}, {"C:\\APP"});
  EXPECT_EQ(r.status, 0) << r.out;
  std::string s = screens();
  // The blanks are part of the check: the title has to stand at least that far into its row. The
  // strings below include the window's frame character, so a text printed outside a window would
  // not match.
  EXPECT_NE(s.find("                                  Remove Demo"), std::string::npos) << s;
  EXPECT_NE(s.find("│ Take Demo away?"), std::string::npos) << s;
  EXPECT_NE(s.find("│        Press Y for YES, N for NO.        │"), std::string::npos) << s;
  EXPECT_NE(s.find("│ Demo is gone."), std::string::npos) << s;
  EXPECT_FALSE(fs::exists(c.file("APP")));
}

// --- what is left alone -----------------------------------------------------

TEST_F(Uninstall, NoAndQuitChangeNothing) {
  write_file(a.file("A.TXT"), "a");
  ASSERT_EQ(install(std::string(kHead) + "FILE \"A.TXT\"\n"), 0);
  std::map<std::string, std::string> installed = drive_state(c.path);
  // Two ways to decline: answering no, or pressing Esc and confirming that one wants to quit. One
  // installation serves both, since neither run may change the drive.
  for (const char* keys : {"n", "<Esc> y"}) {
    SCOPED_TRACE(keys);
    RunResult r = uninstall("C:\\APP", keys);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(drive_state(c.path), installed);
  }
  // This reads the recording as the last run left it, so the Esc entry belongs at the end of the
  // list.
  EXPECT_NE(screens().find("Do you wish to quit (y/n)?"), std::string::npos);
}

TEST_F(Uninstall, WhatTheUserMadeOrChangedStaysAndIsNamed) {
  put("CONFIG.SYS", "FILES=20\r\n");
  put("AUTOEXEC.BAT", "PATH C:\\DOS\r\n");
  put("OLD/APP.CFG", "cfg\r\n");
  // Each file's content is its own name, which is enough to tell them apart.
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) write_file(a.file(name), name);
  ASSERT_EQ(install(std::string(kHead) + "FILE \"A.TXT\"\nFILE \"B.TXT\"\nFILE \"SUB\\C.TXT\"\n"
                                         "CONFIG FILEMIN=30 ADD=\"DEVICE=C:\\APP\\APP.SYS\"\nAUTOEXEC ADDPATH\n"
                                         "RENAME \"C:\\OLD\\APP.CFG\" \"C:\\APP\\APP.CFG\"\n"
                                         "ADDTEXT \"app=1\" \"C:\\APP\\APP.INI\" \"1\"\n"),
            0);
  // The user's changes since: a file gone, a line edited, a file of their
  // own in a directory the installer made, the old name of a renamed file
  // taken again, and a line of their own in a file the installer made.
  fs::remove(c.file("APP/B.TXT"));
  // FILES=30 is still what the installer wrote, so it can go back to 20. The DEVICE line has
  // gained " /V" and no longer equals the logged text, so it has to stay.
  put("CONFIG.SYS", "FILES=30\r\nDEVICE=C:\\APP\\APP.SYS /V\r\n");
  put("APP/SUB/MINE.TXT", "mine");
  put("OLD/APP.CFG", "a new one\r\n");
  // The file exists only because ADDTEXT made it. Its own line, app=1, is taken out, but mine=1
  // keeps the file from being deleted.
  put("APP/APP.INI", "app=1\r\nmine=1\r\n");
  RunResult r = uninstall();
  EXPECT_EQ(r.status, 1);
  // The exact comparison also fixes the order: edits and renames, then files, then directories
  // with the inner one before the outer. SUB stays because of MINE.TXT, and APP stays because of
  // SUB and the files beside it. A.TXT, SUB\C.TXT and the PATH change are undone without a
  // message.
  EXPECT_EQ(r.out,
            "left in place: the line \"DEVICE=C:\\APP\\APP.SYS\" in C:\\CONFIG.SYS (changed since)\n"
            "left in place: C:\\APP\\APP.CFG (C:\\OLD\\APP.CFG is in use)\n"
            "left in place: C:\\APP\\B.TXT (not found)\n"
            "left in place: C:\\APP\\APP.INI (holds lines added since)\n"
            "left in place: C:\\APP\\SUB (holds files that were not installed)\n"
            "left in place: C:\\APP (holds files that were not installed)\n");
  std::map<std::string, std::string> left = drive_state(c.path);
  std::map<std::string, std::string> want = {
      {"APP", "dir"},
      {"APP/APP.CFG", "attr 32: cfg\r\n"},
      {"APP/APP.INI", "attr 32: mine=1\r\n"},
      {"APP/SUB", "dir"},
      {"APP/SUB/MINE.TXT", "attr 32: mine"},
      {"AUTOEXEC.BAT", "attr 32: PATH C:\\DOS\r\n"},
      {"CONFIG.SYS", "attr 32: FILES=20\r\nDEVICE=C:\\APP\\APP.SYS /V\r\n"},
      {"OLD", "dir"},
      {"OLD/APP.CFG", "attr 32: a new one\r\n"},
  };
  // Every expected value is shorter than the 60 characters describe keeps, so here the short form
  // loses nothing.
  EXPECT_EQ(describe(left), describe(want));
  // The list is on the screen too, under the same words.
  EXPECT_NE(screens().find("│ left in place: C:\\APP\\B.TXT (not found)"), std::string::npos) << screens();
}

// The installer cuts a log entry at 511 characters: such a change cannot
// be read back for sure, so it is named and the rest is undone.
TEST_F(Uninstall, AChangeCutShortInTheLog) {
  // The lengths are chosen to overflow one log entry. Twelve directories of 9 characters make a
  // DOS path of 116 with "C:" and "/W.INI"; the old line has 185 characters and the new one 197.
  // That is 498 before the keyword, quotes and separators, which take it past 511.
  std::string dir, line = "load=" + std::string(180, 'x');
  for (int i = 0; i < 12; ++i) dir += "/ABCDEFGH";
  // substr(1) drops the leading slash, because put() wants a name relative to the drive's root.
  // The script needs the same path with a drive letter and backslashes, which is what dosPath is
  // for.
  put(dir.substr(1) + "/W.INI", "[windows]\r\n" + line + "\r\n");
  std::string dosPath = "C:" + dir + "/W.INI";
  for (char& ch : dosPath) ch = ch == '/' ? '\\' : ch;
  write_file(a.file("A.TXT"), "a");
  ASSERT_EQ(install(std::string(kHead) + "FILE \"A.TXT\"\nADDTEXT \"APPLICATION *\" \"" + dosPath +
                    "\" \"load=*\" REPLACE\n"),
            0);
  // The "*" in the replacement text stands for the line being replaced, so "APPLICATION *" puts a
  // word in front of the old line.
  std::string edited = "[windows]\r\nAPPLICATION " + line + "\r\n";
  ASSERT_EQ(read_file(c.file(dir.substr(1) + "/W.INI")), edited);
  // Proves that the case is really met: the run of x's stops at the line's end, with no closing
  // quote after it. If log entries became shorter or the limit larger, this would fail first and
  // show that the test no longer covers a cut.
  ASSERT_NE(read_file(c.file("APP/INSTALL.LOG")).find(std::string(170, 'x') + "\r\n"), std::string::npos) << "not cut";
  RunResult r = uninstall();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "left in place: the change of install.log line 8 (cut short in the log)\n");
  EXPECT_EQ(read_file(c.file(dir.substr(1) + "/W.INI")), edited);
  // One change that can't be undone doesn't stop the others: A.TXT, the log and the directory
  // itself are gone, though the status is 1.
  EXPECT_FALSE(fs::exists(c.file("APP")));
}

// A text copied into the log may itself hold the quote, comma, blank,
// quote that separates old from new: the reading whose new line the file
// holds is the one undone.
TEST_F(Uninstall, QuotesInsideCopiedLines) {
  // The log is written by hand. Its entry gives the old line, then the new one, and can be split
  // in two places. After the a, the new line would be b"", "ECHO "c", which isn't in the file.
  // After the b, old is ECHO "a", "b" and new is ECHO "c", which is the file's first line, so that
  // reading is undone.
  put("AUTOEXEC.BAT", "ECHO \"c\"\r\nREM x\r\n");
  put("APP/INSTALL.LOG", dos("DEFAULTDIR: C:\\APP\n"
                             "AUTOEXEC: \"ECHO \"a\", \"b\"\", \"ECHO \"c\"\"\n"));
  RunResult r = uninstall();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(read_file(c.file("AUTOEXEC.BAT")), "ECHO \"a\", \"b\"\r\nREM x\r\n");
  // The .BAK file holds the text as it was just before uninstall edited it, not as it was before
  // the installation.
  EXPECT_EQ(read_file(c.file("AUTOEXEC.BAK")), "ECHO \"c\"\r\nREM x\r\n");
  EXPECT_FALSE(fs::exists(c.file("APP/INSTALL.LOG")));
}

// --- logs that are refused ---------------------------------------------------

TEST_F(Uninstall, ABadLogChangesNothing) {
  struct Case {
    const char* name;
    std::string log;
    const char* message;
  };
  const std::string head = dos("DEFAULTDIR: C:\\APP\nFILE: C:\\APP\\A.TXT\n");
  // Only some logs go through dos(). The cut-short one must end without a line end, and the binary
  // one has an explicit length so that the NUL inside it doesn't end the string. The last case has
  // no line number in its message because the fault lies in what the whole log lacks.
  const std::vector<Case> cases = {
      {"cut short", head + "FILE: C:\\APP\\B.T", "install.log, line 3: the line is cut short; the log is incomplete."},
      {"binary", head + std::string("FILE: C:\\APP\\\0B.TXT\r\n", 22),
       "install.log, line 3: the line holds binary data; this is not an install log."},
      {"over-long", head + dos("FILE: C:\\APP\\" + std::string(600, 'X') + "\n"),
       "install.log, line 3: the line is longer than any the installer writes."},
      {"climbs out", head + dos("FILE: C:\\APP\\..\\COMMAND.COM\n"),
       "install.log, line 3: the path is not a full DOS path on the destination drive."},
      {"another drive", head + dos("DIRECTORY: D:\\APP\n"),
       "install.log, line 3: the path is not a full DOS path on the destination drive."},
      {"relative", head + dos("FILE: A.TXT\n"),
       "install.log, line 3: the path is not a full DOS path on the destination drive."},
      {"unknown line", head + dos("ERASE: C:\\*.*\n"), "install.log, line 3: this is not a line of an install log."},
      {"no destination", dos("FILE: C:\\APP\\A.TXT\n"), "install.log: the log names no destination directory."},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    fs::remove_all(c.path);
    put("APP/A.TXT", "a");
    // Written as it stands, since the cases have already been given the line ends they need.
    put("APP/INSTALL.LOG", t.log);
    std::map<std::string, std::string> before = drive_state(c.path);
    RunResult r = uninstall();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, std::string(t.message) + "\nNothing was changed.\n");
    EXPECT_EQ(drive_state(c.path), before);
  }
  // Started where no log is, it names the directory that holds one.
  RunResult r = uninstall("C:\\");
  // The drive is still that of the last case, so C:\APP holds a log even though it was refused
  // there. The hint therefore depends on the log's presence and not on its being usable.
  EXPECT_EQ(r.out,
            "Could not open C:\\INSTALL.LOG.\nNothing was changed.\nC:\\APP holds an install.log: UNINSTAL C:\\APP\n");
  // With that log gone there is no directory to suggest, and the general advice has to appear
  // instead.
  fs::remove(c.file("APP/INSTALL.LOG"));
  r = uninstall("C:\\");
  EXPECT_NE(r.out.find("Give UNINSTAL the directory the product was installed to"), std::string::npos) << r.out;
}

}  // namespace
