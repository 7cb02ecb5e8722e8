// DOS services of the 32-bit image: INT 21h through the extender, paths and
// data through the transfer buffer below 1 MB.
#include "platform/dos.h"

#include <stdlib.h>
#include <string.h>

#include "platform/dos/pm/real.h"

using dosx::dos_call;
using dosx::xfer;

namespace {

// Each service loads a DxRegs, runs INT 21h through the extender and, where DOS can fail, mostly
// returns 0 or the DOS error code. Paths go to the kPath1 slot of the transfer buffer and data to
// kData, so a later call overwrites what an earlier one left. File reads and writes either loop
// over pieces of data_room() bytes or, in the held variants, leave the data in the buffer for the
// caller. Searches keep their state in the caller's DosFind, and dtaSet records whether DOS still
// points at our DTA.
int path_call(uint32_t ax, const char* path, DxRegs& r) {
  if (!dosx::put_path(path, dosx::kPath1)) return 3;  // path not found
  r.eax = ax;
  r.ds = __dx_header.xferSeg;
  r.edx = dosx::kPath1;
  return dos_call(r);
}

// The DTA find first/next use, in the transfer buffer. It stays ours
// until a child program runs (EXEC gives the DTA to the child).
bool dtaSet = false;
void set_dta() {
  if (dtaSet) return;
  dtaSet = true;
  DxRegs r{};
  r.eax = 0x1A00;
  r.ds = __dx_header.xferSeg;
  r.edx = dosx::kDta;
  dos_call(r);
}

void take_find(DosFind* find) {
  const uint8_t* dta = xfer(dosx::kDta);
  // The whole DTA, 43 bytes, is kept because DOS's private search state lies in its first 21 and
  // dos_find_next needs it back. The name starts at offset 30 and has 13 bytes: 8 + 1 + 3
  // characters and a zero.
  memcpy(find->reserved, dta, 43);
  find->attributes = dta[21];
  memcpy(&find->time, dta + 22, 2);
  memcpy(&find->date, dta + 24, 2);
  memcpy(&find->size, dta + 26, 4);
  memcpy(find->name, dta + 30, 13);
  find->name[12] = 0;
}

}  // namespace

// Only the two access bits pass; sharing bits are dropped. The handle is written only on success.
int dos_open(const char* path, int access, int16_t* handle) {
  DxRegs r{};
  int err = path_call(0x3D00u | uint32_t(access & 3), path, r);
  if (!err) *handle = int16_t(r.eax);
  return err;
}

int dos_create(const char* path, uint16_t attributes, int16_t* handle) {
  DxRegs r{};
  // Set before path_call, which fills in AX, DS and DX and leaves the other registers alone.
  r.ecx = attributes;
  int err = path_call(0x3C00, path, r);
  if (!err) *handle = int16_t(r.eax);
  return err;
}

int dos_read(int16_t handle, void* buffer, uint16_t count, uint16_t* done) {
  uint8_t* out = static_cast<uint8_t*>(buffer);
  uint32_t total = 0;
  int err = 0;
  while (total < count) {
    // With room for 16384 bytes, a count of 40000 is read as 16384, 16384 and 7232.
    uint16_t chunk = uint16_t(count - total < dosx::data_room() ? count - total : dosx::data_room());
    DxRegs r{};
    r.eax = 0x3F00;
    r.ebx = uint16_t(handle);
    r.ecx = chunk;
    r.ds = __dx_header.xferSeg;
    r.edx = dosx::kData;
    if ((err = dos_call(r)) != 0) break;
    uint16_t got = uint16_t(r.eax);
    memcpy(out + total, xfer(dosx::kData), got);
    total += got;
    // A short piece is the end of the file or, from a device, the end of a line; another call
    // could wait for more input.
    if (got < chunk) break;
  }
  if (done) *done = uint16_t(total);
  // An error after some bytes were read is not reported: the caller gets 0 and a short count. A
  // count of 0 succeeds without asking DOS.
  return total ? 0 : err;
}

