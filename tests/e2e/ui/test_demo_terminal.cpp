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
  void start() {
    // The shell stays in the pane after the run, so its last output is kept.
    std::ofstream(dir + "/run.sh") << "DEMO_DIR='" << dir << "/drives' bash '" DEMO_SCRIPT "' '" BUILD_DIR "'\n"
                                   << "echo status=$?\necho end-of-run\nexec cat >/dev/null\n";
    std::string r = tmux("new-session -d -s t -x 80 -y 25 sh " + dir + "/run.sh");
    ASSERT_EQ(r, "") << "tmux is needed for this test";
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

}  // namespace
