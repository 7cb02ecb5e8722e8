// The README's walk through the sample product in DOSBox 0.74, done as a
// person does it: the disks made by its command, DOSBox started with no
// configuration of ours on a private X server, the README's DOSBox lines
// and then the installer's answers typed on the keyboard (xdotool), F12
// at the prompt for disk 2. What lands on C: must be what the same answers
// give under dosrun. Each step waits for the screen to change and settle,
// or for the files it makes, never for a fixed time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process.h"

namespace fs = std::filesystem;
using testsupport::run;
using testsupport::RunResult;

namespace {

constexpr auto kStepTimeout = std::chrono::seconds(180);

// The lines of the README's DOSBox session (the indented block after
// "Start `dosbox`"), with its /tmp/demo replaced by ours.
std::vector<std::string> readme_dosbox_lines(const std::string& demoDir, std::string* makeCommand) {
  std::ifstream in(README_FILE);
  std::string line;
  std::vector<std::string> lines;
  bool inBlock = false;
  while (std::getline(in, line)) {
    if (line.find("examples/demo/make-dos-disks.sh build /tmp/demo") != std::string::npos) {
      size_t a = line.find('`'), b = line.find('`', a + 1);
      *makeCommand = line.substr(a + 1, b - a - 1);
    }
    if (line.find("Start `dosbox`") != std::string::npos) {
      inBlock = true;
      continue;
    }
    if (!inBlock) continue;
    if (line.rfind("       ", 0) == 0) {
      std::string l = line.substr(7);
      for (size_t at = 0; (at = l.find("/tmp/demo", at)) != std::string::npos; at += demoDir.size())
        l.replace(at, 9, demoDir);
      lines.push_back(l);
    } else if (!lines.empty() && !line.empty()) {
      break;
    }
  }
  return lines;
}

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& cwd,
            const std::string& log) {
  pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    FILE* f = fopen(log.c_str(), "w");
    if (f) {
      dup2(fileno(f), 1);
      dup2(fileno(f), 2);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(-pid, SIGTERM);
  int status;
  for (int i = 0; i < 50; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(-pid, SIGKILL);
  waitpid(pid, &status, 0);
}

bool exited(pid_t pid) {
  int status;
  return waitpid(pid, &status, WNOHANG) == pid;
}

struct DemoWalkthrough : testing::Test {
  testsupport::TempDir tmp{"demo-walk"};
  std::string display;
  pid_t xvfb = -1, dosbox = -1;
  std::string window;

  void TearDown() override {
    stop(dosbox);
    stop(xvfb);
    // A failed walk keeps its drives, DOSBox's output and the last screen.
    if (HasFailure()) tmp.path.clear();
  }

  // A free display of our own: Xvfb picks it and tells us.
  void start_x() {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    xvfb = fork();
    if (xvfb == 0) {
      setpgid(0, 0);
      close(fds[0]);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      std::string fd = std::to_string(fds[1]);
      // Under timeout as DOSBox is: a test killed on its own timeout leaves
      // neither behind for long.
      execlp(TIMEOUT_PROGRAM, TIMEOUT_PROGRAM, "1000", XVFB_PROGRAM, "-displayfd", fd.c_str(), "-screen", "0",
             "1024x768x24", "-nolisten", "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start (Debian package xvfb)";
    display = ":" + number;
    setenv("DISPLAY", display.c_str(), 1);
  }

  // The DOSBox window as one number per 8 x 16 character cell, and its
  // height in pixels (400 in text mode); empty when it cannot be taken.
  std::vector<uint64_t> look(int* height = nullptr) {
    std::string file = tmp.file("shot.ppm");
    RunResult r = run({IMPORT_PROGRAM, "-window", window, "-depth", "8", file});
    std::string ppm = testsupport::read_file(file);
    if (r.status != 0) return {};
    // P6 header: magic, width, height, maximum, each after white space.
    size_t pos = 0;
    std::string field[4];
    for (std::string& f : field) {
      while (pos < ppm.size() && isspace(uint8_t(ppm[pos]))) ++pos;
      while (pos < ppm.size() && !isspace(uint8_t(ppm[pos]))) f += ppm[pos++];
    }
    ++pos;
    int w = atoi(field[1].c_str()), h = atoi(field[2].c_str());
    if (field[0] != "P6" || w < 8 || h < 16 || ppm.size() < pos + size_t(w) * h * 3) return {};
    if (height) *height = h;
    fs::copy_file(file, tmp.file("last.ppm"), fs::copy_options::overwrite_existing);
    int cols = w / 8, rows = h / 16;
    std::vector<uint64_t> cells(size_t(cols) * rows + 1, 1469598103934665603ull);
    cells.back() = uint64_t(w) << 32 | uint32_t(h);
    for (int y = 0; y < rows * 16; ++y)
      for (int xPos = 0; xPos < cols * 8; ++xPos) {
        uint64_t& c = cells[size_t(y / 16) * cols + xPos / 8];
        for (int k = 0; k < 3; ++k) c = (c ^ uint8_t(ppm[pos + (size_t(y) * w + xPos) * 3 + k])) * 1099511628211ull;
      }
    return cells;
  }

  // Waits until the condition holds, polling; false after the timeout.
  bool wait_until(const std::function<bool()>& condition) {
    auto end = std::chrono::steady_clock::now() + kStepTimeout;
    while (std::chrono::steady_clock::now() < end) {
      if (condition()) return true;
      if (dosbox > 0 && exited(dosbox)) {
        dosbox = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    return false;
  }

  // What each cell showed while the screen last stood still.
  std::vector<std::set<uint64_t>> seen;

  // The screen stands still: over five looks in a row nothing changes but
  // at most one cell, the blinking cursor.
  bool settled() {
    std::deque<std::vector<uint64_t>> recent;
    return wait_until([&] {
      std::vector<uint64_t> now = look();
      if (now.empty()) return false;
      if (!recent.empty() && recent.back().size() != now.size()) recent.clear();
      recent.push_back(now);
      if (recent.size() > 5) recent.pop_front();
      if (recent.size() < 5) return false;
      int moving = 0;
      for (size_t cell = 0; cell < now.size(); ++cell)
        for (const auto& r : recent)
          if (r[cell] != now[cell]) {
            ++moving;
            break;
          }
      if (moving > 1) return false;
      seen.assign(now.size(), {});
      for (const auto& r : recent)
        for (size_t cell = 0; cell < r.size(); ++cell) seen[cell].insert(r[cell]);
      return true;
    });
  }

  // A cell shows what it did not show while the screen stood still.
  bool changed() {
    std::vector<uint64_t> now = look();
    if (now.empty()) return false;
    if (now.size() != seen.size()) return true;
    for (size_t cell = 0; cell < now.size(); ++cell)
      if (!seen[cell].count(now[cell])) return true;
    return false;
  }

  // Sends the keys to a screen that stands still, then waits for it to
  // change and stand still again.
  bool keys(const std::vector<std::string>& argv) {
    if (seen.empty() && !settled()) return false;
    if (run(argv).status != 0) return false;
    if (!wait_until([&] { return changed(); })) return false;
    return settled();
  }

  // Keys go to the focused window: DOSBox takes no keys sent to it by name.
  void press(const std::string& name) { run({XDOTOOL_PROGRAM, "key", name}); }
  bool key(const std::string& name) { return keys({XDOTOOL_PROGRAM, "key", name}); }
  bool type(const std::string& text) { return keys({XDOTOOL_PROGRAM, "type", "--delay", "60", text}); }

  std::string failure() { return "see the last screen " + tmp.file("last.ppm") + " and " + tmp.file("dosbox.log"); }
};

std::map<std::string, std::string> files_under(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = testsupport::read_file(e.path());
  return files;
}

TEST_F(DemoWalkthrough, TheReadmesDosboxStepsInstallTheSampleToTheEnd) {
  std::string demo = tmp.file("demo");
  std::string makeCommand;
  std::vector<std::string> lines = readme_dosbox_lines(demo, &makeCommand);
  ASSERT_EQ(makeCommand, "examples/demo/make-dos-disks.sh build /tmp/demo");
  ASSERT_GE(lines.size(), 4u);
  ASSERT_EQ(lines.back(), "install");

  // Step 1, with our build directory and our place for the disks.
  RunResult made = run({"/bin/bash", SOURCE_DIR "/examples/demo/make-dos-disks.sh", BUILD_DIR, demo});
  ASSERT_EQ(made.status, 0) << made.err;
  ASSERT_TRUE(fs::exists(demo + "/disk1.img") && fs::exists(demo + "/disk2.img") && fs::exists(demo + "/DISKSWAP.COM"));

  start_x();
  ASSERT_FALSE(HasFailure());
  // DOSBox as a person starts it: its own default configuration, written
  // to a fresh home; no sound device here.
  fs::create_directories(tmp.file("home"));
  dosbox = spawn({TIMEOUT_PROGRAM, "900", DOSBOX_PROGRAM}, {"HOME=" + tmp.file("home"), "SDL_AUDIODRIVER=dummy"},
                 tmp.path, tmp.file("dosbox.log"));
  RunResult found =
      run({TIMEOUT_PROGRAM, "120", XDOTOOL_PROGRAM, "search", "--sync", "--onlyvisible", "--class", "dosbox"});
  ASSERT_EQ(found.status, 0) << "no DOSBox window; " << failure();
  window = found.out.substr(0, found.out.find('\n'));
  run({XDOTOOL_PROGRAM, "windowfocus", "--sync", window});
  ASSERT_TRUE(settled()) << failure();

  // Step 2: the README's lines at DOSBox's prompt.
  for (const std::string& l : lines) {
    SCOPED_TRACE(l);
    ASSERT_TRUE(type(l)) << failure();
    if (l == "install") break;
    ASSERT_TRUE(key("Return")) << failure();
  }
  // The picture (a graphics mode, another window height) comes and goes
  // by itself before the first page.
  int height = 0;
  press("Return");
  ASSERT_TRUE(wait_until([&] {
    look(&height);
    return height != 400;
  })) << "no picture; "
      << failure();
  ASSERT_TRUE(wait_until([&] {
    look(&height);
    return height == 400;
  })) << failure();
  ASSERT_TRUE(settled()) << failure();

  // Step 3: the answers, then F12 at the prompt for disk 2.
  std::string c = demo + "/c/";
  ASSERT_TRUE(key("Return")) << failure();  // the first page
  ASSERT_TRUE(type("Ann Smith")) << failure();
  ASSERT_TRUE(key("Return")) << failure();
  for (const char* k : {"Down", "space", "Down", "space", "Return", "Return"})
    ASSERT_TRUE(key(k)) << k << "; " << failure();
  press("Return");  // the directory: the copying starts
  ASSERT_TRUE(wait_until([&] { return fs::exists(c + "STARNOTE/NOTEBK2.NOT"); })) << failure();
  ASSERT_TRUE(settled()) << failure();
  EXPECT_TRUE(fs::exists(c + "STARNOTE/TUTORIAL.TXT")) << "PKUNZIP.COM did not run";
  EXPECT_FALSE(fs::exists(c + "STARNOTE/DRV9PIN.PRN"));
  press("F12");
  ASSERT_TRUE(wait_until([&] { return fs::exists(c + "STARNOTE/DRV9PIN.PRN"); }))
      << "F12 changed no disk; " << failure();
  ASSERT_TRUE(settled()) << failure();
  press("y");  // AUTOEXEC.BAT
  ASSERT_TRUE(wait_until([&] { return fs::exists(c + "STARNOTE/STARNOTE.INI"); })) << failure();
  ASSERT_TRUE(settled()) << failure();
  ASSERT_TRUE(key("Return")) << failure();  // the last page
  ASSERT_TRUE(key("Return")) << failure();  // the README: the installer ends
  ASSERT_TRUE(type("exit")) << failure();
  press("Return");
  ASSERT_TRUE(wait_until([&] { return exited(dosbox); })) << "DOSBox did not end; " << failure();
  dosbox = -1;

  // The same answers under dosrun (its key script takes a key for the
  // picture, and puts disk 2 in with <Swap A>).
  std::string keysFile = tmp.file("keys");
  std::ofstream(keysFile) << "<Enter> <Enter> Ann <Space> Smith <Enter> <Down> <Space> <Down> <Space> <Enter> <Enter> "
                             "<Enter> <Swap A> <Enter> y <Enter> <Enter>\n";
  fs::create_directories(tmp.file("scratch"));
  RunResult r = run({"/usr/bin/env", "DEMO_DIR=" + tmp.file("dosrun"), "TMPDIR=" + tmp.file("scratch"), "/bin/bash",
                     SOURCE_DIR "/examples/demo/run-demo.sh", BUILD_DIR, "--keys", keysFile});
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  std::map<std::string, std::string> got = files_under(c), want = files_under(tmp.file("dosrun/c"));
  for (const char* f : {"STARNOTE/STARNOTE.EXE", "STARNOTE/NOTEBK1.NOT", "STARNOTE/NOTEBK2.NOT", "STARNOTE/NOTEBK3.NOT",
                        "STARNOTE/TUTORIAL.TXT", "STARNOTE/KEYS.TXT", "STARNOTE/DRV9PIN.PRN", "STARNOTE/INSTALL.LOG",
                        "STARNOTE/STARNOTE.INI", "CONFIG.SYS", "AUTOEXEC.BAT"})
    EXPECT_TRUE(got.count(f)) << f;
  for (const auto& [name, data] : want) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(got.count(name));
    EXPECT_EQ(got[name], data);
  }
  EXPECT_EQ(got.size(), want.size());
}

}  // namespace

// DISKSWAP.COM's own checks, headless: a wrong command line, an image that
// does not mount and a second copy end with status 1 and stay nowhere;
// the copy that loads keeps a few KB and puts the first image in.
TEST(Diskswap, RefusesWhatItCannotDoAndKeepsLittle) {
  testsupport::TempDir tmp("diskswap");
  std::string demo = tmp.file("demo");
  RunResult made = run({"/bin/bash", SOURCE_DIR "/examples/demo/make-dos-disks.sh", BUILD_DIR, demo});
  ASSERT_EQ(made.status, 0) << made.err;
  fs::create_directories(tmp.file("home"));
  std::ofstream(tmp.file("dosbox.conf"))
      << "[sdl]\nfullscreen=false\n[mixer]\nnosound=true\n[autoexec]\nmount d \"" << demo << "\"\n"
      << "d:\\diskswap > d:\\out.txt\nif errorlevel 1 echo status 1 >> d:\\out.txt\n"
      << "d:\\diskswap a: d:\\nothere.img >> d:\\out.txt\nif errorlevel 1 echo status 1 >> d:\\out.txt\n"
      << "d:\\diskswap a: d:\\disk2.img d:\\disk1.img >> d:\\out.txt\n"
      << "d:\\diskswap a: d:\\disk1.img >> d:\\out.txt\nif errorlevel 1 echo status 1 >> d:\\out.txt\n"
      << "mem >> d:\\out.txt\ndir a: >> d:\\out.txt\nexit\n";
  RunResult r = run({"/usr/bin/env", "HOME=" + tmp.file("home"), "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                     TIMEOUT_PROGRAM, "120", DOSBOX_PROGRAM, "-conf", tmp.file("dosbox.conf")});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::string out = testsupport::read_file(demo + "/OUT.TXT");
  EXPECT_NE(out.find("usage: DISKSWAP DRIVE: IMAGE IMAGE...\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("DISKSWAP: cannot mount d:\\nothere.img\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("DISKSWAP: A: holds d:\\disk2.img; F12 at a key prompt puts in the next disk.\r\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("DISKSWAP is already loaded\r\n"), std::string::npos) << out;
  size_t refusals = 0;
  for (size_t at = 0; (at = out.find("status 1", at)) != std::string::npos; ++at) ++refusals;
  EXPECT_EQ(refusals, 3u) << out;
  EXPECT_NE(out.find("DRV9PIN  PRN"), std::string::npos) << "disk 2 is not in A:\n" << out;
  // DOSBox's 632 KB less the few that the resident copy keeps.
  size_t kb = out.find(" Kb free conventional memory");
  ASSERT_NE(kb, std::string::npos) << out;
  EXPECT_GE(std::stoi(out.substr(out.rfind('\n', kb) + 1, kb - out.rfind('\n', kb) - 1)), 620) << out;
}
