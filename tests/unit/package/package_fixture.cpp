/*
 * Sets up an emulated PC for package tests and builds the archives they install from. SetUp makes
 * three disk directories and one for C:, then start boots a session over them and fills the
 * installer's global state, which rows can later extend with a file table. Files are placed and
 * read by host path, while stamp and attributes go through DOS calls and need a running session.
 * The archive builders are free functions that return bytes, ready for put to write to a disk.
 */
#include "tests/unit/package/package_fixture.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "install/install_main.h"
#include "install/base/child_console.h"
#include "install/copy/disk_error.h"
#include "install/copy/expand.h"
#include "install/copy/install_loop.h"
#include "install/base/source.h"
#include "install/base/state.h"
#include "install/ui/ui.h"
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
  start();
}

// The session stops before its directories go, because the drives and the trace file lie below
// root. The error code overload keeps a failed removal from throwing.
void PcTest::TearDown() {
  session.stop();
  std::error_code ec;
  fs::remove_all(root, ec);
}

// Can be called again within a test to boot with another free space figure: the former session is
// stopped first, and the host directories keep their files.
void PcTest::start(int64_t freeOnC) {
  session.stop();
  pc::Description d;
  for (int n = 1; n <= 3; ++n) {
    pc::MountSpec m;
    // All three disks are mounted under the same letter, told apart by path and by the labels
    // DISK1 to DISK3.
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
  g_state.scriptLoaded = 1;
  console_set_blink(false);
  console_set_cursor_shape(0x2000);
  restore_background(1, 1, 80, 25);
}

void PcTest::rows(const std::vector<Row>& table) {
  free_file_table();
  // Zeroed memory stands in for constructors, so fields not set below start as zero. The extra
  // entry leaves a zeroed one after the last row and keeps the allocation non-empty for an empty
  // table; fileCount leaves it out.
  g_state.files = static_cast<FileEntry*>(calloc(table.size() + 1, sizeof(FileEntry)));
  for (size_t i = 0; i < table.size(); ++i) {
    FileEntry& e = g_state.files[i];
    e.kind = int16_t(table[i].kind);
    e.compression = int16_t(table[i].compression);
    e.overwrite = int16_t(table[i].overwrite);
    for (int16_t& g : e.groupItems) g = -1;
    e.name.assign(table[i].name.c_str());
    e.popId = -1;
    // Only rows with a label get a checkFile; for the others the pointer stays null from calloc.
    if (!table[i].label.empty()) {
      e.checkFile = static_cast<PathText*>(calloc(1, sizeof(PathText)));
      e.checkFile->assign(table[i].label.c_str());
    }
  }
  g_state.fileCount = int16_t(table.size());
}

void PcTest::keys(const std::string& script) { ASSERT_EQ(pc::keyboard_feed_script(*machine, script), ""); }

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
  // The stream is a temporary, closed at the end of this statement. The time set below therefore
  // comes after the last write and is not overwritten by it.
  std::ofstream(hostPath, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                  std::streamsize(bytes.size()));
  if (mtime) {
    // The first entry is the access time, left alone by UTIME_OMIT; the second is the modification
    // time. An mtime of 0 means the file keeps the time of writing.
    struct timespec ts[2] = {{0, UTIME_OMIT}, {mtime, 0}};
    utimensat(AT_FDCWD, hostPath.c_str(), ts, 0);
  }
}

void PcTest::put(const std::string& hostPath, const std::string& bytes, time_t mtime) const {
  put(hostPath, to_bytes(bytes), mtime);
}

bool PcTest::exists(const std::string& hostPath) const { return fs::exists(hostPath); }

std::string PcTest::slurp(const std::string& hostPath) const {
  return testsupport::read_file(hostPath);
}

