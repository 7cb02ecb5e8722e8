// Whole runs of the built install through dosrun: what reaches standard
// output, the exit status, and a single-file installer built with instkit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace fs = std::filesystem;

namespace {

struct Dir : testsupport::TempDir {
  Dir() : TempDir("exits-e2e") {}
};

using Result = testsupport::RunResult;

// Runs a program with arguments, standard input empty.
Result run(const std::vector<std::string>& argv) {
  Result r = testsupport::run(argv);
  // Sanitizer builds: a report from the child fails the test even when its
  // exit status happens to be the expected one.
  if (r.err.find("Sanitizer") != std::string::npos || r.err.find("runtime error:") != std::string::npos)
    ADD_FAILURE() << argv[0] << ": " << r.err;
  return r;
}

// One installation kit: disk A holds INSTALL.EXE (the built program) and
// whatever the test puts beside it; B and C are further drives.
struct Kit : testing::Test {
  Dir a, b, c, work;
  void SetUp() override {
    fs::copy_file(INSTALL_PATH, a.file("INSTALL.EXE"));
    fs::permissions(a.file("INSTALL.EXE"), fs::perms::owner_all, fs::perm_options::add);
  }
  Result install(const std::vector<std::string>& args, const std::string& keys = "",
                 const std::vector<std::string>& options = {}) {
    work.write("keys.txt", keys);
    std::vector<std::string> argv = {DOSRUN_PATH, "--mount",
                                     "A",         a.path,
                                     "--mount",   "B",
                                     b.path,      "--mount",
                                     "C",         c.path,
                                     "--keys",    work.file("keys.txt"),
                                     "--screens", work.file("screens.txt"),
                                     "--trace",   work.file("trace.txt")};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back("A:\\INSTALL.EXE");
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv);
  }
  std::string screens() const { return work.read("screens.txt"); }
};

std::string script_error(int line, const std::string& text) {
  return "\nScript error, line " + std::to_string(line) + ":\n" + text + "\n\n";
}

