// Expansion of the $...$ variables.
#include <gtest/gtest.h>

#include <cstring>

#include "install/base/state.h"
#include "install/base/substitute.h"
#include "tests/unit/install/base/pc_fixture.h"

namespace {

// Members are built in the order they are declared and destroyed in reverse: a must come before
// pc, whose initializer mounts a.path as drive A:, and the machine is gone before its directory
// is.
struct SubstituteTest : testing::Test {
  testpc::TempDir a;
  testpc::Pc pc{testpc::describe({{'A', a.path}})};

  // Works on a private buffer because substitute_variables rewrites its argument in place; the
  // return value is a copy taken up to the first NUL.
  std::string expand(const std::string& text) {
    char buf[PATH_SIZE];
    copy_text(buf, sizeof buf, text.c_str());
    substitute_variables(buf);
    return buf;
  }
};

TEST_F(SubstituteTest, EveryVariableTakesItsOwnField) {
  struct Row {
    const char* name;
    PathText* field;
  };
  InstallState& s = g_state;
  std::vector<Row> rows = {
      {"$SOURCEDIR$", &s.sourceDir}, {"$DEFAULTDIR$", &s.defaultDir}, {"$DIR2$", &s.dir2},
      {"$DIR3$", &s.dir3},           {"$LOCATEDIR$", &s.locateDir},   {"$ASK1$", &s.askAnswer[0]},
      {"$ASK2$", &s.askAnswer[1]},   {"$ASK3$", &s.askAnswer[2]},     {"$ASK4$", &s.askAnswer[3]},
      {"$ASK5$", &s.askAnswer[4]},   {"$SYSTEM$", &s.systemArg},      {"$SYS2$", &s.sys2Arg},
      {"$SYS3$", &s.sys3Arg},        {"$LEFT$", &s.searchLeft},       {"$RIGHT$", &s.searchRight},
      {"$SEARCH$", &s.searchText},
  };
  // All sixteen fields get different values before the first expansion, so a name tied to the
  // wrong field shows which one it read: $ASK1$ is row 5 and must give <v5>.
  for (size_t i = 0; i < rows.size(); ++i) rows[i].field->assign(("v" + std::to_string(i)).c_str());
  s.sourceDrive = "S";
  s.destDrive = "D";
  s.locateDrive = "L";
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(expand(std::string("<") + rows[i].name + ">"), "<v" + std::to_string(i) + ">") << rows[i].name;
  EXPECT_EQ(expand("<$SOURCEDRIVE$><$DEFAULTDRIVE$><$LOCATEDRIVE$>"), "<S><D><L>");
}

TEST_F(SubstituteTest, Table) {
  struct Case {
    const char* what;
    std::function<void()> setup;
    const char* text;
    const char* expect;
  };
  InstallState& s = g_state;
  // The setups run in the loop below, not while the table is built, and reach the global state
  // through s. A null expect marks the row whose result is put together in the loop.
  const std::vector<Case> cases = {
      {"no dollar signs", [] {}, "C:\\PLAIN\\FILE.EXE", "C:\\PLAIN\\FILE.EXE"},
      {"any case of the name", [&] { s.sourceDir = "A:"; }, "$sourcedir$\\SETUP.EXE", "A:\\SETUP.EXE"},
      {"case of the text kept", [&] { s.dir3 = "c:\\d3"; }, "Copy $Dir3$ Here", "Copy c:\\d3 Here"},
      {"drive letter", [&] { s.sourceDrive = "B"; }, "$SOURCEDRIVE$:\\README", "B:\\README"},
      {"not yet set is empty", [] {}, "$DEFAULTDRIVE$:\\X", ":\\X"},
      {"every occurrence", [&] { s.dir2 = "D:\\TWO"; }, "$DIR2$;$DIR2$", "D:\\TWO;D:\\TWO"},
      {"earlier name in a value stays",
       [&] {
         // $DEFAULTDIR$ has had its turn before $ASK1$ is replaced, so the name that arrives
         // inside the answer is left as text.
         s.defaultDir = "C:\\APP";
         s.askAnswer[0] = "x$DEFAULTDIR$";
       },
       "$ASK1$", "x$DEFAULTDIR$"},
      {"later name in a value expands",
       [&] {
         s.sourceDrive = "A";
         s.askAnswer[0] = "$SOURCEDRIVE$:\\";
       },
       "$ASK1$", "A:\\"},
      {"a lone dollar", [] {}, "COST $5 $", "COST $5 $"},
      {"exactly 119 characters", [&] { s.defaultDir.assign(std::string(107, 'D').c_str()); },
       "$DEFAULTDIR$123456789012", nullptr},
  };
  for (const Case& c : cases) {
    reset_install_state();
    c.setup();
    // 107 characters of directory plus the 12 after the name make the 119 that must still fit.
    std::string expect = c.expect ? c.expect : std::string(107, 'D') + "123456789012";
    EXPECT_EQ(expand(c.text), expect) << c.what;
  }
}

// Where a directory value ending in a backslash meets a name that starts
// with one, the path gets one backslash; texts keep what they hold.
TEST_F(SubstituteTest, PathsLoseADoubledBackslashAfterTheDrive) {
  // A run of backslashes shrinks to one, even a run of three, but the pair that opens a \\SERVER
  // path stays. A single trailing backslash stays too.
  const struct {
    const char* path;
    const char* expect;
  } cases[] = {
      {"C:\\APP\\\\DATA", "C:\\APP\\DATA"},
      {"C:\\APP\\\\\\DATA\\\\X.TXT", "C:\\APP\\DATA\\X.TXT"},
      {"C:\\\\", "C:\\"},
      {"C:\\APP\\", "C:\\APP\\"},
      {"C:", "C:"},
      {"SUB\\\\X.TXT", "SUB\\X.TXT"},
      {"\\\\SERVER\\\\X", "\\\\SERVER\\X"},
      {"", ""},
  };
  for (const auto& c : cases) {
    char path[PATH_SIZE];
    copy_text(path, sizeof path, c.path);
    tidy_path(path);
    EXPECT_STREQ(path, c.expect) << c.path;
  }
  // The value ends in a backslash and the text after the name starts with one, so plain
  // replacement would leave C:\DATA\\README.TXT.
  reset_install_state();
  g_state.dir2 = "C:\\DATA\\";
  char path[PATH_SIZE] = "$DIR2$\\README.TXT";
  substitute_path(path);
  EXPECT_STREQ(path, "C:\\DATA\\README.TXT");
  EXPECT_EQ(expand("path=$DIR2$"), "path=C:\\DATA\\");
}

TEST_F(SubstituteTest, TooLongEndsTheProgramWithItsMessage) {
  struct Case {
    const char* what;
    std::function<void()> setup;
    const char* text;
    const char* variable;
  };
  InstallState& s = g_state;
  // The rows fail in different ways. The first needs 110 + 16 = 126 characters. In the second,
  // each replacement adds two characters and brings the name back. In the third, x$SYSTEM$x stays
  // at ten characters however often it is replaced, so a length check alone would never end it.
  const std::vector<Case> cases = {
      {"110-character destination", [&] { s.defaultDir.assign(std::string(110, 'D').c_str()); },
       "$DEFAULTDIR$\\SUBDIR\\FILE.EXE", "$DEFAULTDIR$"},
      {"value holding its own name grows", [&] { s.askAnswer[1] = "<$ASK2$>"; }, "$ASK2$", "$ASK2$"},
      {"value equal to its own name", [&] { s.systemArg = "$system$"; }, "x$SYSTEM$x", "$SYSTEM$"},
  };
  for (const Case& c : cases) {
    reset_install_state();
    c.setup();
    // The expansion has to end the process, so run_capturing takes the exit status and the output,
    // and the result of expand is dropped.
    testpc::Ending e = testpc::run_capturing([&] { expand(c.text); });
    EXPECT_TRUE(e.ended) << c.what;
    EXPECT_EQ(e.status, 1) << c.what;
    EXPECT_EQ(e.out, std::string("\nCannot substitute ") + c.variable + " -- line too long\n") << c.what;
  }
}

}  // namespace