int dos_write(int16_t handle, const void* buffer, uint16_t count, uint16_t* done) {
  const uint8_t* in = static_cast<const uint8_t*>(buffer);
  uint32_t total = 0;
  int err = 0;
  // A write of no bytes sets the end of the file: it must reach DOS.
  do {
    uint16_t chunk = uint16_t(count - total < dosx::data_room() ? count - total : dosx::data_room());
    memcpy(xfer(dosx::kData), in + total, chunk);
    DxRegs r{};
    r.eax = 0x4000;
    r.ebx = uint16_t(handle);
    r.ecx = chunk;
    r.ds = __dx_header.xferSeg;
    r.edx = dosx::kData;
    if ((err = dos_call(r)) != 0) break;
    uint16_t put = uint16_t(r.eax);
    total += put;
    if (put < chunk) break;  // disk full
  } while (total < count);
  if (done) *done = uint16_t(total);
  // A full disk is no DOS error, so 0 can come with a short count, even with none written. Callers
  // have to compare *done with count.
  return total ? 0 : err;
}

uint16_t dos_held_room() { return dosx::data_room(); }

namespace {

// One DOS call without a copy: for a write the data must already lie at kData, and after a read it
// is there until the next use of the buffer. Larger counts are clipped to data_room(), so the
// caller loops. Unlike in dos_read, done must not be null.
int held_call(uint32_t ax, int16_t handle, uint16_t count, uint16_t* done) {
  DxRegs r{};
  r.eax = ax;
  r.ebx = uint16_t(handle);
  r.ecx = count < dosx::data_room() ? count : dosx::data_room();
  r.ds = __dx_header.xferSeg;
  r.edx = dosx::kData;
  int err = dos_call(r);
  *done = err ? 0 : uint16_t(r.eax);
  return err;
}

}  // namespace

int dos_read_held(int16_t handle, uint16_t count, uint16_t* done) { return held_call(0x3F00, handle, count, done); }
int dos_write_held(int16_t handle, uint16_t count, uint16_t* done) { return held_call(0x4000, handle, count, done); }

int dos_seek(int16_t handle, int32_t offset, int origin, int32_t* position) {
  DxRegs r{};
  r.eax = 0x4200u | uint32_t(origin & 3);
  r.ebx = uint16_t(handle);
  // The offset travels as CX:DX and the new position returns as DX:AX. An offset of -2 becomes
  // FFFFh:FFFEh, which moves back from the current position or the end.
  r.ecx = uint32_t(offset) >> 16;
  r.edx = uint32_t(offset) & 0xFFFF;
  int err = dos_call(r);
  if (!err && position) *position = int32_t(((r.edx & 0xFFFF) << 16) | (r.eax & 0xFFFF));
  return err;
}

int dos_close(int16_t handle) {
  DxRegs r{};
  r.eax = 0x3E00;
  r.ebx = uint16_t(handle);
  return dos_call(r);
}

int dos_commit(int16_t handle) {
  DxRegs r{};
  r.eax = 0x6800;
  r.ebx = uint16_t(handle);
  return dos_call(r);
}

int dos_get_attributes(const char* path, uint16_t* attributes) {
  DxRegs r{};
  int err = path_call(0x4300, path, r);
  // CX carries the attributes both ways: out of 4300h here, into 4301h below.
  if (!err) *attributes = uint16_t(r.ecx);
  return err;
}

int dos_set_attributes(const char* path, uint16_t attributes) {
  DxRegs r{};
  r.ecx = attributes;
  return path_call(0x4301, path, r);
}

int dos_get_file_time(int16_t handle, uint16_t* date, uint16_t* time) {
  DxRegs r{};
  r.eax = 0x5700;
  r.ebx = uint16_t(handle);
  int err = dos_call(r);
  if (!err) {
    *date = uint16_t(r.edx);
    *time = uint16_t(r.ecx);
  }
  return err;
}

int dos_set_file_time(int16_t handle, uint16_t date, uint16_t time) {
  DxRegs r{};
  r.eax = 0x5701;
  r.ebx = uint16_t(handle);
  r.ecx = time;
  r.edx = date;
  return dos_call(r);
}