TEST_F(Kit, ScriptNotFound) {
  Result r = install({});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "\nError: Could not find A:\\INSTALL.cfg file.\n");
  r = install({"\\KIT\\SETUP.CFG"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "\nError: Could not find A:\\KIT\\SETUP.CFG file.\n");
  r = install({"Q:SETUP.CFG"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "\nError: Could not find Q:SETUP.CFG file.\n");
}

// Each script ends in a line that is an error, named after the script, so
// the message tells which script was read and which IF branch was taken.
struct FormCase {
  const char* what;
  std::vector<std::string> args;
  std::vector<std::string> options;  // dosrun's
  std::string out;
};

class CommandLine : public Kit, public testing::WithParamInterface<FormCase> {};

TEST_P(CommandLine, ReadsTheScriptItNames) {
  const FormCase& k = GetParam();
  a.write("INSTALL.CFG", "REM the default\r\nWRONGDEFAULT\r\n");
  a.write("SETUP2.CFG", "IF ISFILE($SOURCEDIR$\\MARK.TXT)\r\nWRONGSETUPROOT\r\nELSE\r\nWRONGSETUPELSE\r\nENDIF\r\n");
  a.write("MARK.TXT", "x");
  a.write("KIT/SETUP.CFG", "IF ISFILE($SOURCEDIR$\\KITMARK.TXT)\r\nWRONGKITDIR\r\nENDIF\r\nWRONGKITEND\r\n");
  a.write("KIT/KITMARK.TXT", "x");
  b.write("DIR/S.CFG", "REM\r\nREM\r\nWRONGBDIR\r\n");
  a.write("OPTIONS.CFG", "IF $SYSTEM$=net\r\nWRONGNET\r\nENDIF\r\nWRONGOTHER\r\n");
  a.write("ARGS.CFG", "IF $SYS3$=z\r\nWRONGTHIRD\r\nENDIF\r\nWRONGNOTHIRD\r\n");
  a.write("NUMBER.CFG", "IF $SYSTEM$>9\r\nWRONGNUMBER\r\nELSE\r\nWRONGTEXT\r\nENDIF\r\n");
  Result r = install(k.args, "", k.options);
  EXPECT_EQ(r.status, 1) << k.what;
  EXPECT_EQ(r.out, k.out) << k.what;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, CommandLine,
    testing::Values(
        FormCase{"default", {}, {}, script_error(2, "WRONGDEFAULT")},
        FormCase{"plain name keeps the source directory", {"SETUP2.CFG"}, {}, script_error(2, "WRONGSETUPROOT")},
        FormCase{"leading backslash moves it", {"\\KIT\\SETUP.CFG"}, {}, script_error(2, "WRONGKITDIR")},
        FormCase{"drive and path", {"b:\\dir\\s.cfg"}, {}, script_error(3, "WRONGBDIR")},
        FormCase{"drive-relative", {"B:S.CFG"}, {"--cd", "B:\\DIR"}, script_error(3, "WRONGBDIR")},
        FormCase{"last path wins", {"SETUP2.CFG", "B:\\DIR\\S.CFG"}, {}, script_error(3, "WRONGBDIR")},
        FormCase{"options in order", {"-X", "-Y", "-Z", "-W", "ARGS.CFG"}, {}, script_error(2, "WRONGTHIRD")},
        FormCase{"fourth option ignored", {"-X", "-Y", "-Q", "-Z", "ARGS.CFG"}, {}, script_error(4, "WRONGNOTHIRD")},
        FormCase{"option any case", {"-NET", "OPTIONS.CFG"}, {}, script_error(2, "WRONGNET")},
        FormCase{"other option", {"-LAN", "OPTIONS.CFG"}, {}, script_error(4, "WRONGOTHER")},
        FormCase{"numeric option", {"-10", "NUMBER.CFG"}, {}, script_error(2, "WRONGNUMBER")},
        FormCase{"text option", {"-abc", "NUMBER.CFG"}, {}, script_error(2, "WRONGNUMBER")},
        FormCase{"text below a digit", {"-#", "NUMBER.CFG"}, {}, script_error(4, "WRONGTEXT")}),
    [](const testing::TestParamInfo<FormCase>& info) {
      std::string n = info.param.what;
      for (char& ch : n)
        if (!isalnum((unsigned char)ch)) ch = '_';
      return n;
    });

TEST_F(Kit, ErrorsOfBothPassesAndOfTheReplay) {
  // Second pass: a misspelled keyword on line 12.
  std::string script;
  for (int i = 1; i < 12; ++i) script += "REM line\r\n";
  script += "TITEL \"My Program\"\r\n";
  a.write("INSTALL.CFG", script);
  Result r = install({});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, script_error(12, "TITEL \"My Program\""));

  // First pass: an IF without ENDIF, reported after the last line.
  a.write("INSTALL.CFG", "REM\r\nIF $SYSTEM$=X\r\nTITLE \"t\"\r\n");
  r = install({});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "\nScript error, line 3:\n\n");

  // A deferred block runs after the script is loaded: the error is shown
  // in the error box, not printed.
  a.write("INSTALL.CFG", "REM\r\nIF $ASK1$ = \"\"\r\nBADWORD here\r\nENDIF\r\n");
  r = install({}, "<Enter>");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(screens().find("Script error, line 3:"), std::string::npos);
}

TEST_F(Kit, SubstitutionTooLong) {
  a.write("INSTALL.CFG", "ASK1 \"$SYSTEM$\\$SYSTEM$\" PROMPT=\"Where?\"\r\n");
  Result r = install({"-" + std::string(70, 'S')});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "\nCannot substitute $SYSTEM$ -- line too long\n");
}

