/*
 * Sets up an emulated PC and an installer state in which no script has been read: start mounts
 * three disks and C: and fills g_state directly, and rows writes the file table that a script
 * would otherwise supply. Tests put packages or archives on the host directories, call installer
 * code under run, and then inspect files, screen and trace. Calling start again replaces the
 * machine but keeps the directories and what was put in them, so a test can change the free space
 * halfway.
 */
#include "tests/unit/install/copy/package_fixture.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "install/install_main.h"
#include "install/copy/disk_error.h"
#include "install/copy/expand.h"
#include "install/copy/install_loop.h"
#include "install/base/source.h"
#include "install/base/state.h"
#include "install/ui/ui.h"
#include "platform/child_console.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/pc/keyboard/keyboard_state.h"
#include "tests/support/process.h"

namespace fs = std::filesystem;

namespace pkgtest {

void PcTest::SetUp() {
  root = testsupport::make_temp_dir("package-test");
  ASSERT_FALSE(root.empty());
  for (int n = 1; n <= 3; ++n) fs::create_directories(disk(n));
  fs::create_directories(c());
  // Comes last because start mounts the directories made above.
  start();
}

void PcTest::TearDown() {
  session.stop();
  std::error_code ec;
  fs::remove_all(root, ec);
}

void PcTest::start(int64_t freeOnC) {
  // SetUp has already started a machine when a test calls start itself, so the old session is
  // ended before the new one is described.
  session.stop();
  pc::Description d;
  for (int n = 1; n <= 3; ++n) {
    pc::MountSpec m;
    m.letter = 'A';
    m.path = disk(n);
    m.label = "DISK" + std::to_string(n);
    d.mounts.push_back(m);
  }
  pc::MountSpec cm;
  cm.letter = 'C';
  cm.path = c();
  cm.freeBytes = freeOnC;
  d.mounts.push_back(cm);
  d.cd = "C:\\";
  d.traceFile = root + "/trace.txt";
  d.program = "A:\\INSTALL.EXE";
  session.start(d);
  install_critical_error_handler();
  g_state.sourceDir.assign("A:");
  g_state.sourceDrive.assign("A");
  g_state.defaultDir.assign("C:\\APP");
  g_state.uninstallEnabled = 1;
  // Marks the script as loaded although none was read; rows supplies the file table separately.
  g_state.scriptLoaded = 1;
  console_set_blink(false);
  console_set_cursor_shape(0x2000);
  restore_background(1, 1, 80, 25);
}

void PcTest::rows(const std::vector<Row>& table) {
  free_file_table();
  // One entry more than there are rows, so even an empty table asks for one. fileCount below holds
  // the true number: two rows give three entries and a count of 2.
  g_state.files.resize(int(table.size()) + 1);
  for (size_t i = 0; i < table.size(); ++i) {
    FileEntry e{};
    e.kind = int16_t(table[i].kind);
    e.compression = int16_t(table[i].compression);
    e.overwrite = int16_t(table[i].overwrite);
    // The zero fill of e{} would leave 0 here, which is itself a usable index; -1 marks the slots
    // as unused, and popId likewise.
    for (int16_t& g : e.groupItems) g = -1;
    e.name.assign(table[i].name.c_str());
    e.popId = -1;
    if (!table[i].label.empty()) {
      // The label lives on the C heap and its pointer goes into the table with the entry, so it
      // must not be freed here. A row without a label keeps the null pointer from the zero fill.
      e.checkFile = static_cast<PathText*>(calloc(1, sizeof(PathText)));
      e.checkFile->assign(table[i].label.c_str());
    }
    g_state.files.put(int(i), e);
  }
  g_state.fileCount = int16_t(table.size());
}

void PcTest::keys(const std::string& script) { ASSERT_EQ(pc::keyboard_feed_script(*machine, script), ""); }

// Returns the status only and does not run the exit hooks; a test that depends on them has to run
// them itself.
int PcTest::run(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const pc::ProcessExit& e) {
    return e.status;
  }
  return -1;
}

std::string PcTest::disk(int n) const { return root + "/disk" + std::to_string(n); }
std::string PcTest::c() const { return root + "/c"; }

void PcTest::put(const std::string& hostPath, const Bytes& bytes, time_t mtime) const {
  fs::create_directories(fs::path(hostPath).parent_path());
  // The stream is a temporary, closed at the end of this statement. That has to happen before
  // utimensat, or the final write would renew the time just set.
  std::ofstream(hostPath, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // Zero means that the file keeps the time of writing.
  if (mtime) {
    struct timespec ts[2] = {{0, UTIME_OMIT}, {mtime, 0}};
    utimensat(AT_FDCWD, hostPath.c_str(), ts, 0);
  }
}

void PcTest::put(const std::string& hostPath, const std::string& bytes, time_t mtime) const {
  put(hostPath, to_bytes(bytes), mtime);
}

bool PcTest::exists(const std::string& hostPath) const { return fs::exists(hostPath); }

std::string PcTest::slurp(const std::string& hostPath) const { return testsupport::read_file(hostPath); }

std::string PcTest::screen_text() const {
  std::string out;
  // Each row takes 81 characters with its newline, so the cell at row r, column c is at (r - 1) *
  // 81 + c - 1: row 2, column 1 is at 81.
  for (int r = 1; r <= 25; ++r) out += row_text(r) + "\n";
  return out;
}

std::string PcTest::row_text(int row) const {
  std::string out;
  for (int col = 1; col <= 80; ++col) out.push_back(char(console_read_cell(row, col) & 0xFF));
  return out;
}

uint8_t PcTest::attr(int column, int row) const { return uint8_t(console_read_cell(row, column) >> 8); }

std::vector<std::string> PcTest::trace_lines() const {
  if (machine->trace) std::fflush(machine->trace);
  std::ifstream in(root + "/trace.txt");
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

bool PcTest::stamp(const std::string& dosPath, uint16_t* date, uint16_t* time) const {
  int16_t h = -1;
  // DOS gives the time by handle, so the file must be opened first. If that fails, date and time
  // are left untouched.
  if (dos_open(dosPath.c_str(), DOS_OPEN_READ, &h) != 0) return false;
  dos_get_file_time(h, date, time);
  dos_close(h);
  return true;
}

uint16_t PcTest::attributes(const std::string& dosPath) const {
  uint16_t a = 0xFFFF;
  dos_get_attributes(dosPath.c_str(), &a);
  return a;
}

// Unpacks the DOS bit fields. Years count from 1980 and tm_year from 1900, hence the 80; months
// start at 1 in DOS and at 0 in tm. Seconds are stored halved: 0x6C5D holds 13, 34 and 29, which
// is 13:34:58.
time_t host_time(uint16_t date, uint16_t time) {
  struct tm tm {};
  tm.tm_year = 80 + (date >> 9);
  tm.tm_mon = ((date >> 5) & 15) - 1;
  tm.tm_mday = date & 31;
  tm.tm_hour = time >> 11;
  tm.tm_min = (time >> 5) & 63;
  tm.tm_sec = (time & 31) * 2;
  // Lets mktime decide whether daylight saving applies; a fixed 0 could shift summer stamps by an
  // hour.
  tm.tm_isdst = -1;
  return mktime(&tm);
}

// Goes by the string's length, so NUL bytes inside an archive are kept.
Bytes to_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace pkgtest
