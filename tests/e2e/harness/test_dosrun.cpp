// Whole runs through dosrun: key scripts, snapshots, trace, PNG pictures,
// usage errors, and the real terminal path inside tmux.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "tests/support/process.h"

// POSIX leaves this declaration to the program. It must stand outside the unnamed namespace, or it
// would name a different variable from the C library's.
extern char** environ;

namespace {

namespace fs = std::filesystem;

using testsupport::read_file;
using testsupport::write_file;

// The status stays -1 when the program could not be started, which no real exit status equals.
struct Result {
  int status = -1;
  std::string out, err;
};

// Runs a program with the given standard input; waits for it.
Result run(const std::vector<std::string>& args, const std::string& dir, const std::string& input = "") {
  // Plain files stand in for pipes, so a child that writes a lot can't block while the parent
  // waits for it. Each call overwrites the same three files, so two runs in one directory must not
  // overlap.
  std::string in = dir + "/.stdin", out = dir + "/.stdout", err = dir + "/.stderr";
  write_file(in, input);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  // The pointers lead into args, which outlives the spawn. The list must not be empty, because
  // argv[0] also names the program.
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  Result r;
  pid_t pid;
  // The p variant searches PATH, which lets the tests name bash and tmux without a directory.
  if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0) {
    int st = 0;
    waitpid(pid, &st, 0);
    // A death by signal is reported the way a shell does it: signal 9 becomes 137.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }
  posix_spawn_file_actions_destroy(&fa);
  r.out = read_file(out);
  r.err = read_file(err);
  return r;
}

// The search goes on one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// The header lines of a snapshot file.
std::vector<std::string> headers(const std::string& screens) {
  std::vector<std::string> h;
  std::stringstream s(screens);
  std::string line;
  while (std::getline(s, line))
    if (line.rfind("=== screen ", 0) == 0) h.push_back(line);
  return h;
}

// Row (1-based) of snapshot n (1-based) in a snapshot file.
std::string snapshot_row(const std::string& screens, int n, int row) {
  // Rows are counted as lines after the header, with no stop at the end of the picture. Rows 1 to
  // 25 are the text, 26 is the "--- attributes" line and 27 the first row of attributes. A
  // snapshot number beyond the last gives an empty string.
  std::stringstream s(screens);
  std::string line;
  int seen = 0;
  while (std::getline(s, line)) {
    // The && order matters: seen goes up at header lines only.
    if (line.rfind("=== screen ", 0) == 0 && ++seen == n) {
      for (int r = 0; r < row && std::getline(s, line); ++r) {
      }
      return line;
    }
  }
  return "";
}

class Dosrun : public ::testing::Test {
 protected:
  std::string dir, disk;
  // Builds a one-disk world: the echo program under a DOS name, marked executable, and DATA.TXT,
  // which exists but is no program and serves one of the usage errors.
  void SetUp() override {
    dir = testsupport::make_temp_dir("e2e-harness");
    disk = dir + "/disk";
    fs::create_directory(disk);
    fs::copy_file(KEYECHO_PATH, disk + "/KEYECHO.EXE");
    fs::permissions(disk + "/KEYECHO.EXE", fs::perms::owner_all);
    write_file(disk + "/DATA.TXT", "not a program\n");
  }
  void TearDown() override { fs::remove_all(dir); }

