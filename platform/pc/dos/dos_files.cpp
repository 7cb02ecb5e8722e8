// The DOS file services on the emulated PC: handles, attributes, dates,
// directories, drives, free space, and the critical errors of the media.
#include <errno.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <ctime>

#include "platform/dos.h"
#include "platform/interrupts.h"
#include "platform/pc/dos/dos_state.h"
#include "platform/pc/machine.h"

namespace pc::dos {

namespace {

// Crash tests: DOSPC_KILL_AT=N in the host environment kills the process
// (SIGKILL: nothing flushed, no exit hook) on entry to its N-th DOS call
// that changes a file or a directory.
void file_change_point() {
  // The count is read from the environment once, on the first call, and falls by one per call:
  // with DOSPC_KILL_AT=3 it goes 3, 2, 1 and the third call is killed before it touches anything.
  // Unset or not a number gives 0, which leaves the countdown off.
  static long left = [] {
    const char* v = getenv("DOSPC_KILL_AT");
    return v ? atol(v) : 0L;
  }();
  if (left > 0 && --left == 0) raise(SIGKILL);
}

constexpr int kMaxRetries = 16;          // a handler that always says retry cannot hang us
// Outside the range of the fault codes. Zero cannot mean success here because code 0 is a real
// fault, the write-protected disk.
constexpr uint8_t kMediaOk = 0xFF;
constexpr int64_t kFreeCap = 2147450880;  // what DOS can report: 65535 clusters of 32 KB

// Asks the INT 24h handler about a media fault; returns its answer in AL.
uint8_t ask_handler(Machine& m, int drive, bool write, uint8_t code) {
  // With no handler installed the answer is 3, "fail", so the DOS call returns an error instead of
  // waiting for anyone.
  if (!m.vectors[0x24]) return 3;
  Regs r;
  // The register layout of INT 24h: bit 0 of AH tells a write from a read, AL holds the drive (0 =
  // A:), and the low byte of DI holds the fault code.
  r.ax = uint16_t((write ? 0x0100 : 0) | uint8_t(drive));
  r.di = code;
  call_interrupt(0x24, r);
  return r.al();
}

// Runs the condition until it reports no fault, letting the handler ask for
// retries; every other answer fails the call with the DOS error 19 + code.
template <typename Condition>
int media_check(Machine& m, int drive, bool write, Condition condition) {
  // The condition is evaluated afresh after each retry, so a disk the handler has put in meanwhile
  // is noticed. Answer 1 means retry; after kMaxRetries retries the fault is returned whatever the
  // handler says. Code 0 becomes DOS error 19 (write-protected), 2 becomes 21 (drive not ready)
  // and 15 becomes 34 (invalid disk change).
  for (int attempt = 0;; ++attempt) {
    uint8_t code = condition();
    if (code == kMediaOk) return 0;
    if (ask_handler(m, drive, write, code) != 1 || attempt >= kMaxRetries) return 19 + code;
  }
}

// Null for a number outside the table and for a free slot alike; the callers turn both into error
// 6, invalid handle. The result points into the table and belongs to it.
OpenFile* handle_of(DosState& s, int16_t h) {
  if (h < 0 || h >= kHandleCount || s.handles[h].kind == HandleKind::Free) return nullptr;
  return &s.handles[h];
}

// Hands out the lowest free number, as DOS does. The slot is not reserved until its kind is set,
// so the caller must fill it before anything else can allocate.
int alloc_handle(DosState& s) {
  for (int i = 0; i < kHandleCount; ++i)
    if (s.handles[i].kind == HandleKind::Free) return i;
  return -1;
}

// The disk a handle was opened on must still be in its drive.
int handle_media(Machine& m, OpenFile& f, bool write) {
  // The drive is looked at again on each attempt, because the INT 24h handler may change what is
  // inserted. f.disk is the index noted when the file was opened, so another disk in the same
  // drive counts as a fault even if it holds a file of the same name.
  return media_check(m, f.drive, write, [&]() -> uint8_t {
    Drive& d = m.dos->drives[f.drive];
    if (d.inserted < 0 || !disk_root(d.disks[d.inserted])) return 2;
    if (d.inserted != f.disk) return 15;  // invalid disk change
    // A file on a write-protected disk can be opened for writing; the refusal comes here, at the
    // first write, as fault 0 and thus error 19.
    if (write && !f.diskWritable) return 0;
    return kMediaOk;
  });
}

// Reserved device names answer in every directory, extension or not.
bool device_kind(const Machine& m, const std::string& name, HandleKind& kind) {
  std::string base = name.substr(0, name.find('.'));
  static const char* const sinks[] = {"NUL", "AUX", "PRN", "CLOCK$", "COM1", "COM2",
                                      "COM3", "COM4", "LPT1", "LPT2", "LPT3"};
  if (base == "CON") {
    kind = HandleKind::Console;
    return true;
  }
  for (const char* n : sinks)
    if (base == n) {
      kind = HandleKind::Null;
      return true;
    }
  // The expanded memory driver's device name exists only on a machine configured with such memory,
  // so a program that probes by opening it gets the right answer.
  if (base == "EMMXXXX0" && m.desc.emsKB > 0) {
    kind = HandleKind::Null;
    return true;
  }
  return false;
}

// The entry's host name is its DOS name: removing it leaves a directory's
// name index as it was.
bool upper_case_entry(const HostEntry& e) {
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is compared.
  size_t slash = e.entryPath.rfind('/');
  return e.entryPath.compare(slash + 1, std::string::npos, e.dosName) == 0;
}

// Avoids a double slash when the directory is the host's root. The directory must not be empty,
// since its last character is read.
std::string child_of(const std::string& dir, const std::string& name) {
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// What locate_parent found out about a path. The disk and root pointers refer to the drive's own
// data and are not owned. For a drive's root directory path.parts is empty and dir stays unset, so
// callers test for that before they use either.
struct Target {
  DosPath path;
  Disk* disk = nullptr;
  const std::string* root = nullptr;
  HostEntry dir;  // the directory holding the last component
};

// Parses a path naming one entry, checks the drive, resolves its directory.
int locate_parent(Machine& m, const char* path, bool write, Target& t) {
  // The order matters: the drive is checked, with its critical error if need be, before any host
  // directory is read. Success says nothing about the last component, which the caller looks up
  // itself.
  int err = parse_path(*m.dos, path, false, t.path);
  if (err) return err;
  err = drive_ready(m, t.path.drive, write, &t.disk);
  if (err) return err;
  t.root = disk_root(*t.disk);
  if (!t.root) return 21;
  if (t.path.parts.empty()) return 0;
  // For A\B\C.TXT this resolves A\B. Whatever goes wrong on the way is reported as 3, path not
  // found, which callers can tell from 2 for a missing file.
  err = resolve(*m.dos, *t.root, t.path, t.path.parts.size() - 1, t.dir);
  if (err) return 3;
  if (!S_ISDIR(t.dir.st.st_mode)) return 3;
  return 0;
}

// Takes a slot for a device, which has no host descriptor behind it. The slot is reset first so
// that nothing of an earlier file shows through; a full table gives error 4.
int open_device(DosState& s, HandleKind kind, int access, int16_t* handle) {
  int h = alloc_handle(s);
  if (h < 0) return 4;
  s.handles[h] = OpenFile();
  s.handles[h].kind = kind;
  s.handles[h].access = access;
  *handle = int16_t(h);
  return 0;
}

// Gives bytes back to a disk with a fixed free figure. A negative freeBytes means that the disk
// has none and the host file system is asked instead, so there is nothing to keep up to date.
void release_space(Disk* disk, int64_t bytes) {
  if (disk && disk->freeBytes >= 0 && bytes > 0) disk->freeBytes += bytes;
}

}  // namespace

// A drive that does not exist is error 15 at once, without asking the handler; a drive that exists
// but has no usable disk, or a protected one when writing, goes through media_check. The disk
// pointer is stored only on success and may be null if the caller does not need it.
int drive_ready(Machine& m, int drive, bool write, Disk** disk) {
  DosState& s = *m.dos;
  if (drive < 0 || drive >= 26 || !s.drives[drive].present) return 15;
  Drive& d = s.drives[drive];
  return media_check(m, drive, write, [&]() -> uint8_t {
    if (d.inserted < 0 || !disk_root(d.disks[d.inserted])) return 2;
    if (write && d.disks[d.inserted].readOnly) return 0;
    if (disk) *disk = &d.disks[d.inserted];
    return kMediaOk;
  });
}

void write_console(const void* data, size_t count) {
  // CX holds 16 bits, so longer output goes out in pieces: 70000 bytes become calls of 65535 and
  // 4465. Handle 1 is standard output. The result of the interrupt is not looked at, so the loop
  // ends after the given count in any case.
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (count > 0) {
    uint16_t n = count > 0xFFFF ? 0xFFFF : uint16_t(count);
    Regs r;
    r.ax = 0x4000;
    r.bx = 1;
    r.cx = n;
    r.buffer = const_cast<uint8_t*>(p);
    call_interrupt(0x21, r);
    p += n;
    count -= n;
  }
}

// The write itself, below INT 21h function 40h.
int write_handle(Machine& m, int16_t handle, const void* buffer, uint16_t count, uint16_t* done) {
  *done = 0;
  OpenFile* f = handle_of(*m.dos, handle);
  if (!f) return 6;
  // The access mode is checked before the kind, so a device opened for reading refuses output just
  // as a file does.
  if (f->access == DOS_OPEN_READ) return 5;
  if (f->kind == HandleKind::Null) {
    *done = count;
    return 0;
  }
  if (f->kind == HandleKind::Console) {
    const uint8_t* p = static_cast<const uint8_t*>(buffer);
    // Each character goes through INT 10h function 0Eh (teletype output, page 0, colour 7), so a
    // program that has hooked the video interrupt sees it too.
    for (uint16_t i = 0; i < count; ++i) {
      Regs r;
      r.ax = uint16_t(0x0E00 | p[i]);
      r.bx = 0x0007;
      call_interrupt(0x10, r);
    }
    *done = count;
    return 0;
  }
  int err = handle_media(m, *f, true);
  if (err) return err;
  Drive& drv = m.dos->drives[f->drive];
  // The handle's own disk, which handle_media has just confirmed to be the one in the drive.
  Disk* disk = &drv.disks[f->disk];
  struct stat st;
  // Position and size matter only to a write of nothing and to a disk with
  // a fixed free figure.
  off_t pos = 0;
  int64_t size = 0;
  if (count == 0 || disk->freeBytes >= 0) {
    pos = ::lseek(f->fd, 0, SEEK_CUR);
    if (pos < 0 || ::fstat(f->fd, &st) != 0) return 5;
    size = st.st_size;
  }
  if (count == 0) {
    // DOS: a write of nothing sets the end of the file here.
    int64_t grow = int64_t(pos) - size;
    // Extending a file is limited by the free figure. With size 1000, position 5000 and 1000 bytes
    // free, the growth of 4000 does not fit and the end is set at 2000. A position before the old
    // end makes the growth negative, and the subtraction below then gives the space back.
    if (disk->freeBytes >= 0 && grow > disk->freeBytes) pos = off_t(size + disk->freeBytes);
    if (::ftruncate(f->fd, pos) != 0) return errno_to_dos(errno);
    if (disk->freeBytes >= 0) disk->freeBytes -= int64_t(pos) - size;
  } else {
    size_t allowed = count;
    if (disk->freeBytes >= 0) {
      // Only growth past the old end costs space. With size 1000, position 900, count 300 and 150
      // bytes free, the growth is 200, so 50 are cut and 250 written. A gap counts as well: at
      // position 2000 with 500 free, a write of 100 would grow the file by 1100, and nothing is
      // written.
      int64_t grow = int64_t(pos) + count - size;
      if (grow > disk->freeBytes) {
        int64_t cut = grow - disk->freeBytes;
        allowed = cut >= count ? 0 : size_t(count - cut);
      }
    }
    const uint8_t* p = static_cast<const uint8_t*>(buffer);
    size_t written = 0;
    while (written < allowed) {
      ssize_t n = ::write(f->fd, p + written, allowed - written);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == ENOSPC) break;  // a full disk writes what fits
      if (n < 0) {
        // Once some bytes are out, a failure is reported as a short count with success, so the
        // caller learns how far the file got. The error code is returned only if nothing was
        // written.
        if (written > 0) break;
        return errno_to_dos(errno);
      }
      if (n == 0) break;
      written += size_t(n);
    }
    if (disk->freeBytes >= 0) {
      // Charged by what was really written, which may be less than what was allowed.
      int64_t grow = int64_t(pos) + int64_t(written) - size;
      if (grow > 0) disk->freeBytes -= grow;
    }
    *done = uint16_t(written);
  }
  // The archive bit is set on the first write through a handle; the flag spares later writes the
  // look at the file.
  if (!f->written) {
    f->written = true;
    if (::fstat(f->fd, &st) == 0) {
      uint8_t bits = get_attr_bits(*m.dos, f->hostPath, st);
      if (!(bits & DOS_ATTR_ARCHIVE)) set_attr_bits(*m.dos, f->hostPath, st, bits | DOS_ATTR_ARCHIVE);
    }
  }
  return 0;
}

}  // namespace pc::dos

