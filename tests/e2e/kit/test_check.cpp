// instkit check on a table of scripts: each error the installer's reader
// stops at, with its line and reason, and each trap it lets through.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "install/core/keywords.h"
#include "tests/support/process.h"

namespace {

using testsupport::run;
using testsupport::TempDir;

// findings_of's lines are compared with these by position: kind and line must match exactly, while
// says may stand anywhere in the reported line. So a row lists its findings in the order check
// prints them, which need not be line order.
struct Expected {
  const char* kind;  // "error" or "warning"
  int line;          // 0: the script as a whole
  const char* says;  // part of the reason
};

// The test applies the fields in this order: script, files, pack, moves, then check with args.
// Rows are filled by position, so a row that needs a later field writes {} for the ones before it,
// and a new field belongs at the end.
struct Case {
  const char* name;
  const char* script;
  std::vector<Expected> findings;
  // Diskettes disk1, disk2, disk3 (labels DISK1...) for --disks: files by
  // path, their bytes written out or "@x:N" (N bytes), "@random:N", "@wide"
  // (a line of 80 characters after a short one).
  std::vector<std::pair<std::string, std::string>> files = {};
  // A word with a slash becomes a path inside the case's directory; the others, such as "-s" or
  // "300,100000", go to pack as they stand. A row with words here also gets the files of kMembers.
  std::vector<std::string> pack = {};                           // instkit pack's words, run in the case's directory
  // Each pair is a rename from the first path to the second. The target's directory must exist by
  // then, so a row that moves a part to disk3 also puts some file there.
  std::vector<std::pair<std::string, std::string>> moves = {};  // after packing
  std::vector<std::string> args = {};                           // more words for check
};

// Turns a table entry into file contents. An entry with none of the three known forms is itself
// the contents, so "@x:400000" gives 400,000 bytes and "a" gives one.
std::string bytes_of(const std::string& how) {
  if (how.rfind("@x:", 0) == 0) return std::string(std::stoul(how.substr(3)), 'x');
  if (how.rfind("@random:", 0) == 0) {
    std::string out;
    uint32_t v = 12345;
    for (size_t n = std::stoul(how.substr(8)); out.size() < n;) {
      // The fixed start value and the 32-bit wrap of unsigned arithmetic give the same bytes on
      // every run, so the packed size a case depends on stays the same. The top byte is taken
      // because the low bits of such a generator repeat after a short cycle.
      v = v * 1103515245u + 12345u;
      out += char(v >> 24);
    }
    return out;
  }
  if (how == "@wide") return "Read me.\r\n" + std::string(80, '-') + "\r\n";
  return how;
}

// One row to a line with no header, so row n stands on line n and the expected row number and line
// number agree.
std::string many_rows(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "FILE \"F" + std::to_string(i) + ".TXT\"\n";
  return s;
}

// The table keeps a pointer to this string's characters, so it must be defined above kCases:
// objects of one source file are initialised in the order they stand. 400 is one row more than the
// 399 the table holds.
const std::string k400Rows = many_rows(400);

// Files for a package that goes on to a second part (a 300-byte first).
const std::vector<std::pair<std::string, std::string>> kMembers = {{"m/A.TXT", "alpha\r\n"}, {"m/B.TXT", "beta\r\n"}};
// (Packing makes members this small a few bytes larger: too few to say.)
const std::vector<std::string> kTwoParts = {"-s", "300,100000", "disk1/NOTES.PAK", "m/A.TXT", "m/B.TXT"};

// The reported findings as "kind line: reason" lines.
std::vector<std::string> findings_of(const std::string& out, const std::string& script) {
  // A line such as "INSTALL.CFG:2: error: TITEL is not a keyword" comes out as "error 2: TITEL is
  // not a keyword". A finding on the whole script has no number in the output and comes out with
  // 0.
  std::vector<std::string> found;
  size_t pos = 0;
  while (pos < out.size()) {
    size_t nl = out.find('\n', pos);
    // On a last line without a newline nl is npos; the count is then huge, substr stops at the end
    // of the text, and the next line ends the loop.
    std::string line = out.substr(pos, nl - pos);
    pos = nl == std::string::npos ? out.size() : nl + 1;
    // Drops whatever does not start with the script's name and a colon, which takes out the quoted
    // script lines and the closing count. The script must therefore be spelled exactly as it was
    // given to check.
    if (line.rfind(script + ":", 0) != 0) continue;
    std::string rest = line.substr(script.size() + 1);
    int number = 0;
    if (!rest.empty() && isdigit(static_cast<unsigned char>(rest[0]))) {
      number = std::stoi(rest);
      // Cuts the number and its colon, leaving " error: ...", the same form an unnumbered finding
      // has from the start. The code below relies on that leading blank.
      rest = rest.substr(rest.find(':') + 1);
    }
    // In " error: TITEL ..." the colon is at position 6, so 5 characters from position 1 give
    // "error". The reason is copied with the blank after its colon, which is why only ":" is added
    // after the number.
    found.push_back(rest.substr(1, rest.find(':') - 1) + " " + std::to_string(number) + ":" +
                    rest.substr(rest.find(':') + 1));
  }
  return found;
}

const Case kCases[] = {
    {"clean",
     "TITLE \"Setup\"\r\nBEGINGROUP\r\n   Parts:\r\n1  [X] Program\r\nENDGROUP\r\nFILE \"A.EXE\" GROUP=1\r\n",
     {}},
    {"keywords and values",
     "TITEL \"Oops\"\nMINCPUTYPE 386\nWINDOWBACKGROUND Pink\nWINDOWBACK Blue\nOVERWRITEFILE MAYBE\nREBOOT\n"
     "COMPRESSION ZIP\nMINDISKSPACE 1M 100\nDEFAULTDIR \"C:\\X\" NOASK\nASK1 \"Name\" QUESTION=\"Who?\"\n"
     "AUTOEXEC FOO\nADDTEXT \"abc\nPOPMESSAGE x\n The text.\nENDPOP\nYESNOKEY j\n",
     {{"error", 1, "TITEL is not a keyword"},
      {"error", 2, "starts with 80"},
      {"error", 3,
       "\"Pink\" is not a colour: Black, Blue, Green, Cyan, Red, Magenta, Yellow or White, each "
       "also after Bright"},
      {"error", 4, "WINDOWBACK is not a keyword; the colour keywords are"},
      {"error", 5, "OVERWRITEFILE takes YES, NO, NEW or ASK"},
      {"error", 6, "REBOOT takes SYSTEM"},
      {"error", 7, "COMPRESSION takes PKWARE or LHA"},
      {"error", 8, "group number 0 to 99"},
      {"error", 9, "NOASKDIR, NOASKDRIVE or PROMPT="},
      {"error", 10, "then PROMPT=\"question\""},
      {"error", 11, "AUTOEXEC takes only"},
      {"error", 12, "each quoted text closed"},
      {"error", 13, "POPMESSAGE needs a number"},
      {"error", 16, "YESNOKEY takes two words"}}},
    {"FILE options",
     "BEGINGROUP\n   Parts:\n1  [X] Program\nENDGROUP\nFILE \"B.EXE\" GROUP=1,7\nFILE \"C.EXE\" FOO\n"
     "FILE \"D.EXE\" ATTRIBUTE=\"RX\"\nFILE \"E.EXE\" OVERWRITE=SOMETIMES\nFILE \"F.EXE\" GROUP=1 100\n"
     "FILE \"G.EXE\" GROUP=2\nBEGINGROUP\n   More:\n2  [ ] Extra\nENDGROUP\n",
     {{"error", 5, "group 7 is not defined above this line"},
      {"error", 6, "\"FOO\" is no FILE option"},
      {"error", 7, "letter X is none of A, H, R and S"},
      {"error", 8, "OVERWRITE= takes YES, NO, NEW or ASK"},
      {"error", 9, "group number 100 is outside 0 to 99"},
      {"error", 10, "group 2 is not defined above this line"}}},
    {"groups",
     "BEGINGROUP\n   Parts:\n1  [X] Program\n2  no box\n01 [ ] Again\nENDGROUP\nBEGINGROUP\n   Only text\nENDGROUP\n",
     {{"error", 4, "needs a check box \"[ ]\" or \"[X]\""},
      {"error", 5, "group number 1 is used twice (also on line 3)"},
      {"error", 9, "the group has text but no item line"}}},
    {"empty sections",
     "POPMESSAGE 1\n\nENDPOP\nBEGINFIRSTSCREEN\nENDFIRSTSCREEN\nTITEL \"x\"\n",
     {{"error", 3, "the pop-up message has no text"},
      {"error", 5, "the section has no text"},
      {"error", 6, "TITEL is not a keyword"}}},
    {"structure",
     "ELSE\nIF DOSVER >= 3.0\nTITLE \"x\"\nENDPOP\nBEGINLASTSCREEN\nDone.\n",
     {{"error", 1, "this ELSE has no IF before it"},
      {"error", 4, "ENDPOP closes a section that was never opened"},
      {"error", 6, "the BEGINLASTSCREEN section of line 5 has no ENDLASTSCREEN line"},
      {"error", 7, "the IF of line 2 has no ENDIF"}}},
    // The installer drops a lone ENDGROUP as an empty group.
    {"end keywords with no section open",
     "ENDGROUP\nTITLE \"x\"\nEXIT\nBEGINLASTSCREEN\nDone.\n",
     {{"error", 3, "EXIT closes a section that was never opened"},
      {"error", 5, "the BEGINLASTSCREEN section of line 4 has no ENDLASTSCREEN line"}}},
    {"a section opened again inside itself",
     "EXITMESSAGE\nEXITMESSAGE\nBye\nEXIT\n",
     {{"error", 4, "line 2 opens EXITMESSAGE again inside the section of line 1"}}},
    {"both branches of IF blocks",
     "IF ISFILE(C:\\NOWHERE.TXT)\nTITEL \"a\"\nELSE\nOVERWRITEFILE NEVER\nENDIF\n"
     "BEGINGROUP\n   Parts:\n1  [X] Program\nENDGROUP\nIF GROUP=1\nFILE \"A.EXE\" FOO\nENDIF\n",
     {{"error", 2, "TITEL is not a keyword"},
      {"error", 4, "OVERWRITEFILE takes YES, NO, NEW or ASK"},
      {"error", 11, "\"FOO\" is no FILE option"}}},
    {"traps",
     "BEGINGROUP\n Parts:\n1 [X] Program\n12 [ ] Data\nENDGROUP\nBEGINLASTSCREEN\nInstalled in $DEFAULTDIR$.\n"
     "ENDLASTSCREEN\nPOPMESSAGE 1\n Insert $ASK1$'s disk\nENDPOP\nIF DOSVER >= 3.0\nIF DOSVER >= 4.0\nENDIF\n"
     "FILE \"A.EXE\" GROUP=1\n",
     {{"warning", 2, "so this line shows as \"rts:\""},
      {"warning", 3, "so this item shows as \"X] Program\""},
      {"warning", 7, "$DEFAULTDIR$ is shown as written"},
      {"warning", 10, "$ASK1$ is shown as written"},
      {"warning", 13, "IF blocks do not nest: the IF of line 12 is still open"}}},
    {"more rows than the table holds",
     k400Rows.c_str(),
     {{"error", 400, "this is FILE or INSERTDISK row 400, and the installer's table holds 399"}}},
    {"MINDISKSPACE inherited",
     "BEGINGROUP\n   Parts:\n1  [X] Program\n2  [ ] Data\nENDGROUP\nMINDISKSPACE 1M\n",
     {{"warning", 6, "items 1, 2): with all items ticked the installer requires 3,000,000 bytes free"}}},
    {"diskette over its size",
     "FILE \"BIG.DAT\"\n",
     {{"error", 0, "take 400,384 bytes in whole clusters, and a 360k diskette holds 362,496"}},
     {{"disk1/BIG.DAT", "@x:400000"}},
     {},
     {},
     {"--size", "360k"}},
    {"root directory full",
     "FILE \"*.TXT\"\n",
     {{"error", 0,
       "112 files and directories in the root, with the volume label 113 entries; a 360k diskette's "
       "root holds 112"}},
     {},
     {},
     {},
     {"--size", "360k"}},
    {"package part on the wrong diskette",
     "FILE \"NOTES.PAK\"\nINSERTDISK \"Disk 2\" \"DISK2\"\nFILE \"X.TXT\"\nINSERTDISK \"Disk 3\" \"DISK3\"\n"
     "FILE \"NOTES.002\"\n",
     {{"error", 1,
       "NOTES.002, part 2 of NOTES.PAK, is on disk 3 (DISK3); the installer looks for it on disk 2 (DISK2)"}},
     {{"disk2/X.TXT", "x"}, {"disk3/Y.TXT", "y"}},
     kTwoParts,
     {{"disk1/NOTES.002", "disk3/NOTES.002"}}},
    {"rows a continuing package passes over",
     "FILE \"NOTES.PAK\"\nFILE \"A.TXT\"\nINSERTDISK \"Disk 2\" \"DISK2\"\nFILE \"NOTES.002\"\nFILE \"B.TXT\"\n",
     {{"error", 2, "never installed: the package NOTES.PAK of line 1 goes on to the next diskette"}},
     {{"disk1/A.TXT", "a"}, {"disk2/B.TXT", "b"}},
     kTwoParts,
     {{"disk1/NOTES.002", "disk2/NOTES.002"}}},
    {"UNINSTALL without the uninstaller",
     "UNINSTALL yes\nFILE \"A.TXT\"\n",
     {{"error", 1, "holds no UNINSTAL.EXE"}},
     {{"disk1/A.TXT", "a"}}},
    {"picture off the first diskette",
     "INTROSCREEN \"LOGO.PCX\"\nINSERTDISK \"Disk 2\" \"DISK2\"\nFILE \"A.TXT\"\n",
     {{"warning", 1, "the picture LOGO.PCX is not on"}},
     {{"disk1/X.TXT", "x"}, {"disk2/A.TXT", "a"}, {"disk2/LOGO.PCX", "p"}}},
    {"README wider than the pager",
     "SHOWREADME \"README.TXT\"\nFILE \"README.TXT\"\n",
     {{"warning", 1, "README.TXT has 1 line wider than the 74 columns the README pager shows (the first is line 2"}},
     {{"disk1/README.TXT", "@wide"}}},
    {"member that packing enlarges",
     "FILE \"R.PAK\"\n",
     {{"warning", 1, "the member R.BIN takes 2,"}},
     {{"m/R.BIN", "@random:2000"}, {"disk1/X.TXT", "x"}},
     {"disk1/R.PAK", "m/R.BIN"}},
};

// gtest builds a new fixture for each test, so each starts with a directory of its own. Tests
// write their files there and pass check full paths from dir.file.
class Check : public testing::Test {
 protected:
  TempDir dir{"check"};
  testsupport::RunResult check(std::vector<std::string> args) {
    // Tests give only what follows "instkit check"; the program and the command are put in front
    // here, so an empty list runs check with no words at all.
    args.insert(args.begin(), {INSTKIT_PATH, "check"});
    return run(args);
  }
};

// Each row is built from nothing in the directory and checked twice, plain and with --strict. The
// steps must keep their order: the moves need the parts pack wrote, and the --disks words depend
// on which directories exist at the end.
TEST_F(Check, FindsEveryErrorAndTrapOfTheTable) {
  for (const Case& c : kCases) {
    // The whole table runs in one fixture, so what the last row left must go first. A leftover
    // disk1 would bring --disks into a row that is meant to check the script alone.
    std::filesystem::remove_all(dir.path);
    std::filesystem::create_directories(dir.path);
    dir.write("INSTALL.CFG", c.script);
    for (const auto& [path, how] : c.files) dir.write(path, bytes_of(how));
    // The files of this row are made here rather than listed in the table, and they are found by
    // the row's name: if the row is renamed there is no disk1, no --disks, and the expected error
    // does not come. 112 files and the volume label make the 113 entries of the reason.
    if (std::string(c.name) == "root directory full")
      for (int i = 0; i < 112; ++i) dir.write("disk1/F" + std::to_string(i) + ".TXT", "f");
    if (!c.pack.empty()) {
      for (const auto& [path, bytes] : kMembers) dir.write(path, bytes);
      // The package is written to disk1, and a row need not have put a file there: "package part
      // on the wrong diskette" lists files on disk2 and disk3 alone.
      dir.mkdir("disk1");
      std::vector<std::string> pack = {INSTKIT_PATH, "pack"};
      for (const std::string& w : c.pack) pack.push_back(w.find('/') != std::string::npos ? dir.file(w) : w);
      // An ASSERT leaves the test at once, so a failed pack also skips the rows after this one;
      // the EXPECT lines further down let the table go on.
      ASSERT_EQ(run(pack).status, 0) << c.name;
    }
    for (const auto& [from, to] : c.moves) std::filesystem::rename(dir.file(from), dir.file(to));
    std::vector<std::string> args = c.args;
    // Rows without a disk1 check the script by itself, so missing sources are no finding there.
    // Otherwise each diskette present gets the label DISKn, the name the INSERTDISK rows of the
    // table ask for.
    if (std::filesystem::exists(dir.file("disk1"))) {
      args.push_back("--disks");
      for (int n = 1; n <= 3; ++n)
        if (std::filesystem::exists(dir.file("disk" + std::to_string(n))))
          args.push_back(dir.file("disk" + std::to_string(n)) + ",label=DISK" + std::to_string(n));
    }
    args.push_back(dir.file("INSTALL.CFG"));
    testsupport::RunResult r = check(args);
    std::vector<std::string> want;
    bool errors = false;
    // One error among the findings is enough for status 1; a row with warnings alone expects 0
    // from the plain run.
    for (const Expected& e : c.findings) errors = errors || std::string(e.kind) == "error";
    std::vector<std::string> got = findings_of(r.out, dir.file("INSTALL.CFG"));
    // Guards the loop below, which reads c.findings at the index of got, and it also catches a
    // finding the row does not list. On a mismatch the full output is shown.
    ASSERT_EQ(got.size(), c.findings.size()) << c.name << ":\n" << r.out << r.err;
    for (size_t i = 0; i < got.size(); ++i) {
      const Expected& e = c.findings[i];
      std::string head = std::string(e.kind) + " " + std::to_string(e.line) + ": ";
      EXPECT_EQ(got[i].rfind(head, 0), 0u) << c.name << ": " << got[i];
      EXPECT_NE(got[i].find(e.says), std::string::npos) << c.name << ": " << got[i];
    }
    EXPECT_EQ(r.status, errors ? 1 : 0) << c.name << ":\n" << r.out;
    // Warnings count with --strict.
    args.insert(args.begin(), "--strict");
    // With --strict a warning alone gives status 1 as well, so only the rows with no findings
    // still expect 0.
    EXPECT_EQ(check(args).status, c.findings.empty() ? 0 : 1) << c.name;
  }
}

// The line of an error is shown as written, under its reason.
TEST_F(Check, ShowsTheLineUnderItsReason) {
  dir.write("INSTALL.CFG", "REM fine\r\nTITEL \"Oops\"\r\n");
  testsupport::RunResult r = check({dir.file("INSTALL.CFG")});
  // The whole output is compared: the finding, the script's line indented by four blanks and
  // without its carriage return, and the closing count with "error" in the singular.
  EXPECT_EQ(r.out,
            dir.file("INSTALL.CFG") + ":2: error: TITEL is not a keyword\n    TITEL \"Oops\"\n1 error, 0 warnings\n");
}

// A line longer than the reader takes goes on as a line of its own, and
// the numbers are the ones the installer would give.
TEST_F(Check, ALongLineIsCutAsTheInstallerCutsIt) {
  dir.write("INSTALL.CFG", "TITLE \"" + std::string(170, 'x') + "\"\r\nTITEL \"y\"\r\n");
  std::vector<std::string> got = findings_of(check({dir.file("INSTALL.CFG")}).out, dir.file("INSTALL.CFG"));
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], "error 2: " + std::string(17, 'x') + " is not a keyword");
  EXPECT_EQ(got[1], "error 3: TITEL is not a keyword");
  EXPECT_NE(got[2].find("warning 1: longer than 159 characters: the installer reads the rest as line 2"),
            std::string::npos);
}

