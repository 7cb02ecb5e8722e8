/*
 * Carries out the setup and inspection steps that the system-file tests share. boot ends any
 * running machine, empties the host directories behind C: and D:, starts a new machine on them and
 * draws the installer's screen. script then reads installer script text and fills the global
 * install state from it, so it has to come after boot. keys queues key presses before run calls
 * the code under test. Files are placed and read directly on the host, past the emulated DOS,
 * while the log and the trace come back as lines.
 */
#include "tests/unit/install/sysedit/sysedit_fixture.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "install/base/source.h"
#include "install/core/keywords.h"
#include "install/core/reader.h"
#include "install/base/state.h"
#include "install/ui/ui.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/pc/keyboard/keyboard_state.h"

namespace fs = std::filesystem;

namespace systest {

const char* const kMissing = "<missing>";

std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

void SyseditTest::SetUp() {
  ASSERT_FALSE(root.empty());
  boot();
}

void SyseditTest::TearDown() { session.stop(); }

void SyseditTest::boot(const std::vector<std::pair<std::string, std::string>>& env, int64_t freeOnC, bool cReadOnly) {
  // The old machine ends before its drives are emptied.
  session.stop();
  pc::Description d;
  // Setting bit 0x20 lowers the letter, so drive C: lives in root/c and D: in root/d; host builds
  // its paths by the same rule and the two must agree.
  for (char letter : {'C', 'D'}) {
    std::error_code ec;
    fs::remove_all(root + "/" + char(letter | 0x20), ec);
    fs::create_directories(root + "/" + char(letter | 0x20));
    pc::MountSpec spec;
    spec.letter = letter;
    spec.path = root + "/" + char(letter | 0x20);
    if (letter == 'C') spec.freeBytes = freeOnC;
    if (letter == 'C') spec.readOnly = cReadOnly;
    d.mounts.push_back(spec);
  }
  d.cd = "C:\\";
  d.env = env;
  d.traceFile = root + "/trace.txt";
  session.start(d);
  g_state.sourceDir = "D:";
  g_state.sourceDrive = "D";
  console_set_blink(false);
  console_set_wrap(false);
  console_set_cursor_shape(0x2000);
  restore_background(1, 1, 80, 25);
  draw_title_line();
}

void SyseditTest::script(const std::string& text) {
  put_raw("D:\\SETUP.CFG", crlf(text));
  // run turns a process exit during the reading into a status, so a script that ends the installer
  // fails the assertion below instead of escaping as an exception.
  int status = run([] { ASSERT_EQ(read_script("D:\\SETUP.CFG"), 0); });
  ASSERT_EQ(status, -1) << "the script did not read";
  InstallState& s = g_state;
  s.scriptLoaded = 1;
  if (s.defaultDir.empty()) s.defaultDir = "C:\\APP";
  s.destDrive.assign(s.defaultDir.c_str(), 1);
  s.uninstallEnabled = 1;
  fs::create_directories(host(s.defaultDir.c_str()));
  s.logPath = s.defaultDir.c_str();
  s.logPath.append("\\install.log");
  // Relative names in a script, such as TEST.INI, resolve against the destination directory
  // because it is made current here.
  dos_chdir(s.defaultDir.c_str());
}

void SyseditTest::keys(const std::string& script) { ASSERT_EQ(pc::keyboard_feed_script(*machine, script), ""); }

int SyseditTest::run(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const pc::ProcessExit& e) {
    return e.status;
  }
  return -1;
}

std::string SyseditTest::host(const std::string& dosPath) const {
  // The loop starts at index 2 to skip the letter and the colon: C:\APP\X.TXT becomes
  // root/c/APP/X.TXT.
  std::string out = root + "/" + char(dosPath[0] | 0x20);
  for (size_t i = 2; i < dosPath.size(); ++i) out += dosPath[i] == '\\' ? '/' : dosPath[i];
  return out;
}

void SyseditTest::put_raw(const std::string& dosPath, const std::string& bytes) const {
  fs::path p = host(dosPath);
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

std::string SyseditTest::get(const std::string& dosPath) const {
  std::ifstream in(host(dosPath), std::ios::binary);
  if (!in) return kMissing;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool SyseditTest::exists(const std::string& dosPath) const { return fs::exists(host(dosPath)); }

std::vector<std::string> SyseditTest::log() const {
  std::vector<std::string> lines;
  std::string bytes = get("C:\\APP\\INSTALL.LOG");
  if (bytes == kMissing) return lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    // A last line without CR LF still counts, and a blank line comes back as an empty string.
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::vector<std::string> SyseditTest::trace() const {
  // The machine writes the trace through a buffered stdio stream; without the flush its latest
  // events would not be in the file read here.
  if (machine->trace) fflush(machine->trace);
  std::ifstream in(root + "/trace.txt");
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

}  // namespace systest