int dos_find_first(const char* pattern, uint16_t attributes, DosFind* find) {
  // Before the search, since DOS writes the result to whatever DTA is set at the time of the call.
  set_dta();
  DxRegs r{};
  r.ecx = attributes;
  int err = path_call(0x4E00, pattern, r);
  if (!err) take_find(find);
  return err;
}

// The directory bit widens the search and does not narrow it: ordinary files still turn up, so the
// caller checks the attributes found.
int dos_find_subdirectories(const char* pattern, uint16_t attributes, DosFind* find) {
  return dos_find_first(pattern, attributes | DOS_ATTR_DIRECTORY, find);
}

int dos_find_next(DosFind* find) {
  set_dta();
  // Puts this search's own state back first, so several searches can run interleaved, as in a walk
  // through nested directories. When nothing more is found, *find is left unchanged.
  memcpy(xfer(dosx::kDta), find->reserved, 43);
  DxRegs r{};
  r.eax = 0x4F00;
  int err = dos_call(r);
  if (!err) take_find(find);
  return err;
}

// FAT has no links: every directory is reached one way only.
void dos_find_identity(const DosFind*, uint64_t* device, uint64_t* inode) {
  *device = 0;
  *inode = 0;
}

int dos_delete(const char* path) {
  DxRegs r{};
  return path_call(0x4100, path, r);
}

int dos_rename(const char* from, const char* to) {
  // The new name needs its own slot, as path_call puts the old one in kPath1 and DOS reads both in
  // one call.
  if (!dosx::put_path(to, dosx::kPath2)) return 3;
  DxRegs r{};
  r.es = __dx_header.xferSeg;
  r.edi = dosx::kPath2;
  return path_call(0x5600, from, r);
}

// Two renames, as DOS has no call that replaces a file: the old file steps
// aside (or goes), then the new one takes the name; on a failure the old
// one comes back.
int dos_replace(const char* from, const char* to, const char* keepAs) {
  uint16_t attributes = 0;
  // Any failure here, not only a missing file, counts as no old file; the rename below then
  // reports what is wrong.
  bool hasOld = dos_get_attributes(to, &attributes) == 0;
  if (hasOld) {
    // Error 5 is access denied; nothing has been touched yet.
    if (attributes & (DOS_ATTR_READONLY | DOS_ATTR_DIRECTORY | DOS_ATTR_VOLUME)) return 5;
    int err = keepAs ? dos_rename(to, keepAs) : dos_delete(to);
    if (err) return err;
  }
  int err = dos_rename(from, to);
  // Only a kept file can come back; without keepAs it is already deleted. The error returned is
  // that of the failed rename, whatever becomes of this one.
  if (err && hasOld && keepAs) dos_rename(keepAs, to);
  return err;
}

int dos_mkdir(const char* path) {
  DxRegs r{};
  return path_call(0x3900, path, r);
}

int dos_rmdir(const char* path) {
  DxRegs r{};
  return path_call(0x3A00, path, r);
}

// Changes the directory of the drive named in the path, but not the current drive.
int dos_chdir(const char* path) {
  DxRegs r{};
  return path_call(0x3B00, path, r);
}

// Drive 0 is the current one and 1 is A:, while dos_get_drive counts A: as 0. The buffer needs 64
// bytes; DOS gives the path without drive letter or leading backslash.
int dos_getcwd(uint8_t drive, char* buffer) {
  DxRegs r{};
  r.eax = 0x4700;
  r.edx = drive;
  r.ds = __dx_header.xferSeg;
  r.esi = dosx::kData;
  int err = dos_call(r);
  if (!err) {
    memcpy(buffer, xfer(dosx::kData), 64);
    buffer[63] = 0;
  }
  return err;
}

uint8_t dos_get_drive() {
  DxRegs r{};
  r.eax = 0x1900;
  dos_call(r);
  return uint8_t(r.eax);
}

uint8_t dos_set_drive(uint8_t drive) {
  DxRegs r{};
  r.eax = 0x0E00;
  r.edx = drive;
  dos_call(r);
  // AL is the number of logical drives, not the drive now selected.
  return uint8_t(r.eax);
}