// The diskettes of the set: sources that are on none of them, labels no
// diskette has, and the script name the installer looks for.
TEST_F(Check, DisksLabelsAndTheScriptName) {
  dir.write("disk1/A.EXE", "a");
  dir.write("disk1/DATA/ONE.DAT", "1");
  // Lower case on purpose, here and in the label disk2 below. The script asks for B.EXE and DISK2,
  // and since neither may be reported, names and labels must match without regard to case.
  dir.write("disk2/b.exe", "b");
  const char* script =
      "FILE \"A.EXE\"\nFILE \"*.DAT\" SOURCE=\"DATA\"\nFILE \"MISSING.EXE\"\nINSERTDISK \"Disk 2\" \"DISK2\"\n"
      "FILE \"B.EXE\"\nINSERTDISK \"Disk 3\" \"DISK3\"\nFILE \"$DEFAULTDIR$\\X.TXT\"\n";
  dir.write("SETUP.CFG", script);
  testsupport::RunResult r =
      check({"--disks", dir.file("disk1") + ",label=DISK1", dir.file("disk2") + ",label=disk2", dir.file("SETUP.CFG")});
  std::vector<std::string> got = findings_of(r.out, dir.file("SETUP.CFG"));
  ASSERT_EQ(got.size(), 3u) << r.out << r.err;
  EXPECT_EQ(got[0], "warning 3: its source MISSING.EXE is on none of the diskettes given with --disks") << r.out;
  EXPECT_NE(got[1].find("warning 6: no diskette given with --disks has the label DISK3"), std::string::npos) << r.out;
  EXPECT_NE(got[2].find("warning 0: INSTALL.EXE looks for its script under the name INSTALL.CFG, not SETUP.CFG"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.status, 0);
  // With SETUP.EXE as the program the expected script name becomes SETUP.CFG, which ends that
  // warning. Without --disks nothing is said of sources or labels either, so the count is zero.
  r = check({"--program", "SETUP.EXE", dir.file("SETUP.CFG")});
  EXPECT_EQ(r.out, "0 errors, 0 warnings\n");
  // The same kind of warnings that left status 0 above give 1 under --strict.
  EXPECT_EQ(check({"--strict", "--disks", dir.file("disk1"), dir.file("SETUP.CFG")}).status, 1);
}

// An installer with a store: the script it will look for there is the one
// checked, and a script stored under another name is the trap.
TEST_F(Check, TheScriptInAnInstallersStore) {
  // store add changes the installer it is given, so the test works on a copy and leaves the built
  // program alone.
  std::filesystem::copy_file(INSTALL_PATH, dir.file("INSTALL.EXE"));
  dir.write("SETUP.CFG", "TITLE \"x\"\r\n");
  ASSERT_EQ(run({INSTKIT_PATH, "store", "add", dir.file("INSTALL.EXE"), dir.file("SETUP.CFG")}).status, 0);
  testsupport::RunResult r = check({dir.file("INSTALL.EXE")});
  // A finding on a stored script is named by the installer's path, a colon and the script's name
  // in the store. This one is about the whole script, so no line number follows.
  EXPECT_EQ(r.out, dir.file("INSTALL.EXE") +
                       ":SETUP.CFG: warning: the store holds SETUP.CFG, but INSTALL.EXE looks "
                       "for INSTALL.CFG (a script of another name is never read)\n0 errors, 1 warning\n");
  dir.write("INSTALL.CFG", "REM\r\nTITEL \"x\"\r\n");
  ASSERT_EQ(run({INSTKIT_PATH, "store", "add", dir.file("INSTALL.EXE"), dir.file("INSTALL.CFG")}).status, 0);
  r = check({dir.file("INSTALL.EXE")});
  EXPECT_EQ(r.status, 1);
  // The name handed to findings_of includes the script in the store, so only findings on
  // INSTALL.CFG are compared; one on SETUP.CFG, added before, would be passed over.
  EXPECT_EQ(findings_of(r.out, dir.file("INSTALL.EXE") + ":INSTALL.CFG"),
            std::vector<std::string>{"error 2: TITEL is not a keyword"})
      << r.out;
}

// Status 2 means the command line was wrong: no script, an unknown option, or --disks with nothing
// after it. A script that cannot be read is a proper command that failed, so it gives 1, with the
// reason on standard error.
TEST_F(Check, UsageAndUnreadableScripts) {
  EXPECT_EQ(check({}).status, 2);
  EXPECT_EQ(check({"--bogus", "x"}).status, 2);
  EXPECT_EQ(check({"--disks"}).status, 2);
  testsupport::RunResult r = check({dir.file("NONE.CFG")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot read"), std::string::npos) << r.err;
}

// Every tool and command answers --help (and -h) with its options and an
// example, on standard output and with status 0.
TEST(Help, EveryToolAndCommand) {
  const std::vector<std::vector<std::string>> asks = {
      {INSTKIT_PATH, "--help"},
      {INSTKIT_PATH, "-h"},
      {INSTKIT_PATH, "pack", "--help"},
      {INSTKIT_PATH, "list", "-h"},
      {INSTKIT_PATH, "extract", "--help"},
      {INSTKIT_PATH, "store", "add", "--help"},
      {INSTKIT_PATH, "store", "list", "-h"},
      {INSTKIT_PATH, "check", "--help"},
      {INSTKIT_PATH, "disks", "--help"},
      {DOSRUN_PATH, "--help"},
      {DOSRUN_PATH, "-h"},
  };
  for (const auto& a : asks) {
    testsupport::RunResult r = run(a);
    // Names the failing command by its first two words. Each row has at least one word after the
    // program, so a[1] exists; a[2] is read only if the row is long enough.
    std::string what = a[1] + (a.size() > 2 ? " " + a[2] : "");
    EXPECT_EQ(r.status, 0) << what;
    EXPECT_EQ(r.err, "") << what;
    // Leaves out the first letter so that both "Example" and "example" count.
    EXPECT_NE(r.out.find("xample"), std::string::npos) << what << ":\n" << r.out;
  }
  // Everything --machine takes, with each chip's name and memory sizes.
  testsupport::RunResult r = run({DOSRUN_PATH, "--list-machines"});
  EXPECT_EQ(r.status, 0);
  // The blanks inside these words matter: " 1 vesa " with its leading blank is not found in a row
  // numbered 11, and the one at the end keeps a longer chip name from matching.
  for (const char* word : {"mda cga ega vga mcga hercules", "8086 286 386 486", " 1 vesa ", "18 et4000 ", "32 realtek ",
                           "vram=KB: 256 512 1024"})
    EXPECT_NE(r.out.find(word), std::string::npos) << word << ":\n" << r.out;
  // Each of the two options is a machine setting of its own, but an et4000 chip with an EGA
  // adapter is a pair dosrun must refuse, with status 2.
  EXPECT_EQ(
      run({DOSRUN_PATH, "--machine", "svga=et4000", "--machine", "adapter=ega", "--mount", "A", "/tmp", "A:\\X.EXE"})
          .status,
      2);
}

// A run that cannot go on says why: no keyboard under dosrun, and install
// started from a Linux shell without its script.
TEST(Starts, SayWhyTheyStop) {
  TempDir d("starts");
  std::filesystem::create_directories(d.file("disk"));
  std::filesystem::copy_file(INSTALL_PATH, d.file("disk/INSTALL.EXE"));
  d.write("disk/INSTALL.CFG", "TITLE \"Test\"\r\n");
  std::filesystem::create_directories(d.file("c"));
  // No --keys is given, so the installer has nothing to read a key from. dosrun must stop with
  // status 3 and name the option that would help.
  testsupport::RunResult r =
      run({DOSRUN_PATH, "--mount", "A", d.file("disk"), "--mount", "C", d.file("c"), "A:\\INSTALL.EXE"});
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_NE(r.err.find("there is no keyboard"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--keys"), std::string::npos) << r.err;

  std::filesystem::create_directories(d.file("bare"));
  // The directory holds the program and nothing else, so there is no script beside it; the second
  // run below differs only in having one.
  std::filesystem::copy_file(INSTALL_PATH, d.file("bare/install"));
  // Points the data directory into the test's own, so the run does not depend on files in the home
  // of whoever runs the tests.
  std::string env = "XDG_DATA_HOME=" + d.file("xdg");
  // env -u takes DOSPC out of the environment in case the tests themselves were started with it
  // set; the program must see a plain Linux shell.
  r = run({"/usr/bin/env", "-u", "DOSPC", env, d.file("bare/install")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Could not find"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("runs on the emulated PC. Started without dosrun"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("dosrun --mount A DISKDIR --mount C DIR A:\\INSTALL"), std::string::npos) << r.err;
  // Beside its script it just runs (here until it wants a key).
  d.write("bare/INSTALL.CFG", "TITLE \"Test\"\r\n");
  // The status is left unchecked because the run stops where it wants a key. What counts is that
  // the advice about dosrun is gone once the script is there.
  r = run({"/usr/bin/env", "-u", "DOSPC", env, d.file("bare/install")});
  EXPECT_EQ(r.err.find("Started without dosrun"), std::string::npos) << r.err;
}

// Every example line of the reference's keywords and conditions is one the
// installer accepts (the groups they name are put in front).
TEST(Reference, ExamplesAreAccepted) {
  std::string doc = testsupport::read_file(SOURCE_DIR "/docs/script-reference.md");
  // Both headings must be found before the text between them is cut out: substr with a start of
  // npos would throw instead of giving a readable failure.
  size_t from = doc.find("## Keywords"), to = doc.find("## Variables");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  // Examples name groups 1 and 2, and a group must be defined above the line that uses it, so
  // these lines have to come first.
  std::string script = "BEGINGROUP\n   Parts:\n1  [X] A\n2  [ ] B\nENDGROUP\n";
  std::istringstream in(doc.substr(from, to - from));
  int examples = 0;
  for (std::string line; std::getline(in, line);) {
    // Four leading blanks mark an example in the reference; they are cut off below, so the script
    // gets the line as a user would type it.
    if (line.rfind("    ", 0) != 0) continue;
    line = line.substr(4);
    if (line == "IF condition" || line.rfind("...", 0) == 0) continue;  // the form, not an example
    script += line + "\n";
    ++examples;
  }
  // Without a lower bound, a change in the reference's layout could leave no examples at all, and
  // the check of the group lines alone would still pass.
  EXPECT_GT(examples, 50);
  TempDir d("examples");
  d.write("INSTALL.CFG", script);
  testsupport::RunResult r = run({INSTKIT_PATH, "check", d.file("INSTALL.CFG")});
  // All examples are checked as one script, so a section or IF opened by one example must be
  // closed by a later one, and a single bad line fails the test.
  EXPECT_EQ(r.out, "0 errors, 0 warnings\n") << script;
}

std::string upper_case(std::string s) {
  // toupper is undefined for negative values, which a plain char can hold, hence the cast to
  // unsigned char first.
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// One list of keywords, the installer's: the reference describes each of
// them in bold and no other, and instkit check takes each for a keyword.
TEST(Reference, DescribesEveryKeywordAndTheCheckerKnowsThem) {
  std::vector<std::string> installer;
  // script_keyword returns null after the last keyword, which ends the loop; no count is kept
  // here.
  for (int i = 0; const char* k = script_keyword(i); ++i) installer.push_back(upper_case(k));
  std::set<std::string> known(installer.begin(), installer.end());
  // The set drops repeated words, so it is smaller than the list as soon as one keyword is listed
  // twice, in whatever case.
  EXPECT_EQ(known.size(), installer.size()) << "a keyword is listed twice";

  std::string doc = testsupport::read_file(SOURCE_DIR "/docs/script-reference.md");
  size_t from = doc.find("## Keywords"), to = doc.find("## Variables");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  std::string section = doc.substr(from, to - from);
  std::set<std::string> described;
  // A bold word names a keyword; a bold label before a colon ("Colours:") does not.
  std::regex bold(R"(\*\*([A-Za-z][A-Za-z0-9]*)\*\*(:?))");
  for (std::sregex_iterator m(section.begin(), section.end(), bold), end; m != end; ++m) {
    std::string word = (*m)[1];
    // A colon alone does not make a label: a bold TITLE followed by a colon is still a keyword
    // because it is all capitals, while "Colours" with a colon is left out.
    bool label = (*m)[2].length() && word != upper_case(word);
    if (!label) described.insert(upper_case(word));
  }
  // Both directions are needed: this loop finds a keyword the reference forgot, the next a bold
  // word the installer does not know.
  for (const std::string& k : known) EXPECT_TRUE(described.count(k)) << k << " is not described in the reference";
  for (const std::string& k : described) EXPECT_TRUE(known.count(k)) << k << " is described but is no keyword";

  // The checker explains the lines the installer refuses: with values that
  // most keywords refuse, the reason is never that it is no keyword.
  TempDir d("keywords");
  // Each keyword is tried in a script of its own with four values: none, a quote left open, a
  // number too large for 32 bits with a word after it, and bare punctuation. Other errors, or
  // none, are fine; only the claim that the word is no keyword fails.
  for (const std::string& k : installer)
    for (const char* value : {"", " \"open", " 99999999999999 x", " =,"}) {
      d.write("INSTALL.CFG", k + value + "\r\n");
      testsupport::RunResult r = run({INSTKIT_PATH, "check", d.file("INSTALL.CFG")});
      EXPECT_EQ(r.out.find("is not a keyword"), std::string::npos) << k << value << ":\n" << r.out;
    }
}

// One list of colour words, the installer's: the reference names them in
// its order, and instkit check takes each, alone and after Bright.
TEST(Reference, NamesTheInstallersColourWords) {
  std::vector<std::string> installer;
  for (int i = 0; const char* w = colour_word(i); ++i) installer.push_back(w);
  // The count is fixed at 8 because the reason for "Pink" in the table above spells out eight
  // colours; a ninth would have to be added there as well.
  ASSERT_EQ(installer.size(), 8u);

  std::string doc = testsupport::read_file(SOURCE_DIR "/docs/script-reference.md");
  size_t from = doc.find("take a colour:"), to = doc.find("each also as", from);
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  std::string list = doc.substr(from, to - from);
  std::vector<std::string> described;
  std::regex quoted("`([A-Za-z]+)`");
  for (std::sregex_iterator m(list.begin(), list.end(), quoted), end; m != end; ++m) described.push_back((*m)[1]);
  // Compares two vectors rather than sets, so the order and a repeated word count too.
  EXPECT_EQ(described, installer);

  TempDir d("colours");
  std::string script;
  // Each word goes in twice, once alone as a background and once after Bright as a foreground, so
  // 8 words give 16 lines to check.
  for (const std::string& w : installer)
    script += "WINDOWBACKGROUND " + w + "\r\nPROMPTFOREGROUND Bright " + w + "\r\n";
  d.write("INSTALL.CFG", script);
  testsupport::RunResult r = run({INSTKIT_PATH, "check", d.file("INSTALL.CFG")});
  EXPECT_EQ(r.out.find("is not a colour"), std::string::npos) << r.out;
}

// The script reference's worked example is the demo's script, passes a
// strict check on the demo's diskettes, and its key script installs it.
TEST(Reference, WorkedExampleChecksCleanAndInstalls) {
  namespace fs = std::filesystem;
  std::string doc = testsupport::read_file(SOURCE_DIR "/docs/script-reference.md");
  // Returns the text between the first open after the marker and the next close, neither included,
  // or an empty string if the marker is missing. For the script that is the body of its cfg block.
  auto block_after = [&](const std::string& marker, const std::string& open, const std::string& close) {
    size_t at = doc.find(marker);
    if (at == std::string::npos) return std::string();
    size_t start = doc.find(open, at) + open.size();
    return doc.substr(start, doc.find(close, start) - start);
  };
  std::string script = block_after("<!-- worked example: examples/demo/disk1/INSTALL.CFG -->", "```cfg\n", "```");
  std::string demo = testsupport::read_file(SOURCE_DIR "/examples/demo/disk1/INSTALL.CFG");
  // The reference and the demo may end their lines differently, so carriage returns are taken out
  // of both before they are compared. Each search starts over and erases one, until none is left.
  for (std::string* t : {&script, &demo})
    for (size_t cr; (cr = t->find('\r')) != std::string::npos;) t->erase(cr, 1);
  ASSERT_FALSE(script.empty()) << "no worked example in the reference";
  EXPECT_EQ(script, demo) << "the reference shows another script than the demo's";

  // The demo is copied because the test adds programs, packs and moves files in it, and the
  // installer writes to the C directory; the source tree must stay as it is.
  TempDir d("reference");
  fs::copy(SOURCE_DIR "/examples/demo/disk1", d.file("disk1"), fs::copy_options::recursive);
  fs::copy(SOURCE_DIR "/examples/demo/disk2", d.file("disk2"), fs::copy_options::recursive);
  fs::copy(SOURCE_DIR "/examples/demo/c", d.file("c"), fs::copy_options::recursive);
  fs::copy_file(INSTALL_PATH, d.file("disk1/INSTALL.EXE"));
  fs::copy_file(UNINSTALL_PATH, d.file("disk1/UNINSTAL.EXE"));
  // Writes the reference's text over the demo's script, so what is checked and installed below is
  // what a reader of the reference would copy.
  d.write("disk1/INSTALL.CFG", script);
  std::vector<std::string> pack = {INSTKIT_PATH, "pack", "-s", "3000", d.file("disk1/NOTES.PAK")};
  for (const char* n : {"NOTEBK1.NOT", "NOTEBK2.NOT", "NOTEBK3.NOT"})
    pack.push_back(std::string(SOURCE_DIR "/examples/demo/package/") + n);
  ASSERT_EQ(run(pack).status, 0);
  // pack leaves both parts in disk1, but the installer looks for part 2 on the next diskette, so
  // it has to be moved before the check.
  fs::rename(d.file("disk1/NOTES.002"), d.file("disk2/NOTES.002"));

  testsupport::RunResult r = run({INSTKIT_PATH, "check", "--strict", "--disks", d.file("disk1") + ",label=DEMO1",
                                  d.file("disk2") + ",label=DEMO2", d.file("disk1/INSTALL.CFG")});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "0 errors, 0 warnings\n");

  // The key script runs from the line after the marker to the next blank line. The test for "<Swap
  // A>" then makes sure that the right block was found and that it changes diskettes.
  std::string keys = block_after("<!-- worked example: keys -->", "\n", "\n\n");
  ASSERT_NE(keys.find("<Swap A>"), std::string::npos) << keys;
  d.write("keys.txt", keys);
  // Drive A is mounted twice: the two directories are the two diskettes, and the key script's swap
  // changes from one to the other.
  r = run({DOSRUN_PATH, "--keys", d.file("keys.txt"), "--mount", "A", d.file("disk1") + ",label=DEMO1", "--mount", "A",
           d.file("disk2") + ",label=DEMO2", "--mount", "C", d.file("c"), "A:\\INSTALL.EXE"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The files are looked for on the host under what the emulated PC sees as C:\STARNOTE.
  // NOTEBK3.NOT is the last member given to pack, so it shows that the package was read to its
  // end.
  for (const char* f : {"STARNOTE.EXE", "SAMPLES/SHOP.NOT", "NOTEBK3.NOT", "DRV24PIN.PRN", "INSTALL.LOG"})
    EXPECT_TRUE(fs::exists(d.file("c/STARNOTE/") + f)) << f;
}

}  // namespace

namespace {

// instkit disks on a product that needs two 1.44 MB diskettes: it says where
// the second must begin, writes the row when asked, and its images carry
// the labels, the files with their dates and pass a strict check.
TEST(Disks, LaysOutWritesTheRowAndTheImages) {
  namespace fs = std::filesystem;
  TempDir d("disks");
  d.write("INSTALL.EXE", std::string(150000, 'i'));
  d.write("UNINSTAL.EXE", std::string(50000, 'u'));
  // f[4] is the first letter after "app/", so each file is filled with a letter of its own name.
  // Two files of 600,000 bytes fit on a 1.44 MB diskette beside the programs, a third does not.
  for (const char* f : {"app/A.EXE", "app/B.DAT", "app/C.DAT"}) d.write(f, std::string(600000, f[4]));
  // A fixed date in the past can be told from the time of the run when the image's listing is read
  // below.
  ASSERT_EQ(run({"/usr/bin/touch", "-d", "1994-05-06 07:08:10", d.file("app/A.EXE")}).status, 0);
  d.write("app/INSTALL.CFG", "UNINSTALL yes\r\nFILE \"A.EXE\"\r\nFILE \"B.DAT\"\r\nFILE \"C.DAT\"\r\n");
  std::vector<std::string> base = {INSTKIT_PATH, "disks", "-s", "1.44m", "--install", d.file("INSTALL.EXE")};
  // Puts the options of one run between the common words and the script and directory that end the
  // command. base is copied, so no run sees the options of another.
  auto disks = [&](std::vector<std::string> more) {
    std::vector<std::string> a = base;
    a.insert(a.end(), more.begin(), more.end());
    a.insert(a.end(), {d.file("app/INSTALL.CFG"), d.file("app")});
    return run(a);
  };
  // Two refusals come before the good run: here the script wants an uninstaller that was not
  // given, then one is given but the script has no row for a second diskette.
  testsupport::RunResult r = disks({});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("UNINSTALL yes, so UNINSTAL.EXE belongs on disk 1: give it with --uninstall"), std::string::npos)
      << r.err;
  r = disks({"--uninstall", d.file("UNINSTAL.EXE")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("disk 1 cannot hold line 4 (FILE \"C.DAT\")"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("an INSERTDISK row must come before line 4"), std::string::npos) << r.err;

  d.mkdir("new");
  // The new script goes to a directory of its own, so app/INSTALL.CFG stays without an INSERTDISK
  // row and can serve as input again at the end.
  r = disks({"--uninstall", d.file("UNINSTAL.EXE"), "--write-rows", d.file("new/INSTALL.CFG"), "-o", d.file("out")});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The new row stands before the file that did not fit and ends in CR LF like the lines around
  // it.
  EXPECT_EQ(
      d.read("new/INSTALL.CFG"),
      "UNINSTALL yes\r\nFILE \"A.EXE\"\r\nFILE \"B.DAT\"\r\nINSERTDISK \"disk 2\" \"DISK2\"\r\nFILE \"C.DAT\"\r\n");
  // Sizes count in clusters of 512 bytes: 150,016 + 50,176 for the programs, 2 x 600,064 for A.EXE
  // and B.DAT and 512 for the script make 1,400,832. The root entries are these five files and the
  // volume label.
  EXPECT_NE(r.out.find("disk 1  DISK1: 1,400,832 of 1,457,664 bytes, 6 of 224 root entries"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("disk 2  DISK2 from line 4: 600,064 of 1,457,664 bytes"), std::string::npos) << r.out;
  // mdir reads the image by itself, so the label, dates and names are confirmed by a program other
  // than instkit.
  testsupport::RunResult listing = run({"/usr/bin/mdir", "-i", d.file("out/disk1.img"), "::"});
  EXPECT_NE(listing.out.find("Volume in drive : is DISK1"), std::string::npos) << listing.out << listing.err;
  EXPECT_NE(listing.out.find("A        EXE    600000 1994-05-06"), std::string::npos) << listing.out;
  EXPECT_NE(listing.out.find("UNINSTAL EXE"), std::string::npos) << listing.out;
  EXPECT_NE(listing.out.find("INSTALL  CFG"), std::string::npos) << listing.out;
  // No label= is given here, unlike with directories: the labels must come from the images, or the
  // strict check would report DISK2 as missing.
  r = run({INSTKIT_PATH, "check", "--strict", "--disks", d.file("out/disk1.img"), d.file("out/disk2.img"),
           d.file("new/INSTALL.CFG")});
  EXPECT_EQ(r.out, "0 errors, 0 warnings\n") << r.err;
  // A file larger than a diskette cannot be laid out at all.
  d.write("app/C.DAT", std::string(1500000, 'c'));
  // C.DAT now has 1,500,000 bytes against the 1,457,664 of an empty diskette, so no INSERTDISK row
  // can help and --write-rows must fail too.
  r = disks({"--uninstall", d.file("UNINSTAL.EXE"), "--write-rows", d.file("new/INSTALL.CFG")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("larger than a diskette"), std::string::npos) << r.err;
}

// A package too large for what is left on disk 1 goes on to the next disks
// in parts that fill them, a row for each later part written after its
// INSERTDISK; the images check clean but for the member packing enlarges.
TEST(Disks, SplitsAPackageOverTheDisksItNeeds) {
  TempDir d("disks-package");
  d.write("INSTALL.EXE", std::string(150000, 'i'));
  // Random bytes do not shrink, so the package stays near 500,000 bytes, more than one 360k
  // diskette holds. With INSTALL.EXE that is about 650,000 of the 724,992 bytes on two, so exactly
  // one further part is expected.
  d.write("m/DATA.BIN", bytes_of("@random:500000"));
  d.write("app/A.TXT", "a");
  d.write("app/INSTALL.CFG",
          "BEGINGROUP\n   Parts:\n1  [X] Data\nENDGROUP\nFILE \"A.TXT\"\nFILE \"DATA.PAK\" GROUP=1\n");
  d.mkdir("new");
  testsupport::RunResult r = run({INSTKIT_PATH, "disks", "-s", "360k", "--install", d.file("INSTALL.EXE"), "--package",
                                  "DATA.PAK=" + d.file("m"), "--write-rows", d.file("new/INSTALL.CFG"), "-o",
                                  d.file("out"), d.file("app/INSTALL.CFG"), d.file("app")});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The row for the second part repeats GROUP=1, so both parts depend on the same choice, and the
  // new lines end in a bare newline as the input does.
  EXPECT_EQ(d.read("new/INSTALL.CFG"),
            "BEGINGROUP\n   Parts:\n1  [X] Data\nENDGROUP\nFILE \"A.TXT\"\nFILE \"DATA.PAK\" GROUP=1\n"
            "INSERTDISK \"disk 2\" \"DISK2\"\nFILE \"DATA.002\" GROUP=1\n")
      << r.out;
  EXPECT_NE(r.out.find("disk 1  DISK1: 362,496 of 362,496 bytes"), std::string::npos) << r.out;  // filled
  EXPECT_NE(r.out.find("note: DATA.PAK: the member DATA.BIN takes"), std::string::npos) << r.out;
  r = run(
      {INSTKIT_PATH, "check", "--disks", d.file("out/disk1.img"), d.file("out/disk2.img"), d.file("new/INSTALL.CFG")});
  // This check runs without --strict, because the warning about the enlarged member is expected
  // and would otherwise give status 1.
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("0 errors, 1 warning"), std::string::npos) << r.out;
}

}  // namespace