using namespace pc::dos;
using pc::DosState;
using pc::HandleKind;
using pc::OpenFile;

int dos_open(const char* path, int access, int16_t* handle) {
  pc::Machine& m = pc::current();
  if (!handle) return 1;
  // The low three bits hold the access mode; the bits above them, sharing modes in DOS, are
  // ignored.
  int acc = access & 7;
  if (acc > DOS_OPEN_READWRITE) return 12;
  Target t;
  // Checked as a read even when write access is asked for, because opening a file on a
  // write-protected disk succeeds in DOS.
  int err = locate_parent(m, path, false, t);
  if (err) return err;
  if (t.path.parts.empty()) return 5;
  if (t.path.trailingSeparator) return 3;
  const std::string& name = t.path.parts.back();
  HandleKind kind;
  // Devices come before the lookup, so a host file called NUL is not reached. The directory in the
  // path must still exist, since locate_parent has already resolved it.
  if (device_kind(m, name, kind)) return open_device(*m.dos, kind, acc, handle);
  HostEntry e;
  if (!lookup(*m.dos, *t.root, t.dir.hostPath, name, e)) return 2;
  if (S_ISDIR(e.st.st_mode)) return 5;
  // A host file without any write bit is a read-only file to DOS.
  if (acc != DOS_OPEN_READ && (e.st.st_mode & 0222) == 0) return 5;
  bool writable = !t.disk->readOnly;
  int flags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY;
  // On a write-protected disk the host descriptor is read-only whatever access was asked for; the
  // handle keeps the requested mode, and handle_media stops a write before it gets to the
  // descriptor.
  if (acc == DOS_OPEN_READ || !writable) flags |= O_RDONLY;
  else flags |= acc == DOS_OPEN_WRITE ? O_WRONLY : O_RDWR;
  int fd = ::open(e.hostPath.c_str(), flags);
  if (fd < 0) return errno_to_dos(errno);
  struct stat st;
  // Checked on the open descriptor, so the answer is about the very file that will be read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return 5;
  }
  DosState& s = *m.dos;
  int h = alloc_handle(s);
  if (h < 0) {
    ::close(fd);
    return 4;
  }
  OpenFile& f = s.handles[h];
  f = OpenFile();
  f.kind = HandleKind::File;
  f.fd = fd;
  f.access = acc;
  f.diskWritable = writable;
  f.drive = t.path.drive;
  // Remembers which disk was in the drive, for the disk change check of later calls.
  f.disk = s.drives[t.path.drive].inserted;
  f.hostPath = e.hostPath;
  *handle = int16_t(h);
  return 0;
}

