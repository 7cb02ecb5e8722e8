/*
 * Runs the install loop against an emulated PC whose drives are host directories under one
 * temporary root. boot mounts those directories, load puts a script on the first disk and brings
 * g_state, the screen and the current directory to the point where installing can begin, and
 * install turns the end of the emulated process into a status. Results are then read back from the
 * host files, through DOS calls, from screen cells and from the trace file. The installer's state
 * is global, so select and keys act on whatever the last boot and load left there.
 */
#include "tests/unit/install/copy/copy_fixture.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "install/install_main.h"
#include "install/copy/disk_error.h"
#include "install/copy/expand.h"
#include "install/copy/install_loop.h"
#include "install/base/source.h"
#include "install/core/reader.h"
#include "install/base/state.h"
#include "install/base/log.h"
#include "install/ui/ui.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/pc/dos/dos_state.h"
#include "platform/pc/keyboard/keyboard_state.h"
#include "tests/support/process.h"

namespace fs = std::filesystem;

namespace copytest {

void CopyTest::SetUp() {
  root = testsupport::make_temp_dir("copy-test");
  // With an empty root the directories below would be created at the top of the host's file
  // system.
  ASSERT_FALSE(root.empty());
  for (int i = 1; i <= 3; ++i) fs::create_directories(disk_dir(i));
  fs::create_directories(drive_dir('C'));
  fs::create_directories(drive_dir('D'));
}

void CopyTest::TearDown() {
  // What a test left registered acts on this machine only.
  session.stop();
  std::error_code ec;
  // A directory without owner write permission cannot be emptied, so the permissions of C: are
  // restored before the tree is removed. Errors go to ec and do not fail the test.
  fs::permissions(drive_dir('C'), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(root, ec);
}

// Every entry of spec.disks is mounted under the letter A, in order, which makes them one disk
// set. SetUp creates directories for three disks, so a spec should not list more.
void CopyTest::boot(const PcSpec& spec) {
  pc::Description d;
  for (size_t i = 0; i < spec.disks.size(); ++i) {
    pc::MountSpec m;
    m.letter = 'A';
    m.path = disk_dir(int(i) + 1);
    m.label = spec.disks[i].label;
    d.mounts.push_back(m);
  }
  pc::MountSpec c;
  c.letter = 'C';
  c.path = drive_dir('C');
  c.readOnly = spec.cReadOnly;
  c.freeBytes = spec.cFree;
  d.mounts.push_back(c);
  pc::MountSpec dd;
  dd.letter = 'D';
  dd.path = drive_dir('D');
  d.mounts.push_back(dd);
  d.cd = "C:\\";
  d.traceFile = root + "/trace.txt";
  session.start(d);
  install_critical_error_handler();
  g_state.savedCursorShape = 0x0607;
}

void CopyTest::load(const std::string& script, const char* defaultDir) {
  // A test that needs another PcSpec calls boot first; the default machine is built just when
  // there is none yet.
  if (!machine) boot();
  write(disk_dir(1), "INSTALL.CFG", script);
  g_state.sourceDir.assign("A:");
  g_state.sourceDrive.assign("A");
  // run catches a script error that ends the process, and the outer assertion then stops load. A
  // non-zero result from read_script is recorded by the inner assertion, which leaves only the
  // lambda, so load carries on after it.
  ASSERT_EQ(run([] { ASSERT_EQ(read_script("A:\\INSTALL.CFG"), 0); }), -1);
  g_state.scriptLoaded = 1;
  console_set_blink(false);
  console_set_wrap(false);
  console_set_cursor_shape(0x2000);
  restore_background(1, 1, 80, 25);
  draw_title_line();
  // The directory has to exist before dos_chdir can enter it, and the log is started in between.
  g_state.defaultDir.assign(defaultDir);
  ASSERT_EQ(make_directory_path(defaultDir), 0);
  start_log();
  ASSERT_EQ(dos_chdir(defaultDir), 0);
}

void CopyTest::select(int groupNumber) {
  int item = g_state.itemOfGroupNumber[groupNumber];
  // A negative entry means the number has no item; stopping here keeps it from being used as an
  // index.
  ASSERT_GE(item, 0);
  g_state.itemSelected[item] = 1;
}

void CopyTest::keys(const std::string& script) { ASSERT_EQ(pc::keyboard_feed_script(*machine, script), ""); }

// -1 stands for a normal return, so it must not be used as an exit status by code under test.
// Exceptions other than ProcessExit pass through.
int CopyTest::run(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const pc::ProcessExit& e) {
    return e.status;
  }
  return -1;
}

int CopyTest::install() {
  int status = run([] { install_files(); });
  // The exception has already left install_files, so the hooks are run here by hand, and only when
  // the process really ended.
  if (status != -1) pc::run_exit_hooks();
  return status;
}

std::string CopyTest::disk_dir(int disk) const { return root + "/disk" + std::to_string(disk); }
// Setting bit 0x20 makes the letter lower case: 'C' (0x43) gives root/c.
std::string CopyTest::drive_dir(char drive) const { return root + "/" + char(drive | 0x20); }

void CopyTest::write(const std::string& dir, const std::string& relative, const std::string& bytes, uint16_t dosDate,
                     uint16_t dosTime) const {
  fs::path p = fs::path(dir) / relative;
  testsupport::write_file(p.string(), bytes);
  // The time is set after the contents, since writing would renew it. UTIME_OMIT leaves the access
  // time alone.
  struct timespec ts[2];
  ts[0].tv_sec = 0;
  ts[0].tv_nsec = UTIME_OMIT;
  ts[1].tv_sec = time_t(pc::dos::unpack_time(dosDate, dosTime));
  ts[1].tv_nsec = 0;
  utimensat(AT_FDCWD, p.c_str(), ts, 0);
}

std::string CopyTest::read(const std::string& dir, const std::string& relative) const {
  return testsupport::read_file((fs::path(dir) / relative).string());
}

bool CopyTest::exists(const std::string& dir, const std::string& relative) const {
  return fs::exists(fs::path(dir) / relative);
}

uint16_t CopyTest::attributes(const char* dosPath) {
  // 0xFFFF comes back when the call stores nothing, because its result is not checked.
  uint16_t a = 0xFFFF;
  dos_get_attributes(dosPath, &a);
  return a;
}

uint32_t CopyTest::stamp(const char* dosPath) {
  uint32_t s = 0;
  file_stamp(dosPath, &s, false);
  return s;
}

void CopyTest::set_attributes(const char* dosPath, uint16_t a) { ASSERT_EQ(dos_set_attributes(dosPath, a), 0); }

// Takes the column first, while console_read_cell takes the row first. The low byte of a cell is
// the glyph and the high byte the attribute: 0x1741 is glyph 0x41 with attribute 0x17.
std::string CopyTest::text(int column, int row, int len) {
  std::string out;
  for (int i = 0; i < len; ++i) out.push_back(char(console_read_cell(row, column + i) & 0xFF));
  return out;
}

uint8_t CopyTest::attr(int column, int row) { return uint8_t(console_read_cell(row, column) >> 8); }

// Rows are searched one at a time, so a text that runs over from one row to the next is not found.
bool CopyTest::on_screen(const std::string& s) {
  for (int r = 1; r <= 25; ++r)
    if (text(1, r, 80).find(s) != std::string::npos) return true;
  return false;
}

std::vector<std::string> CopyTest::trace() {
  // The machine writes the trace through a buffered stream in this same process; without the flush
  // the latest lines would be missing from the file.
  if (machine && machine->trace) fflush(machine->trace);
  std::ifstream in(root + "/trace.txt");
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

int CopyTest::count_trace(const std::string& line) {
  int n = 0;
  for (const std::string& l : trace())
    if (l == line) ++n;
  return n;
}

}  // namespace copytest