  // The options come by value, so the launcher's path can be put in front without touching the
  // caller's list.
  Result dosrun(std::vector<std::string> options, const std::string& input = "") {
    options.insert(options.begin(), DOSRUN_PATH);
    return run(options, dir, input);
  }
};

// The script holds four keys, a, F2, Up and q; the comment and the line ends yield none. F2 and Up
// each take two reads in the program, a 0 and then the scan code, but only one key-wait snapshot.
TEST_F(Dosrun, KeyScriptSnapshotsAndExitStatus) {
  write_file(dir + "/keys", "a <F2> # function key\n<Up>q\n");
  Result r = dosrun({"--mount", "A", disk, "--keys", dir + "/keys", "--screens", dir + "/screens", "--trace",
                     dir + "/trace", "a:\\keyecho.exe", "one", "two"});
  EXPECT_EQ(r.status, 7) << r.err;
  std::string screens = read_file(dir + "/screens");
  std::vector<std::string> h = headers(screens);
  ASSERT_EQ(h.size(), 5u) << screens;  // four keys taken, then the end
  EXPECT_EQ(h[0], "=== screen 1 key-wait cursor=3,1 shape=0607 mode=03");
  // Two lines of greeting leave the cursor on row 3, and the four echoed keys move it to row 7.
  EXPECT_EQ(h[4], "=== screen 5 exit 7 cursor=7,1 shape=0607 mode=03");
  // The program's code page 437 bytes C9 CD BB come out as UTF-8 box characters. 14 characters, 3
  // box characters and 63 spaces fill the 80 columns.
  EXPECT_EQ(snapshot_row(screens, 1, 1), "keyecho ready \xe2\x95\x94\xe2\x95\x90\xe2\x95\x97" + std::string(63, ' '));
  EXPECT_EQ(snapshot_row(screens, 1, 2).substr(0, 24), "A:\\KEYECHO.EXE one two  ");
  EXPECT_EQ(snapshot_row(screens, 5, 3).substr(0, 8), "key 97  ");
  EXPECT_EQ(snapshot_row(screens, 5, 4).substr(0, 9), "key 0 3C ");
  EXPECT_EQ(snapshot_row(screens, 5, 5).substr(0, 9), "key 0 48 ");
  EXPECT_EQ(snapshot_row(screens, 5, 6).substr(0, 8), "key 113 ");
  EXPECT_EQ(snapshot_row(screens, 5, 26), "--- attributes");
  std::string blueRow;
  // Background 1 and text colour 15 make the attribute 1F, two hex digits for each of the 80
  // cells.
  for (int i = 0; i < 80; ++i) blueRow += "1F";
  EXPECT_EQ(snapshot_row(screens, 5, 27), blueRow);
  EXPECT_EQ(read_file(dir + "/trace"), "");
}

// The program takes b, beeps and asks again with the script at its end. That gives two key-wait
// snapshots, then a last one that carries the exit status 3.
TEST_F(Dosrun, ExhaustedScriptEndsWithStatus3AfterAFinalSnapshot) {
  write_file(dir + "/keys", "b\n");
  Result r = dosrun({"--mount", "A", disk, "--keys", dir + "/keys", "--screens", dir + "/screens", "--trace",
                     dir + "/trace", "A:\\KEYECHO.EXE"});
  EXPECT_EQ(r.status, 3) << r.err;
  std::vector<std::string> h = headers(read_file(dir + "/screens"));
  ASSERT_EQ(h.size(), 3u);
  EXPECT_EQ(h[1].substr(0, 23), "=== screen 2 key-wait c");
  EXPECT_EQ(h[2].substr(0, 21), "=== screen 3 exit 3 c");
  EXPECT_EQ(read_file(dir + "/trace"), "beep\n");
}

TEST_F(Dosrun, KeysFromStandardInputAndReboot) {
  // With "-" the key script is dosrun's own standard input. Three keys give three waits, and the
  // reboot snapshot is the fourth; there is one picture for each.
  Result r = dosrun({"--mount", "A", disk, "--cd", "A:\\", "--keys", "-", "--screens", dir + "/screens", "--trace",
                     dir + "/trace", "--png", dir + "/png", "keyecho.exe"},
                    "b\no\nr\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "held output\n");  // no display: standard output at once
  std::vector<std::string> h = headers(read_file(dir + "/screens"));
  ASSERT_EQ(h.size(), 4u);
  EXPECT_EQ(h[3].substr(0, 20), "=== screen 4 reboot ");
  EXPECT_EQ(read_file(dir + "/trace"), "beep\nreboot\n");
  for (int n = 1; n <= 4; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "/%04d.png", n);
    EXPECT_TRUE(fs::is_regular_file(dir + "/png" + name)) << name;
    // A PNG file starts with the byte 89h, so the letters are at offsets 1 to 3.
    EXPECT_EQ(read_file(dir + "/png" + name).substr(1, 3), "PNG");
  }
  EXPECT_FALSE(fs::exists(dir + "/png/0005.png"));
}

TEST_F(Dosrun, KeysFromAPipeReachTheProgram) {
  // Read once only: the launcher leaves the pipe to the program.
  std::string command = std::string("'") + DOSRUN_PATH + "' --mount A '" + disk + "' --cd 'A:\\' --keys <(printf q) " +
                        "--screens '" + dir + "/screens' KEYECHO.EXE";
  // This goes through bash and not the dosrun helper, because <( ) is a bash construct that plain
  // sh may lack.
  Result r = run({"bash", "-c", command}, dir);
  EXPECT_EQ(r.status, 7) << r.err;
  EXPECT_EQ(headers(read_file(dir + "/screens")).size(), 2u);
}

TEST_F(Dosrun, UsageErrorsExitWith2AndOneLine) {
  // Three scripts that are wrong in different ways: an unknown key name on the second line, a swap
  // on drive C, and a second disk for a drive that is given only one.
  write_file(dir + "/badkeys", "ok\n<Nope>\n");
  write_file(dir + "/fixedswap", "<Swap C>\n");
  write_file(dir + "/nodisk2", "<Disk A 2>\n");
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--bogus", "1", "A:\\KEYECHO.EXE"},
      {"--machine", "cpu=186", "--mount", "A", disk, "A:\\KEYECHO.EXE"},
      {"--mount", "A", dir + "/nowhere", "A:\\KEYECHO.EXE"},
      {"--mount", "A", disk, "--keys", dir + "/badkeys", "A:\\KEYECHO.EXE"},
      {"--mount", "A", disk, "--keys", dir + "/nokeys", "A:\\KEYECHO.EXE"},
      {"--mount", "A", disk},
      {"--mount", "A", disk, "A:\\NOPE.EXE"},
      {"--mount", "A", disk, "A:\\DATA.TXT"},
      {"--mount", "A", disk, "B:\\KEYECHO.EXE"},
      {"--mount", "A", disk, "--empty", "B", "B:\\KEYECHO.EXE"},
      {"--mount", "A", disk, "--cd", "Q:\\", "A:\\KEYECHO.EXE"},
      {"--mount", "A", disk, "--keys"},
      {"--mount", "A", disk, "--cd", "A:\\NODIR", "A:\\KEYECHO.EXE"},
      {"--mount", "A", disk, "--keys", dir, "A:\\KEYECHO.EXE"},
      {"--mount", "A", disk, "--mount", "C", disk, "--keys", dir + "/fixedswap", "A:\\KEYECHO.EXE"},
      {"--mount", "A", disk, "--keys", dir + "/nodisk2", "A:\\KEYECHO.EXE"},
  };
  for (const auto& c : cases) {
    Result r = dosrun(c);
    std::string what = c.empty() ? "(none)" : c[0] + " " + (c.size() > 1 ? c[1] : "") + " ...";
    EXPECT_EQ(r.status, 2) << what;
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(r.err.rfind("dosrun: ", 0), 0u) << what << ": " << r.err;
    EXPECT_EQ(count(r.err, "\n"), 1) << what << ": " << r.err;
  }
  EXPECT_EQ(count(dosrun({"--mount", "A", disk, "--keys", dir + "/badkeys", "A:\\KEYECHO.EXE"}).err, "line 2"), 1);
  Result help = dosrun({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: dosrun [options] PROGRAM [ARGUMENT...]\n", 0), 0u);
}

// An output that cannot be written is no success: said at the end, and the
// run's status is not 0.
TEST_F(Dosrun, OutputsThatCannotBeWrittenFailTheRun) {
  // A directory with the picture's name makes creating that file fail. /dev/full, used below,
  // opens normally and fails at the write instead.
  fs::create_directories(dir + "/png/0001.png");  // in the way of the first picture
  const std::vector<std::vector<std::string>> cases = {
      {"--trace", "/dev/full"}, {"--screens", "/dev/full"}, {"--png", dir + "/png"}};
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--mount", "A", disk, "--keys", "-"};
    args.insert(args.end(), c.begin(), c.end());
    args.push_back("A:\\KEYECHO.EXE");
    // The beep gives the trace something to write, and the reboot by itself would end with status
    // 0, so the 2 comes from the failed output.
    Result r = dosrun(args, "b\nr\n");
    EXPECT_EQ(r.status, 2) << c[0] << ": " << r.err;
    EXPECT_NE(r.err.find("dosrun: "), std::string::npos) << c[0] << ": " << r.err;
    EXPECT_NE(r.err.find(c[1]), std::string::npos) << c[0] << ": " << r.err;
  }
  // The control run: the same keys with a trace file that can be written end with 0.
  Result r = dosrun({"--mount", "A", disk, "--keys", "-", "--trace", dir + "/trace", "A:\\KEYECHO.EXE"}, "b\nr\n");
  EXPECT_EQ(r.status, 0) << r.err;
}

// The terminal path: dosrun inside a detached tmux session of 80 x 25.
class Terminal : public Dosrun {
 protected:
  // Names a tmux server of this process's own, so kill-server can't reach a session the user has
  // open.
  std::string socket;
  // The base setup comes first because the configuration file goes into its directory. Turning the
  // status line off leaves all rows of the window to the pane; with it, a 25-row session would
  // show only 24.
  void SetUp() override {
    Dosrun::SetUp();
    socket = "harness-" + std::to_string(getpid());
    // The shell stays in the pane after dosrun (tmux may lose the last output
    // of a pane that dies).
    write_file(dir + "/tmux.conf", "set -g status off\n");
  }
  // The server must go before the base class removes the directory: run still writes its
  // redirection files there, and the pane's programs use the disk in it.
  void TearDown() override {
    tmux({"kill-server"});
    Dosrun::TearDown();
  }
  // Naming a configuration with -f keeps the user's own tmux settings out of the test. The file is
  // read when the server starts, at the first command.
  Result tmux(std::vector<std::string> args) {
    args.insert(args.begin(), {"tmux", "-L", socket, "-f", dir + "/tmux.conf"});
    return run(args, dir);
  }
  std::string screen() { return tmux({"capture-pane", "-p", "-t", "t"}).out; }
  // Waits (a few seconds at most) until the pane shows the text.
  bool wait_for(const std::string& text) {
    // 200 tries with 50 ms between them make about 10 seconds, plus the time the captures take.
    for (int i = 0; i < 200; ++i) {
      if (screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // The trap runs an empty command instead of ignoring the signal: a handler is reset in a child
  // process, while an ignored signal would stay ignored in dosrun. After the run the shell prints
  // the status and the icanon and echo modes on lines of their own, then end-of-run, and cat keeps
  // the pane open.
  void start_session(int width, int height) {
    // The shell outlives a Ctrl-C meant for the program.
    std::string command = std::string("trap : INT; '") + DOSRUN_PATH + "' --mount A '" + disk + "' --trace '" + dir +
                          "/trace' 'A:\\KEYECHO.EXE'; echo status=$?; stty -a | tr ' ;' '\\n\\n' | "
                          "grep -x -e icanon -e -icanon -e echo -e -echo; echo end-of-run; exec cat >/dev/null";
    Result r = tmux({"new-session", "-d", "-s", "t", "-x", std::to_string(width), "-y", std::to_string(height), "sh",
                     "-c", command});
    // A failed assertion here leaves only this helper; the calling test goes on and stops at its
    // first wait.
    ASSERT_EQ(r.status, 0) << "tmux is needed for this test: " << r.err;
  }
};

TEST_F(Terminal, ShowsTheScreenTakesKeysAndRestoresTheTerminal) {
  start_session(80, 25);
  ASSERT_TRUE(wait_for("keyecho ready")) << screen();
  std::string s = screen();
  EXPECT_EQ(s.rfind("keyecho ready \xe2\x95\x94\xe2\x95\x90\xe2\x95\x97", 0), 0u) << s;
  EXPECT_NE(s.find("A:\\KEYECHO.EXE"), std::string::npos);
  // Each key is sent only after the echo of the one before has appeared, so a failure shows which
  // key was lost.
  tmux({"send-keys", "-t", "t", "a"});
  EXPECT_TRUE(wait_for("key 97")) << screen();
  tmux({"send-keys", "-t", "t", "F2"});
  EXPECT_TRUE(wait_for("key 0 3C")) << screen();
  tmux({"send-keys", "-t", "t", "Up"});
  EXPECT_TRUE(wait_for("key 0 48")) << screen();
  tmux({"send-keys", "-t", "t", "BTab"});
  EXPECT_TRUE(wait_for("key 0 0F")) << screen();
  tmux({"send-keys", "-t", "t", "Enter"});
  EXPECT_TRUE(wait_for("key 13")) << screen();
  tmux({"send-keys", "-t", "t", "b", "o", "q"});
  // end-of-run is printed after the status and the terminal modes, so once it shows, the capture
  // below holds them all.
  ASSERT_TRUE(wait_for("end-of-run")) << screen();
  s = screen();
  EXPECT_EQ(s.find("keyecho ready"), std::string::npos) << "the program's screen stays behind: " << s;
  // Unlike the run without a display, the output of o has to wait until the program's screen is
  // gone; it then comes before the shell's status line.
  EXPECT_NE(s.find("held output\nstatus=7\n"), std::string::npos) << s;
  EXPECT_NE(s.find("\nicanon\n"), std::string::npos) << s;
  EXPECT_NE(s.find("\necho\n"), std::string::npos) << s;
  // 0 and 1 mean that the pane is off the alternate screen and the cursor is visible again.
  EXPECT_EQ(tmux({"display-message", "-p", "-t", "t", "#{alternate_on} #{cursor_flag}"}).out, "0 1\n");
  EXPECT_EQ(read_file(dir + "/trace"), "beep\n");
}

// The pane starts at 60 x 20, below the 80 x 25 needed, and must not show any of the program's
// screen until it has been enlarged.
TEST_F(Terminal, ASmallTerminalGetsAMessageUntilItGrows) {
  start_session(60, 20);
  ASSERT_TRUE(wait_for("terminal too small: need 80 x 25")) << screen();
  EXPECT_EQ(screen().find("keyecho"), std::string::npos);
  tmux({"resize-window", "-t", "t", "-x", "80", "-y", "25"});
  tmux({"send-keys", "-t", "t", "a"});  // a key makes it look again at once
  EXPECT_TRUE(wait_for("keyecho ready")) << screen();
  // x ends the program through end_process(5) rather than a return from its main function, and the
  // shell must see that same 5.
  tmux({"send-keys", "-t", "t", "x"});
  ASSERT_TRUE(wait_for("end-of-run")) << screen();
  EXPECT_NE(screen().find("status=5"), std::string::npos) << screen();
}

TEST_F(Terminal, AnInterruptRestoresTheTerminal) {
  start_session(80, 25);
  ASSERT_TRUE(wait_for("keyecho ready")) << screen();
  tmux({"send-keys", "-t", "t", "C-c"});
  ASSERT_TRUE(wait_for("end-of-run")) << screen();
  std::string s = screen();
  // 130 is 128 + 2, the shell's form of an end by SIGINT. The modes after it show that the
  // terminal was put back on this way out too.
  EXPECT_NE(s.find("status=130\nicanon\necho\n"), std::string::npos) << s;
  EXPECT_EQ(tmux({"display-message", "-p", "-t", "t", "#{alternate_on} #{cursor_flag}"}).out, "0 1\n");
}

}  // namespace