int dos_free_space(uint8_t drive, uint16_t* sectorsPerCluster, uint16_t* freeClusters,
                   uint16_t* bytesPerSector, uint16_t* totalClusters) {
  DxRegs r{};
  r.eax = 0x3600;
  r.edx = drive;
  dos_call(r);
  // This function signals a bad drive by AX = FFFFh, not by carry; 15 is the DOS code for an
  // invalid drive. Free bytes are the product of the first three results: 4 * 1000 * 512 =
  // 2048000.
  if (uint16_t(r.eax) == 0xFFFF) return 15;
  *sectorsPerCluster = uint16_t(r.eax);
  *freeClusters = uint16_t(r.ebx);
  *bytesPerSector = uint16_t(r.ecx);
  *totalClusters = uint16_t(r.edx);
  return 0;
}

void dos_version(uint8_t* major, uint8_t* minor) {
  DxRegs r{};
  r.eax = 0x3000;
  dos_call(r);
  *major = uint8_t(r.eax);
  *minor = uint8_t(r.eax >> 8);
}

const char* dos_getenv(const char* name) { return getenv(name); }

// COMSPEC /C line through INT 21h 4B00h with the environment inherited.
// Returns the program's exit status, or -1 when nothing could be run.
int dos_run_command(const char* commandLine) {
  const char* shell = getenv("COMSPEC");
  if (!shell || !*shell) shell = "\\COMMAND.COM";
  const char* line = commandLine ? commandLine : "";
  uint8_t* x = xfer(dosx::kData);
  uint16_t seg = __dx_header.xferSeg;
  // Offsets within kData: the parameter block at 0, the command tail, two blank FCBs and the
  // program's path, all within the 0x180 bytes cleared below.
  constexpr uint16_t kTail = 0x40, kFcb = 0xC0, kProgram = 0x100;
  memset(x, 0, 0x180);
  size_t shellLength = strlen(shell);
  if (shellLength >= 0x7F) return -1;
  memcpy(x + kProgram, shell, shellLength + 1);
  // The tail holds at most 126 characters before its CR.
  size_t n = strlen(line);
  // Four characters go to " /C "; a longer line is cut without notice. At the limit the CR lands
  // at 0xBF, the last byte before the FCBs.
  if (n > 126 - 4) n = 126 - 4;
  memcpy(x + kTail + 1, " /C ", 4);
  memcpy(x + kTail + 5, line, n);
  // The count leaves out the CR: "DIR" gives 7.
  x[kTail] = uint8_t(n + 4);
  x[kTail + 5 + n] = '\r';
  memset(x + kFcb + 1, ' ', 11);
  memset(x + kFcb + 0x25, ' ', 11);
  uint16_t* block = reinterpret_cast<uint16_t*>(x);
  block[0] = 0;  // the environment: ours
  // DOS wants far pointers, offset word first, and the offsets count from the segment's start,
  // hence the added kData.
  block[1] = uint16_t(dosx::kData + kTail), block[2] = seg;
  block[3] = uint16_t(dosx::kData + kFcb), block[4] = seg;
  block[5] = uint16_t(dosx::kData + kFcb + 0x24), block[6] = seg;
  DxRegs r{};
  r.eax = 0x4B00;
  r.ds = seg, r.edx = dosx::kData + kProgram;
  r.es = seg, r.ebx = dosx::kData;
  // The child inherits our INT 24h handler; its critical errors are its
  // own and must not reach the installer's handler afterwards.
  dx_int(0x21, &r);
  // Cleared before the carry test, so a failed start also makes the next search set the DTA again.
  dtaSet = false;
  dosx::drop_critical_errors();
  if (r.flags & kCarry) return -1;
  r = DxRegs{};
  r.eax = 0x4D00;
  dos_call(r);
  // AL is the exit code; AH, how the program ended, is dropped.
  return int(r.eax & 0xFF);
}

uint16_t dos_psp_segment() { return __dx_header.pspSeg; }