TEST_F(Kit, SingleFileInstallerReadsItsScriptFromTheStore) {
  work.write("INSTALL.CFG", "REM from the store\r\nWRONGSTORE\r\n");
  work.write("README.TXT", "read me\r\n");
  Result k =
      run({INSTKIT_PATH, "store", "add", a.file("INSTALL.EXE"), work.file("INSTALL.CFG"), work.file("README.TXT")});
  ASSERT_EQ(k.status, 0) << k.err;
  k = run({INSTKIT_PATH, "store", "list", a.file("INSTALL.EXE")});
  EXPECT_EQ(k.status, 0);
  EXPECT_NE(k.out.find("INSTALL.CFG"), std::string::npos);
  EXPECT_NE(k.out.find("README.TXT"), std::string::npos);

  Result r = install({});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, script_error(2, "WRONGSTORE"));
  // A script of that name on the disk loses to the store.
  a.write("INSTALL.CFG", "WRONGDISK\r\n");
  r = install({});
  EXPECT_EQ(r.out, script_error(2, "WRONGSTORE"));
}

TEST_F(Kit, StoreToolReportsDamageAndUsage) {
  work.write("ONE.TXT", "1");
  ASSERT_EQ(run({INSTKIT_PATH, "store", "add", a.file("INSTALL.EXE"), work.file("ONE.TXT")}).status, 0);
  // Point the first entry past the end of the file.
  {
    std::fstream f(a.file("INSTALL.EXE"), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(-8, std::ios::end);
    const char far[4] = {char(0xF0), char(0xFF), char(0xFF), 0x0F};
    f.write(far, 4);
  }
  Result r = run({INSTKIT_PATH, "store", "list", a.file("INSTALL.EXE")});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("damaged"), std::string::npos);
  r = run({INSTKIT_PATH, "store", "add", a.file("INSTALL.EXE"), work.file("ONE.TXT")});
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(run({INSTKIT_PATH, "store"}).status, 2);
  EXPECT_EQ(run({INSTKIT_PATH, "store", "add", a.file("INSTALL.EXE")}).status, 2);
  EXPECT_EQ(run({INSTKIT_PATH, "bogus", "x"}).status, 2);
}

TEST_F(Kit, ExitMessageAndProcessorQuit) {
  a.write("INSTALL.CFG", "EXITMESSAGE\r\nThis kit is withdrawn.\r\nEXIT\r\n");
  Result r = install({}, "<Enter>");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(screens().find("This kit is withdrawn."), std::string::npos);

  a.write("INSTALL.CFG", "MINCPUTYPE 80386\r\n");
  r = install({}, "x", {"--machine", "cpu=286"});
  EXPECT_EQ(r.status, 1);
  // The message is laid out on two lines of 46 cells.
  EXPECT_NE(screens().find("80386"), std::string::npos);
}

TEST_F(Kit, CompletedRunEndsWithClsAndStatusZero) {
  a.write("INSTALL.CFG", "DEFAULTDIR C:\\APP NOASKDRIVE NOASKDIR\r\n");
  Result r = install({});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");
  std::string trace = work.read("trace.txt");
  ASSERT_GE(trace.size(), 4u);
  EXPECT_EQ(trace.substr(trace.rfind("run ")), "run cls\ncls\n");
  EXPECT_TRUE(fs::is_directory(c.file("APP")));
}

}  // namespace

namespace {

// An empty drive (a CD-ROM drive without a disc) is skipped by LOCATE and
// leaves no error behind for a later read to report; reaching the end of
// the script is no failed read either.
TEST_F(Kit, LocateSkipsAnEmptyDriveWithoutAnErrorLeftBehind) {
  c.write("GAMES/WIN.COM", "x");
  work.write("e/APPS/FOUND.TXT", "x");
  a.write("INSTALL.CFG",
          "DEFAULTDIR C:\\APP NOASKDRIVE NOASKDIR\r\n"
          "IF LOCATE (NOWHERE.EXE)\r\nDEFAULTDIR C:\\WRONG\r\nENDIF\r\n"
          "IF LOCATE (FOUND.TXT)\r\nDEFAULTDIR $LOCATEDIR$\\HERE NOASKDRIVE NOASKDIR\r\nENDIF\r\n");
  Result r = install({}, "", {"--empty", "D", "--mount", "E", work.file("e")});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(screens().find("Drive not ready"), std::string::npos) << screens();
  EXPECT_TRUE(fs::is_directory(work.file("e/APPS/HERE")));
  EXPECT_FALSE(fs::exists(c.file("WRONG")));
}

}  // namespace
