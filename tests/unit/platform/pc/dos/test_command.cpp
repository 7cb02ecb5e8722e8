// The command interpreter: built-in cls, host programs on a pseudo terminal
// whose output arrives as INT 21h writes, DOS paths in their arguments,
// keys for a child that asks, batch files, and unknown commands.
#include <signal.h>

#include <algorithm>

#include "tests/unit/platform/pc/dos/dos_fixture.h"

namespace {

using dostest::DosTest;
using dostest::read_host;
using dostest::Screen;
using dostest::write_host;

// A keyboard the test fills; taking a key from it when it is empty ends the
// program as an exhausted key script does.
struct Keys {
  static std::string& queue() {
    static std::string q;
    return q;
  }
  static size_t& taken() {
    static size_t n;
    return n;
  }
  static bool waiting() { return taken() < queue().size(); }
  static int read() {
    if (!waiting()) throw pc::ProcessExit{3};
    return static_cast<unsigned char>(queue()[taken()++]);
  }
};

// Counts the screen writes that pass INT 21h, then hands them on.
struct Int21Spy {
  static InterruptHandler& previous() {
    static InterruptHandler h;
    return h;
  }
  static int& writes() {
    static int n;
    return n;
  }
  static void handler(Regs& r) {
    if (r.ah() == 0x40 && r.bx == 1) ++writes();
    previous()(r);
  }
};

class CommandTest : public DosTest {
 protected:
  std::string a, c, trace;
  void SetUp() override {
    DosTest::SetUp();
    a = dir("a");
    c = dir("c");
    ::mkdir((c + "/BIN").c_str(), 0755);
    ::mkdir((c + "/WORK").c_str(), 0755);
    write_host(a + "/readme.txt", "hello\n");
    write_host(c + "/WORK/notes.txt", "n");
    trace = tmp + "/trace.txt";
    pc::Description d;
    d.mounts = {mount('A', a), mount('C', c)};
    d.env = {{"PATH", "A:\\;C:\\BIN"}};
    d.cd = "C:\\WORK";
    d.traceFile = trace;
    boot(d);
    Keys::queue().clear();
    Keys::taken() = 0;
    m->dos->keyWaiting = Keys::waiting;
    m->dos->readKey = Keys::read;
    Int21Spy::writes() = 0;
    Int21Spy::previous() = get_vector(0x21);
    set_vector(0x21, Int21Spy::handler);
  }

  void program(const std::string& hostPath, const std::string& body) {
    write_host(hostPath, "#!/bin/sh\n" + body);
    ::chmod(hostPath.c_str(), 0755);
  }

  std::string traced() {
    if (m->trace) std::fflush(m->trace);
    return read_host(trace);
  }
};

TEST_F(CommandTest, ClsIsBuiltInAndUnknownCommandsSaySo) {
  EXPECT_EQ(dos_run_command("cls"), 0);
  EXPECT_EQ(dos_run_command("CLS   "), 0);
  EXPECT_EQ(traced(), "run cls\ncls\nrun CLS   \ncls\n");
  EXPECT_EQ(dos_run_command("nosuch /x"), -1);
  EXPECT_EQ(Screen::text(), "Bad command or file name\r\n");
  EXPECT_GT(Int21Spy::writes(), 0);  // through the vector, where hooks sit
  Screen::text().clear();
  write_host(c + "/WORK/PLAIN.EXE", "MZ not for this host");  // not executable here
  EXPECT_EQ(dos_run_command("plain"), -1);
  EXPECT_EQ(dos_run_command("notes.txt"), -1);
  EXPECT_EQ(Screen::text(), "Bad command or file name\r\nBad command or file name\r\n");
  EXPECT_EQ(traced(), "run cls\ncls\nrun CLS   \ncls\nrun nosuch /x\nrun plain\nrun notes.txt\n");
}

TEST_F(CommandTest, HostProgramGetsHostPathsAndPrintsThroughInt21) {
  program(c + "/BIN/SHOW.COM",
          "for a in \"$@\"; do echo \"[$a]\"; done\n"
          "cat \"$1\"\npwd\nexit 7\n");
  int status = dos_run_command("show a:\\README.TXT -o notes.txt /c1 C:\\OUT\\ missing.txt");
  EXPECT_EQ(status, 7);
  std::string expected = "[" + a + "/readme.txt]\r\n[-o]\r\n[" + c + "/WORK/notes.txt]\r\n[/c1]\r\n[" + c +
                         "/OUT/]\r\n[missing.txt]\r\nhello\r\n" + c + "/WORK\r\n";
  EXPECT_EQ(Screen::text(), expected);
  // One INT 21h write per byte of output.
  EXPECT_EQ(Int21Spy::writes(), int(expected.size()));
  EXPECT_EQ(traced(), "run show a:\\README.TXT -o notes.txt /c1 C:\\OUT\\ missing.txt\n");

  // Much output right before the end: none of it is lost.
  program(c + "/BIN/MANY.COM", "i=0\nwhile [ $i -lt 3000 ]; do echo \"line $i\"; i=$((i+1)); done\n");
  Screen::text().clear();
  EXPECT_EQ(dos_run_command("many"), 0);
  const std::string& out = Screen::text();
  std::string tail = "line 2999\r\n";
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3000);
}

