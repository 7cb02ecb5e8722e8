// The demo installer in a real 80 x 25 terminal: what a person sees, the keys
// a person presses, and the terminal left as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;

std::string shell_output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

class DemoTerminal : public ::testing::Test {
 protected:
  std::string dir, socket;

  void SetUp() override {
    dir = testsupport::make_temp_dir("demo-tmux");
    ASSERT_FALSE(dir.empty());
    socket = "demo-" + std::to_string(getpid());
    std::ofstream(dir + "/tmux.conf") << "set -g status off\n";
  }
  void TearDown() override {
    tmux("kill-server");
    fs::remove_all(dir);
  }
  std::string tmux(const std::string& args) {
    return shell_output("tmux -L " + socket + " -f " + dir + "/tmux.conf " + args + " 2>&1");
  }
  std::string screen() { return tmux("capture-pane -p -t t"); }
  bool wait_for(const std::string& text) {
    for (int i = 0; i < 300; ++i) {
      if (screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  void keys(const std::string& k) {
    tmux("send-keys -t t " + k);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  void start(int width = 80, int height = 25, const std::string& options = "") {
    // The shell stays in the pane after the run, so its last output is kept.
    std::ofstream(dir + "/run.sh") << "DEMO_DIR='" << dir << "/drives' bash '" DEMO_SCRIPT "' '" BUILD_DIR "' "
                                   << options << "\necho status=$?\necho end-of-run\nexec cat >/dev/null\n";
    std::string r = tmux("new-session -d -s t -x " + std::to_string(width) + " -y " + std::to_string(height) + " sh " +
                         dir + "/run.sh");
    ASSERT_EQ(r, "") << "tmux is needed for this test";
  }
  // What the pane shows right of column 80 on the rows of the DOS screen.
  std::string outside_dos_screen() {
    std::string s = screen(), out;
    size_t start = 0;
    for (int row = 0; start < s.size(); ++row) {
      size_t end = s.find('\n', start);
      if (end == std::string::npos) end = s.size();
      std::string line = s.substr(start, end - start);
      // Past 80 glyphs (UTF-8: count the bytes that start a character).
      size_t at = 0;
      for (int glyphs = 0; at < line.size(); ++at)
        if ((line[at] & 0xC0) != 0x80 && glyphs++ == 80) break;
      if (row < 25 && at < line.size()) out += line.substr(at) + "|";
      start = end + 1;
    }
    return out;
  }
};

TEST_F(DemoTerminal, FirstScreenThenQuitWithTheYesKey) {
  start();
  ASSERT_TRUE(wait_for("Welcome to Starfield Notes 2.1.")) << screen();
  std::string s = screen();
  EXPECT_NE(s.find("Starfield Notes 2.1 Setup"), std::string::npos) << s;
  EXPECT_NE(s.find("[Enter] to continue.  [Esc] to quit."), std::string::npos) << s;
  EXPECT_NE(s.find("\xe2\x94\x8c\xe2\x94\x80"), std::string::npos) << "a framed window: " << s;

  keys("Enter");
  ASSERT_TRUE(wait_for("Who is this copy registered to?")) << screen();
  keys("Escape");
  ASSERT_TRUE(wait_for("Do you wish to quit (y/n)?")) << screen();
  keys("n");  // declined: back at the question, where Esc first only re-arms it
  ASSERT_TRUE(wait_for("Who is this copy registered to?")) << screen();
  keys("Escape");
  keys("Escape");
  ASSERT_TRUE(wait_for("Do you wish to quit (y/n)?")) << screen();
  keys("y");
  ASSERT_TRUE(wait_for("end-of-run")) << screen();
  s = screen();
  EXPECT_NE(s.find("status=1"), std::string::npos) << s;
  EXPECT_EQ(s.find("Starfield Notes 2.1 Setup"), std::string::npos) << "the installer's screen stays behind: " << s;
  EXPECT_EQ(tmux("display-message -p -t t '#{alternate_on} #{cursor_flag}'"), "0 1\n");
}

// A whole installation by a person at a terminal with room to spare: every
// group ticked, the second diskette put in with the host keys (the machine
// menu shows the set first), and nothing of the picture left beside the
// DOS screen.
TEST_F(DemoTerminal, FullInstallChangingDisksWithTheHostKeys) {
  start(100, 30, "--trace '" + dir + "/trace'");
  ASSERT_TRUE(wait_for("Welcome to Starfield Notes 2.1.")) << screen();
  EXPECT_NE(screen().find("Ctrl-F4: next disk in A:  Ctrl-]: menu"), std::string::npos) << screen();
  EXPECT_EQ(outside_dos_screen(), "") << "left over from the picture:\n" << screen();
  keys("Enter");
  ASSERT_TRUE(wait_for("Who is this copy registered to?")) << screen();
  keys("Enter");
  ASSERT_TRUE(wait_for("Choose the parts to install:")) << screen();
  keys("Down");
  keys("Space");
  keys("Down");
  keys("Space");
  ASSERT_TRUE(wait_for("[X] Printer drivers")) << screen();
  EXPECT_NE(screen().find("[X] Sample notebooks"), std::string::npos) << screen();
  keys("Enter");
  ASSERT_TRUE(wait_for("Choose your printer:")) << screen();
  keys("Enter");
  ASSERT_TRUE(wait_for("Install Starfield Notes to:")) << screen();
  keys("Enter");
  ASSERT_TRUE(wait_for("Please insert Starfield Notes disk 2")) << screen();

  keys("C-]");
  ASSERT_TRUE(wait_for("Drives of the emulated PC")) << screen();
  std::string s = screen();
  EXPECT_NE(s.find("A: disk 1 of 2 (DEMO1)"), std::string::npos) << s;
  EXPECT_NE(s.find("* 1  DEMO1"), std::string::npos) << s;
  EXPECT_NE(s.find("  2  DEMO2"), std::string::npos) << s;
  EXPECT_NE(s.find("C: " + dir + "/drives/c"), std::string::npos) << s;
  // The menu's own keys: eject, then disk 1 again, on the drive chosen.
  keys("e");
  ASSERT_TRUE(wait_for("A: now holds no disk")) << screen();
  keys("1");
  ASSERT_TRUE(wait_for("A: now holds disk 1 of 2 (DEMO1)")) << screen();
  keys("Escape");
  ASSERT_TRUE(wait_for("Please insert Starfield Notes disk 2")) << screen();
  EXPECT_EQ(screen().find("Drives of the emulated PC"), std::string::npos) << screen();
  // One press puts disk 2 in and answers the prompt; the status line
  // keeps to the DOS screen's 80 columns.
  keys("C-F4");
  ASSERT_TRUE(wait_for("AUTOEXEC.BAT?")) << screen();
  s = screen();
  size_t status = s.find("A: now holds disk 2 of 2 (DEMO2) | Ctrl-F4");
  ASSERT_NE(status, std::string::npos) << s;
  std::string row = s.substr(status, s.find('\n', status) - status);
  while (!row.empty() && row.back() == ' ') row.pop_back();
  EXPECT_LE(row.size(), 80u) << row;
  keys("y");
  ASSERT_TRUE(wait_for("Starfield Notes is installed.")) << screen();
  keys("Enter");
  ASSERT_TRUE(wait_for("STARFIELD NOTES 2.1 - README")) << screen();
  keys("Enter");
  ASSERT_TRUE(wait_for("end-of-run")) << screen();
  EXPECT_NE(screen().find("status=0"), std::string::npos) << screen();

  std::string c = dir + "/drives/c/STARNOTE/";
  for (const char* f : {"STARNOTE.EXE", "README.TXT", "SAMPLES/SHOP.NOT", "NOTEBK1.NOT", "NOTEBK3.NOT", "DRV9PIN.PRN"})
    EXPECT_TRUE(fs::exists(c + f)) << f;
  std::ifstream trace(dir + "/trace");
  std::string t((std::istreambuf_iterator<char>(trace)), std::istreambuf_iterator<char>());
  EXPECT_NE(t.find("disk A 0\ndisk A 1\ndisk A 2\n"), std::string::npos) << t;
}

// `make demo` cleans up after itself: its scratch drives are gone at the end.
TEST_F(DemoTerminal, LeavesNothingInTheTemporaryDirectory) {
  fs::create_directories(dir + "/tmp");
  std::ofstream(dir + "/keys") << "<Enter> <Esc> y\n";  // past the picture, then quit
  std::string out = shell_output("TMPDIR='" + dir + "/tmp' bash '" DEMO_SCRIPT "' '" BUILD_DIR "' --keys '" + dir +
                                 "/keys' </dev/null 2>&1; echo status=$?");
  EXPECT_NE(out.find("install ended with status 1"), std::string::npos) << out;
  EXPECT_TRUE(fs::is_empty(dir + "/tmp")) << out;
}

// A terminal too small for the screen is told what it needs and what it
// has, and the message goes when it grows.
TEST_F(DemoTerminal, TooSmallThenGrown) {
  start(70, 20);
  ASSERT_TRUE(wait_for("terminal too small: need 80 x 25, now 70 x 20")) << screen();
  tmux("resize-window -t t -x 80 -y 25");
  ASSERT_TRUE(wait_for("Welcome to Starfield Notes 2.1.")) << screen();
  EXPECT_EQ(screen().find("terminal too small"), std::string::npos) << screen();
}

}  // namespace