std::string PcTest::screen_text() const {
  std::string out;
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

// When the file can't be opened, the result is false and date and time are left untouched.
bool PcTest::stamp(const std::string& dosPath, uint16_t* date, uint16_t* time) const {
  int16_t h = -1;
  if (dos_open(dosPath.c_str(), DOS_OPEN_READ, &h) != 0) return false;
  dos_get_file_time(h, date, time);
  dos_close(h);
  return true;
}

uint16_t PcTest::attributes(const std::string& dosPath) const {
  // The call's error code is not passed on; this preset is what the caller sees if the call stores
  // nothing.
  uint16_t a = 0xFFFF;
  dos_get_attributes(dosPath.c_str(), &a);
  return a;
}

// Unpacks a DOS date and time as local time. DOS counts years from 1980 and struct tm from 1900,
// hence the 80; months go from 1-based to 0-based. Date 7407 is 14 << 9 | 7 << 5 | 15, which is 15
// July 1994. Seconds are stored halved, so odd ones can't occur.
time_t host_time(uint16_t date, uint16_t time) {
  struct tm tm {};
  tm.tm_year = 80 + (date >> 9);
  tm.tm_mon = ((date >> 5) & 15) - 1;
  tm.tm_mday = date & 31;
  tm.tm_hour = time >> 11;
  tm.tm_min = (time >> 5) & 63;
  tm.tm_sec = (time & 31) * 2;
  // A negative value lets mktime work out whether daylight saving time applies on that date.
  tm.tm_isdst = -1;
  return mktime(&tm);
}

Bytes to_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

namespace {

// Low byte first, as both archive formats need; bits above the sixteenth are dropped. Through
// put32, 0x04034b50 becomes the bytes 50 4B 03 04.
void put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// Bitwise CRC-32 as ZIP uses it, low bit first, with the register inverted at the start and the
// end. Empty data gives 0.
uint32_t crc32(const std::string& s) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char ch : s) {
    crc ^= ch;
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

// Works like crc32 but starts at 0 and has no final inversion, as the LZH header expects.
uint16_t crc16(const std::string& s) {
  uint16_t crc = 0;
  for (unsigned char ch : s) {
    crc ^= ch;
    for (int k = 0; k < 8; ++k) crc = uint16_t(crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1);
  }
  return crc;
}

}  // namespace

// Writes a local header and data for each item, then the central directory, then the end record.
// The program bytes go in front, as in a self-extracting archive.
Bytes make_zip(const std::vector<ZipItem>& items, const std::string& program) {
  Bytes out(program.begin(), program.end());
  std::vector<uint32_t> offsets;
  for (const ZipItem& it : items) {
    // Offsets count from the start of the whole output, program included: after a 100-byte program
    // the first item is at 100.
    offsets.push_back(uint32_t(out.size()));
    put32(out, 0x04034b50);
    put16(out, 10);
    put16(out, 0);
    put16(out, 0);  // stored
    put16(out, it.time);
    put16(out, it.date);
    put32(out, crc32(it.data));
    // Stored data is not packed, so the packed and unpacked sizes are equal.
    put32(out, uint32_t(it.data.size()));
    put32(out, uint32_t(it.data.size()));
    put16(out, uint32_t(it.name.size()));
    put16(out, 0);
    out.insert(out.end(), it.name.begin(), it.name.end());
    out.insert(out.end(), it.data.begin(), it.data.end());
  }
  uint32_t cd = uint32_t(out.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const ZipItem& it = items[i];
    put32(out, 0x02014b50);
    // The high byte 3 marks the entry as made on Unix, which gives the mode bits in the external
    // attributes below their meaning.
    put16(out, it.link ? (3 << 8) | 20 : 20);
    put16(out, 10);
    put16(out, 0);
    put16(out, 0);
    put16(out, it.time);
    put16(out, it.date);
    put32(out, crc32(it.data));
    put32(out, uint32_t(it.data.size()));
    put32(out, uint32_t(it.data.size()));
    put16(out, uint32_t(it.name.size()));
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    // A link carries its Unix mode, symbolic link with 0777, in the upper half; other items carry
    // the DOS archive bit. The local header holds neither, so only the central directory tells a
    // link apart.
    put32(out, it.link ? 0120777u << 16 : 0x20);
    put32(out, offsets[i]);
    out.insert(out.end(), it.name.begin(), it.name.end());
  }
  // Taken before the end record is appended, so the size covers the central entries alone.
  uint32_t cdSize = uint32_t(out.size()) - cd;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, uint32_t(items.size()));
  put16(out, uint32_t(items.size()));
  put32(out, cdSize);
  put32(out, cd);
  put16(out, 0);
  return out;
}

Bytes make_lzh(const std::vector<LzhItem>& items, const std::string& program) {
  Bytes out(program.begin(), program.end());
  for (const LzhItem& it : items) {
    Bytes body;
    const char method[] = "-lh0-";
    // The length of 5 leaves out the string's terminating zero.
    body.insert(body.end(), method, method + 5);
    put32(body, uint32_t(it.data.size()));
    put32(body, uint32_t(it.data.size()));
    put16(body, it.time);
    put16(body, it.date);
    body.push_back(0x20);
    body.push_back(0);  // level 0
    body.push_back(uint8_t(it.name.size()));
    body.insert(body.end(), it.name.begin(), it.name.end());
    put16(body, crc16(it.data));
    uint8_t sum = 0;
    for (uint8_t b : body) sum = uint8_t(sum + b);
    // The size byte counts the header after these two bytes: 22 plus the name length, so 30 for
    // "FILE.TXT". It must fit in one byte, which limits names to 233 characters. The checksum
    // covers the same bytes, modulo 256.
    out.push_back(uint8_t(body.size()));
    out.push_back(sum);
    out.insert(out.end(), body.begin(), body.end());
    out.insert(out.end(), it.data.begin(), it.data.end());
  }
  // A header size of zero marks the end of the archive.
  out.push_back(0);
  return out;
}

}  // namespace pkgtest