int dos_create(const char* path, uint16_t attributes, int16_t* handle) {
  file_change_point();
  pc::Machine& m = pc::current();
  if (!handle) return 1;
  if (attributes & (DOS_ATTR_VOLUME | DOS_ATTR_DIRECTORY)) return 5;
  Target t;
  int err = locate_parent(m, path, true, t);
  if (err) return err;
  if (t.path.parts.empty() || t.path.trailingSeparator) return 3;
  const std::string& name = t.path.parts.back();
  HandleKind kind;
  if (device_kind(m, name, kind)) return open_device(*m.dos, kind, DOS_OPEN_READWRITE, handle);
  DosState& s = *m.dos;
  // Tested before the host is touched: with a full table an existing file must not be truncated
  // nor a new one left behind. The slot itself is taken further down.
  if (alloc_handle(s) < 0) return 4;
  HostEntry e;
  int fd;
  std::string hostPath;
  if (lookup(*m.dos, *t.root, t.dir.hostPath, name, e)) {
    if (S_ISDIR(e.st.st_mode) || (e.st.st_mode & 0222) == 0) return 5;
    fd = ::open(e.hostPath.c_str(), O_RDWR | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno_to_dos(errno);
    // The size comes from the lookup, made before O_TRUNC emptied the file, so it is the amount of
    // space that became free.
    release_space(t.disk, e.st.st_size);
    hostPath = e.hostPath;
  } else {
    // New names are made upper case; an invisible host entry of that name
    // (a symlink leading out of the drive, say) is never written through.
    hostPath = child_of(t.dir.hostPath, name);
    fd = ::open(hostPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return errno == EEXIST ? 5 : errno_to_dos(errno);
    noted_own_change(s, t.dir.hostPath, true);
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return 5;
  }
  // Attributes recorded earlier are dropped before the new ones are stored. Hidden and system are
  // taken from the caller and archive is always added; read-only is kept in the host's mode bits
  // instead.
  forget_attr_bits(s, st);
  set_attr_bits(s, hostPath, st, uint8_t((attributes & (DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM)) | DOS_ATTR_ARCHIVE));
  // A read-only file is created so; the handle itself still writes.
  if (attributes & DOS_ATTR_READONLY) (void)::fchmod(fd, st.st_mode & 07555);
  int h = alloc_handle(s);
  OpenFile& f = s.handles[h];
  f = OpenFile();
  f.kind = HandleKind::File;
  f.fd = fd;
  f.access = DOS_OPEN_READWRITE;
  f.drive = t.path.drive;
  f.disk = s.drives[t.path.drive].inserted;
  f.hostPath = hostPath;
  // The archive bit is already set, so write_handle need not do it again.
  f.written = true;
  *handle = int16_t(h);
  return 0;
}

int dos_read(int16_t handle, void* buffer, uint16_t count, uint16_t* done) {
  pc::Machine& m = pc::current();
  uint16_t dummy;
  if (!done) done = &dummy;
  *done = 0;
  OpenFile* f = handle_of(*m.dos, handle);
  if (!f) return 6;
  if (f->access == DOS_OPEN_WRITE) return 5;
  // Devices read as end of file: success with a count of 0.
  if (f->kind != HandleKind::File) return 0;
  int err = handle_media(m, *f, false);
  if (err) return err;
  size_t got = 0;
  uint8_t* p = static_cast<uint8_t*>(buffer);
  // A host read may return less than asked for, whereas a DOS program takes a short count as the
  // end of the file. So it goes on until the count is met or the file ends; an error after some
  // bytes gives those bytes with success.
  while (got < count) {
    ssize_t n = ::read(f->fd, p + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (got > 0) break;
      return errno_to_dos(errno);
    }
    if (n == 0) break;
    got += size_t(n);
  }
  *done = uint16_t(got);
  return 0;
}

int dos_write(int16_t handle, const void* buffer, uint16_t count, uint16_t* done) {
  pc::Machine& m = pc::current();
  uint16_t dummy;
  if (!done) done = &dummy;
  *done = 0;
  OpenFile* f = handle_of(*m.dos, handle);
  if (!f) return 6;
  // A console handle opened for reading skips this branch and gets its error 5 from write_handle.
  // Without an INT 21h vector, output falls through to write_handle as well.
  if (f->kind == HandleKind::Console && f->access != DOS_OPEN_READ && m.vectors[0x21]) {
    // Screen output goes through the vector, where a program may hook it.
    Regs r;
    r.ax = 0x4000;
    r.bx = uint16_t(handle);
    r.cx = count;
    r.buffer = const_cast<void*>(buffer);
    call_interrupt(0x21, r);
    // Bit 0 of the flags is the carry, set on failure with the error in AX. A zero AX becomes 5,
    // so that a failure is not returned as success.
    if (r.flags & 1) return r.ax ? r.ax : 5;
    *done = r.ax;
    return 0;
  }
  if (f->kind == HandleKind::File) file_change_point();
  return write_handle(m, handle, buffer, count, done);
}

int dos_seek(int16_t handle, int32_t offset, int origin, int32_t* position) {
  pc::Machine& m = pc::current();
  OpenFile* f = handle_of(*m.dos, handle);
  if (!f) return 6;
  int whence = origin == DOS_SEEK_SET ? SEEK_SET : origin == DOS_SEEK_CUR ? SEEK_CUR
             : origin == DOS_SEEK_END ? SEEK_END : -1;
  if (whence < 0) return 1;
  // Devices have no position; they accept a valid seek and report 0.
  if (f->kind != HandleKind::File) {
    if (position) *position = 0;
    return 0;
  }
  // Kept because the position has already moved by the time the new one proves too large for the
  // caller's 32-bit result; it is then put back. A seek to before the start fails in the host and
  // moves nothing.
  off_t old = ::lseek(f->fd, 0, SEEK_CUR);
  off_t r = ::lseek(f->fd, off_t(offset), whence);
  if (r < 0) return 25;
  if (r > INT32_MAX) {
    ::lseek(f->fd, old, SEEK_SET);
    return 25;
  }
  if (position) *position = int32_t(r);
  return 0;
}

// There is no media check, so a file can be closed after its disk has been taken out. The slot is
// freed even when the host reports an error.
int dos_close(int16_t handle) {
  pc::Machine& m = pc::current();
  OpenFile* f = handle_of(*m.dos, handle);
  if (!f) return 6;
  int err = 0;
  if (f->kind == HandleKind::File) {
    if (f->timeSet) {
      // The date given with 5701h holds even after later writes, as in DOS.
      struct timespec ts[2];
      ts[0].tv_sec = 0;
      ts[0].tv_nsec = UTIME_OMIT;
      ts[1].tv_sec = time_t(unpack_time(f->date, f->time));
      ts[1].tv_nsec = 0;
      (void)::futimens(f->fd, ts);
    }
    // On Linux the descriptor is gone even when close reports EINTR, so that is neither an error
    // nor a reason to try again.
    if (::close(f->fd) != 0 && errno != EINTR) err = 5;
  }
  *f = OpenFile();
  return err;
}

int dos_commit(int16_t handle) {
  file_change_point();
  pc::Machine& m = pc::current();
  OpenFile* f = handle_of(*m.dos, handle);
  if (!f) return 6;
  if (f->kind != HandleKind::File) return 0;
  // Checked as a write: the right disk must be in the drive and the file must have been opened
  // while it was writable.
  int err = handle_media(m, *f, true);
  if (err) return err;
  if (::fsync(f->fd) != 0) return errno_to_dos(errno);
  return 0;
}

int dos_get_attributes(const char* path, uint16_t* attributes) {
  pc::Machine& m = pc::current();
  Target t;
  int err = locate_parent(m, path, false, t);
  if (err) return err;
  uint16_t a;
  // The root has no entry of its own to look up, so its attributes are fixed.
  if (t.path.parts.empty()) {
    a = DOS_ATTR_DIRECTORY;
  } else {
    HostEntry e;
    if (!lookup(*m.dos, *t.root, t.dir.hostPath, t.path.parts.back(), e)) return 2;
    if (t.path.trailingSeparator && !S_ISDIR(e.st.st_mode)) return 3;
    a = dos_attributes(*m.dos, e);
  }
  if (attributes) *attributes = a;
  return 0;
}

int dos_set_attributes(const char* path, uint16_t attributes) {
  file_change_point();
  pc::Machine& m = pc::current();
  if (attributes & (DOS_ATTR_VOLUME | DOS_ATTR_DIRECTORY)) return 5;
  Target t;
  int err = locate_parent(m, path, true, t);
  if (err) return err;
  if (t.path.parts.empty()) return 5;
  HostEntry e;
  if (!lookup(*m.dos, *t.root, t.dir.hostPath, t.path.parts.back(), e)) return 2;
  DosState& s = *m.dos;
  // For a directory all bits are merely recorded and the host's mode stays as it is, because
  // taking write permission away would stop files from being created in it.
  if (S_ISDIR(e.st.st_mode)) {
    set_attr_bits(s, e.hostPath, e.st, uint8_t(attributes));
    return 0;
  }
  // For a file, read-only is the absence of all host write bits. Setting it turns mode 0644 into
  // 0444; clearing it turns 0444 into 0644, with only the owner's write bit restored. The
  // permission is taken away last, after the other bits are stored.
  bool readOnly = attributes & DOS_ATTR_READONLY;
  mode_t mode = e.st.st_mode & 07777;
  // Writable first, so that the extended attribute can be written.
  if (!readOnly && (mode & 0222) == 0 && ::chmod(e.hostPath.c_str(), mode | S_IWUSR) != 0)
    return errno_to_dos(errno);
  set_attr_bits(s, e.hostPath, e.st, uint8_t(attributes & ~DOS_ATTR_READONLY));
  if (readOnly && (mode & 0222) != 0 && ::chmod(e.hostPath.c_str(), mode & 07555) != 0)
    return errno_to_dos(errno);
  return 0;
}

int dos_get_file_time(int16_t handle, uint16_t* date, uint16_t* time) {
  pc::Machine& m = pc::current();
  OpenFile* f = handle_of(*m.dos, handle);
  if (!f) return 6;
  uint16_t d, t;
  if (f->kind == HandleKind::File) {
    struct stat st;
    if (::fstat(f->fd, &st) != 0) return 5;
    pack_time(int64_t(st.st_mtime), &d, &t);
  } else {
    // A device has no file date, so it answers with the current time.
    pack_time(int64_t(std::time(nullptr)), &d, &t);
  }
  if (date) *date = d;
  if (time) *time = t;
  return 0;
}

int dos_set_file_time(int16_t handle, uint16_t date, uint16_t time) {
  file_change_point();
  pc::Machine& m = pc::current();
  OpenFile* f = handle_of(*m.dos, handle);
  if (!f) return 6;
  if (f->kind != HandleKind::File) return 0;
  int err = handle_media(m, *f, true);
  if (err) return err;
  struct timespec ts[2];
  ts[0].tv_sec = 0;
  // UTIME_OMIT leaves the access time alone; only the modification time is set.
  ts[0].tv_nsec = UTIME_OMIT;
  ts[1].tv_sec = time_t(unpack_time(date, time));
  ts[1].tv_nsec = 0;
  if (::futimens(f->fd, ts) != 0) return errno_to_dos(errno);
  // Remembered so that dos_close can set the date once more, since a later write would move the
  // host's modification time on.
  f->timeSet = true;
  f->date = date;
  f->time = time;
  return 0;
}

int dos_delete(const char* path) {
  file_change_point();
  pc::Machine& m = pc::current();
  Target t;
  int err = locate_parent(m, path, true, t);
  if (err) return err;
  if (t.path.parts.empty()) return 5;
  if (t.path.trailingSeparator) return 3;
  HostEntry e;
  if (!lookup(*m.dos, *t.root, t.dir.hostPath, t.path.parts.back(), e)) return 2;
  if (S_ISDIR(e.st.st_mode) || (e.st.st_mode & 0222) == 0) return 5;
  struct stat entry;
  // entryPath is the directory entry itself, so for a symbolic link only the link is removed. The
  // file it leads to still exists, and its attributes and space are therefore left as they are.
  bool link = ::lstat(e.entryPath.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode);
  if (::unlink(e.entryPath.c_str()) != 0) return errno_to_dos(errno);
  noted_own_change(*m.dos, t.dir.hostPath, upper_case_entry(e));
  if (!link) {
    forget_attr_bits(*m.dos, e.st);
    release_space(t.disk, e.st.st_size);
  }
  return 0;
}

int dos_rename(const char* from, const char* to) {
  file_change_point();
  pc::Machine& m = pc::current();
  Target a, b;
  int err = locate_parent(m, from, true, a);
  if (err) return err;
  // The new path is parsed on its own first, so that a rename to another drive fails with 17
  // before that drive is checked and could raise a critical error.
  DosPath target;
  err = parse_path(*m.dos, to, false, target);
  if (err) return err;
  if (target.drive != a.path.drive) return 17;
  err = locate_parent(m, to, true, b);
  if (err) return err;
  if (a.path.parts.empty() || b.path.parts.empty()) return 5;
  HostEntry src;
  if (!lookup(*m.dos, *a.root, a.dir.hostPath, a.path.parts.back(), src)) return 2;
  const std::string& newName = b.path.parts.back();
  HostEntry clash;
  // rename(2) would silently replace an existing file, so a taken name is refused beforehand. This
  // also refuses renaming an entry to the name it already has.
  if (lookup(*m.dos, *b.root, b.dir.hostPath, newName, clash)) return 5;
  HandleKind kind;
  if (device_kind(m, newName, kind)) return 5;
  // Directories are renamed in place only, as DOS does.
  if (S_ISDIR(src.st.st_mode) && a.dir.hostPath != b.dir.hostPath) return 5;
  std::string dest = child_of(b.dir.hostPath, newName);
  struct stat any;
  if (::lstat(dest.c_str(), &any) == 0) return 5;  // an invisible host entry holds the name
  if (::rename(src.entryPath.c_str(), dest.c_str()) != 0) return errno_to_dos(errno);
  noted_own_change(*m.dos, a.dir.hostPath, upper_case_entry(src));
  noted_own_change(*m.dos, b.dir.hostPath, true);
  // What is remembered about paths below a renamed directory no longer holds, so all of it is
  // dropped.
  if (S_ISDIR(src.st.st_mode)) forget_host_state(*m.dos);
  return 0;
}

// Puts `from` in the place of `to` in one step. An old file under `to` survives as `keepAs` if
// that is given, and otherwise is lost; without an old file `keepAs` is ignored. Both paths must
// be on one drive.
int dos_replace(const char* from, const char* to, const char* keepAs) {
  file_change_point();
  pc::Machine& m = pc::current();
  Target a, b;
  int err = locate_parent(m, from, true, a);
  if (err) return err;
  err = locate_parent(m, to, true, b);
  if (err) return err;
  if (a.path.parts.empty() || b.path.parts.empty()) return 5;
  if (b.path.drive != a.path.drive) return 17;
  HostEntry src;
  if (!lookup(*m.dos, *a.root, a.dir.hostPath, a.path.parts.back(), src)) return 2;
  if (!S_ISREG(src.st.st_mode)) return 5;
  const std::string& name = b.path.parts.back();
  HandleKind kind;
  if (device_kind(m, name, kind)) return 5;
  HostEntry old;
  bool hasOld = lookup(*m.dos, *b.root, b.dir.hostPath, name, old);
  std::string dest = child_of(b.dir.hostPath, name);
  struct stat any;
  if (hasOld) {
    if (!S_ISREG(old.st.st_mode) || (old.st.st_mode & 0222) == 0) return 5;
    // The existing entry is replaced under its own host spelling. With the upper case name as the
    // target, a lower case host file would remain beside the new one.
    dest = old.entryPath;
  } else if (::lstat(dest.c_str(), &any) == 0) {
    return 5;  // an invisible host entry holds the name
  }
  // The old file takes its second name first, so that the name `to` is
  // never missing: rename(2) replaces it in one step.
  std::string kept;
  if (hasOld && keepAs) {
    Target k;
    err = locate_parent(m, keepAs, true, k);
    if (err) return err;
    if (k.path.parts.empty() || k.path.drive != a.path.drive) return 5;
    HostEntry clash;
    if (lookup(*m.dos, *k.root, k.dir.hostPath, k.path.parts.back(), clash)) return 5;
    kept = child_of(k.dir.hostPath, k.path.parts.back());
    if (::lstat(kept.c_str(), &any) == 0) return 5;
    // A hard link gives the old contents a second name while `to` still leads to them; the rename
    // below then takes over the first name only.
    if (::link(old.entryPath.c_str(), kept.c_str()) != 0) return errno_to_dos(errno);
    noted_own_change(*m.dos, k.dir.hostPath, true);
  }
  if (::rename(src.entryPath.c_str(), dest.c_str()) != 0) {
    // errno is saved before the unlink that undoes the second name, since that call may change it.
    int e = errno;
    if (!kept.empty()) ::unlink(kept.c_str());
    return errno_to_dos(e);
  }
  noted_own_change(*m.dos, a.dir.hostPath, upper_case_entry(src));
  noted_own_change(*m.dos, b.dir.hostPath, true);
  // Only when no second name was kept has the old file really gone, so only then are its
  // attributes forgotten and its space given back.
  if (hasOld && kept.empty()) {
    forget_attr_bits(*m.dos, old.st);
    release_space(b.disk, old.st.st_size);
  }
  return 0;
}

int dos_mkdir(const char* path) {
  file_change_point();
  pc::Machine& m = pc::current();
  Target t;
  int err = locate_parent(m, path, true, t);
  if (err) return err;
  if (t.path.parts.empty()) return 5;
  const std::string& name = t.path.parts.back();
  HostEntry e;
  HandleKind kind;
  // A device name cannot become a directory, because opening it would lead to the device.
  if (lookup(*m.dos, *t.root, t.dir.hostPath, name, e) || device_kind(m, name, kind)) return 5;
  std::string made = child_of(t.dir.hostPath, name);
  if (::mkdir(made.c_str(), 0777) != 0) return errno == EEXIST ? 5 : errno_to_dos(errno);
  noted_own_change(*m.dos, t.dir.hostPath, true);
  noted_new_directory(*m.dos, made);
  return 0;
}

int dos_rmdir(const char* path) {
  file_change_point();
  pc::Machine& m = pc::current();
  Target t;
  int err = locate_parent(m, path, true, t);
  if (err) return err;
  if (t.path.parts.empty()) return 16;
  HostEntry e;
  if (!lookup(*m.dos, *t.root, t.dir.hostPath, t.path.parts.back(), e)) return 3;
  if (!S_ISDIR(e.st.st_mode)) return 3;
  if (e.entryPath != e.hostPath) return 5;  // a symlink: not a directory of this disk
  std::string dos = join_parts(t.path.parts, t.path.parts.size());
  const std::string& cwd = m.dos->drives[t.path.drive].cwd;
  // Neither the drive's current directory nor one above it can be removed. For A\B the comparison
  // uses A\B\, so a current directory of A\B\C matches while A\BC does not.
  if (cwd == dos || cwd.compare(0, dos.size() + 1, dos + "\\") == 0) return 16;
  if (::rmdir(e.hostPath.c_str()) != 0) return errno == ENOTEMPTY || errno == EEXIST ? 5 : errno_to_dos(errno);
  noted_own_change(*m.dos, t.dir.hostPath, upper_case_entry(e));
  // The removed directory's name index and the resolved paths would otherwise still lead to a
  // place that is gone.
  m.dos->nameIndexes.erase(e.hostPath);
  m.dos->resolved.clear();
  forget_attr_bits(*m.dos, e.st);
  return 0;
}

// Sets the current directory of the drive named in the path without making that drive current.
// Nothing changes in the host process; the root is stored as an empty string.
int dos_chdir(const char* path) {
  pc::Machine& m = pc::current();
  Target t;
  int err = locate_parent(m, path, false, t);
  if (err) return err;
  if (!t.path.parts.empty()) {
    HostEntry e;
    if (!lookup(*m.dos, *t.root, t.dir.hostPath, t.path.parts.back(), e) || !S_ISDIR(e.st.st_mode)) return 3;
  }
  std::string cwd = join_parts(t.path.parts, t.path.parts.size());
  // 63 characters and the terminating zero fill the 64 bytes a caller of dos_getcwd provides.
  if (cwd.size() > 63) return 3;
  m.dos->drives[t.path.drive].cwd = cwd;
  return 0;
}

// Drive 0 is the current one and 1 is A:. The text has neither drive letter nor leading backslash,
// and the buffer needs room for 64 bytes. The answer comes from memory, so an empty drive raises
// no critical error.
int dos_getcwd(uint8_t drive, char* buffer) {
  pc::Machine& m = pc::current();
  DosState& s = *m.dos;
  int idx = drive == 0 ? s.currentDrive : drive - 1;
  if (idx < 0 || idx >= 26 || !s.drives[idx].present) return 15;
  if (buffer) {
    const std::string& cwd = s.drives[idx].cwd;
    size_t n = cwd.size() < 63 ? cwd.size() : 63;
    std::memcpy(buffer, cwd.data(), n);
    buffer[n] = 0;
  }
  return 0;
}

uint8_t dos_get_drive() { return pc::current().dos->currentDrive; }

uint8_t dos_set_drive(uint8_t drive) {
  DosState& s = *pc::current().dos;
  // An unknown drive is ignored without an error; a caller that needs to know compares
  // dos_get_drive afterwards, as the command interpreter does.
  if (drive < 26 && s.drives[drive].present) s.currentDrive = drive;
  int last = 0;
  for (int i = 0; i < 26; ++i)
    if (s.drives[i].present) last = i + 1;
  // The return value counts drive letters up to the last one present, but at least 5: with only A:
  // and C: the last is 3 and the answer is 5.
  return uint8_t(last < 5 ? 5 : last);
}

int dos_free_space(uint8_t drive, uint16_t* sectorsPerCluster, uint16_t* freeClusters,
                   uint16_t* bytesPerSector, uint16_t* totalClusters) {
  pc::Machine& m = pc::current();
  DosState& s = *m.dos;
  int idx = drive == 0 ? s.currentDrive : drive - 1;
  pc::Disk* disk = nullptr;
  int err = drive_ready(m, idx, false, &disk);
  if (err) return err;
  int64_t freeB, totalB;
  if (disk->freeBytes >= 0) {
    freeB = disk->freeBytes;
    // The total is raised to the free figure if it is smaller, so that a disk cannot have more
    // free than it holds.
    totalB = disk->totalBytes > freeB ? disk->totalBytes : freeB;
  } else {
    struct statvfs v;
    const std::string* root = disk_root(*disk);
    if (!root || ::statvfs(root->c_str(), &v) != 0) return 21;
    freeB = int64_t(v.f_bavail) * int64_t(v.f_frsize);
    totalB = int64_t(v.f_blocks) * int64_t(v.f_frsize);
  }
  // At the cap, clusters of 32 KB give exactly 65535, the largest count that fits the 16-bit
  // results.
  if (freeB > kFreeCap) freeB = kFreeCap;
  if (totalB > kFreeCap) totalB = kFreeCap;
  if (freeB > totalB) totalB = freeB;
  // The cluster size doubles until the total fits 16 bits. For 100 MB, 512-byte clusters would
  // give 204800 and 1 KB ones 102400, so it stops at 4 sectors with 51200 clusters.
  int64_t spc = 1;
  while (spc < 64 && totalB / (512 * spc) > 65535) spc *= 2;
  int64_t cluster = 512 * spc;
  int64_t total = totalB / cluster, fr = freeB / cluster;
  if (sectorsPerCluster) *sectorsPerCluster = uint16_t(spc);
  if (bytesPerSector) *bytesPerSector = 512;
  if (freeClusters) *freeClusters = uint16_t(fr > 65535 ? 65535 : fr);
  if (totalClusters) *totalClusters = uint16_t(total > 65535 ? 65535 : total);
  return 0;
}