TEST_F(CommandTest, ProgramSearchOrder) {
  write_host(c + "/WORK/TOOL.BAT", "@echo off\r\necho bat in work\r\n");
  program(c + "/BIN/TOOL.COM", "echo com in bin\n");
  program(c + "/BIN/TOOL.EXE", "echo exe in bin\n");
  program(a + "/OTHER.EXE", "echo exe on a\n");
  program(c + "/BIN/OTHER.COM", "echo com in bin\n");
  struct Case {
    const char* command;
    const char* output;
  } cases[] = {
      {"tool", "bat in work\r\n"},  // the current directory first
      {"tool.exe", "exe in bin\r\n"},
      {"C:\\BIN\\TOOL", "com in bin\r\n"},  // .COM before .EXE
      {"other", "exe on a\r\n"},            // PATH in its order
      {"\\BIN\\TOOL.EXE", "exe in bin\r\n"},
      {"..\\BIN\\OTHER", "com in bin\r\n"},
  };
  for (const Case& k : cases) {
    Screen::text().clear();
    dos_run_command(k.command);
    EXPECT_EQ(Screen::text(), k.output) << k.command;
  }
}

TEST_F(CommandTest, ChildTakesKeysOnlyWhenItReads) {
  program(c + "/BIN/ASK.COM", "printf 'Continue? '\nread answer\necho \"got $answer\"\n");
  Keys::queue() = "yes\rLATER";
  dos_run_command("ask");
  EXPECT_NE(Screen::text().find("Continue? "), std::string::npos);
  EXPECT_NE(Screen::text().find("got yes\r\n"), std::string::npos) << Screen::text();
  EXPECT_EQ(Keys::taken(), 4u);  // the rest stay for the program after it

  program(c + "/BIN/QUIET.COM", "echo done\n");
  dos_run_command("quiet");
  EXPECT_EQ(Keys::taken(), 4u);
}

TEST_F(CommandTest, ChildWaitingWhenKeysRunOutEndsWithTheProgram) {
  std::string pidFile = c + "/PID";
  program(c + "/BIN/WAIT.COM", "echo $$ > " + pidFile + "\nread x\n");
  EXPECT_THROW(dos_run_command("wait"), pc::ProcessExit);
  pid_t pid = pid_t(std::atol(read_host(pidFile).c_str()));
  ASSERT_GT(pid, 0);
  EXPECT_NE(::kill(pid, 0), 0);  // killed and reaped
}

TEST_F(CommandTest, BatchFilesRunLineByLine) {
  program(c + "/BIN/SHOW.COM", "cat \"$1\"\n");
  write_host(c + "/SETUP.BAT",
             "@echo off\r\nrem a comment\r\n:label\r\necho Installing %1 with %PATH%\r\nshow %1\r\n"
             "echo.\r\ncls\r\nsetup2\r\n\x1a"
             "echo not run\r\n");
  write_host(c + "/BIN/SETUP2.BAT", "echo second\r\nsetup2\r\n");  // starts itself: must end
  ASSERT_EQ(dos_chdir("C:\\"), 0);
  dos_run_command("setup a:\\readme.txt");
  ASSERT_EQ(dos_chdir("C:\\WORK"), 0);
  std::string out = Screen::text();
  std::string start = "Installing a:\\readme.txt with A:\\;C:\\BIN\r\nhello\r\n\r\nsecond\r\n";
  EXPECT_EQ(out.substr(0, start.size()), start);
  EXPECT_EQ(traced(), "run setup a:\\readme.txt\ncls\n");
  EXPECT_EQ(out.find("not run"), std::string::npos);
}

}  // namespace
