// The system calls under newlib in the 32-bit image: files through INT 21h
// and the transfer buffer, the heap the stub found and grows, the process
// exit.
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <signal.h>
#include <unistd.h>

#include "platform/dos/ext/dx.h"

#undef errno
// Turns newlib's calls into INT 21h services: a function fills a DxRegs, and dos_call runs it and
// turns a set carry flag into errno and -1. Paths and file data cross through the one transfer
// buffer, from its offset 0, so each use overwrites what the last one left there. Longer reads and
// writes are cut into pieces of at most xferSize bytes. The heap is the image's own memory: sbrk
// moves heapTop between heapStart and heapEnd and asks the extender for more when that runs short.
extern "C" int errno;

namespace {

// DOS error codes as errno values, for the few callers that look.
int dos_errno(uint32_t code) {
  switch (code & 0xFFFF) {
    case 2:
    case 3:
      return ENOENT;
    case 4:
      return EMFILE;
    case 5:
      return EACCES;
    case 6:
      return EBADF;
    case 8:
      return ENOMEM;
    case 0x0F:
      return ENODEV;
    case 0x50:
      return EEXIST;
    default:
      return EIO;
  }
}

// The block is input and output at once: after a success the caller reads its results from r. With
// carry set, AX holds an error code and not a result.
int dos_call(DxRegs& r) {
  dx_int(0x21, &r);
  if (r.flags & kCarry) {
    errno = dos_errno(r.eax);
    return -1;
  }
  return 0;
}

// A path in the transfer buffer, or -1 when it does not fit.
int put_path(const char* path) {
  size_t n = strlen(path);
  // At most 127 characters plus the closing zero. Callers leave EDX at zero, so DS:DX points at
  // the path.
  if (n >= 128) {
    errno = ENAMETOOLONG;
    return -1;
  }
  memcpy(dx_xfer(), path, n + 1);
  return 0;
}

// Bit 7 of DX marks a character device. A failed call counts as no device.
bool is_device(int fd) {
  DxRegs r{};
  r.eax = 0x4400;
  r.ebx = uint32_t(fd);
  return dos_call(r) == 0 && (r.edx & 0x80);
}

// An empty piece makes no DOS call at all. That matters, as function 40h with CX = 0 sets the end
// of the file at the current position.
int write_raw(int fd, const char* data, size_t len) {
  size_t done = 0;
  while (done < len) {
    size_t chunk = len - done;
    if (chunk > __dx_header.xferSize) chunk = __dx_header.xferSize;
    memcpy(dx_xfer(), data + done, chunk);
    DxRegs r{};
    r.eax = 0x4000;
    r.ebx = uint32_t(fd);
    r.ecx = uint32_t(chunk);
    r.ds = __dx_header.xferSeg;
    if (dos_call(r) < 0) return -1;
    done += r.eax & 0xFFFF;
    if ((r.eax & 0xFFFF) < chunk) break;  // disk full
  }
  return int(done);
}

char* heapTop = nullptr;

}  // namespace

extern "C" {

int errno;

int open(const char* path, int flags, ...) {
  if (put_path(path) < 0) return -1;
  int access = flags & O_ACCMODE;
  DxRegs r{};
  r.ds = __dx_header.xferSeg;
  r.eax = 0x3D00 | uint32_t(access == O_WRONLY ? 1 : access == O_RDWR ? 2 : 0);
  // With both O_CREAT and O_TRUNC the open is skipped, because 3C00h creates the file or empties
  // an existing one.
  bool opened = !((flags & O_CREAT) && (flags & O_TRUNC)) && dos_call(r) == 0;
  if (!opened) {
    if (!(flags & O_CREAT)) return -1;
    r = DxRegs{};
    r.ds = __dx_header.xferSeg;
    r.eax = 0x3C00;
    if (dos_call(r) < 0) return -1;
  }
  int fd = int(r.eax & 0xFFFF);
  // DOS has no append mode, so the file is only positioned at its end once, here.
  if (flags & O_APPEND) lseek(fd, 0, SEEK_END);
  return fd;
}

int close(int fd) {
  DxRegs r{};
  r.eax = 0x3E00;
  r.ebx = uint32_t(fd);
  return dos_call(r);
}

int read(int fd, void* buffer, size_t size) {
  char* data = static_cast<char*>(buffer);
  int len = int(size);
  int done = 0;
  while (done < len) {
    int chunk = len - done;
    if (chunk > __dx_header.xferSize) chunk = __dx_header.xferSize;
    DxRegs r{};
    r.eax = 0x3F00;
    r.ebx = uint32_t(fd);
    r.ecx = uint32_t(chunk);
    r.ds = __dx_header.xferSeg;
    // Bytes already copied are reported first; -1 means that nothing was read.
    if (dos_call(r) < 0) return done ? done : -1;
    int got = int(r.eax & 0xFFFF);
    memcpy(data + done, dx_xfer(), size_t(got));
    done += got;
    if (got < chunk) break;
  }
  return done;
}

// Standard output and error are text streams: "\n" goes out as CR LF.
int write(int fd, const void* buffer, size_t size) {
  const char* data = static_cast<const char*>(buffer);
  int len = int(size);
  if (fd != 1 && fd != 2) return write_raw(fd, data, size_t(len));
  int start = 0;
  for (int i = 0; i < len; ++i) {
    if (data[i] != '\n') continue;
    // "a\nb" goes out as "a", CR LF and "b", yet the result is 3, the caller's own count.
    if (write_raw(fd, data + start, size_t(i - start)) < 0 || write_raw(fd, "\r\n", 2) < 0) return -1;
    start = i + 1;
  }
  if (write_raw(fd, data + start, size_t(len - start)) < 0) return -1;
  return len;
}

off_t lseek(int fd, off_t offset, int whence) {
  DxRegs r{};
  r.eax = 0x4200 | uint32_t(whence & 3);
  r.ebx = uint32_t(fd);
  r.ecx = uint32_t(offset) >> 16;
  r.edx = uint32_t(offset) & 0xFFFF;
  if (dos_call(r) < 0) return -1;
  return off_t(((r.edx & 0xFFFF) << 16) | (r.eax & 0xFFFF));
}

int isatty(int fd) { return is_device(fd) ? 1 : 0; }

// Only the mode is filled in; the size and the times stay zero.
int fstat(int fd, struct stat* st) {
  memset(st, 0, sizeof *st);
  st->st_mode = is_device(fd) ? S_IFCHR : S_IFREG;
  return 0;
}

int unlink(const char* path) {
  if (put_path(path) < 0) return -1;
  DxRegs r{};
  r.eax = 0x4100;
  r.ds = __dx_header.xferSeg;
  return dos_call(r);
}

void* sbrk(ptrdiff_t increment) {
  char* base = reinterpret_cast<char*>(uintptr_t(__dx_header.heapStart));
  char* end = reinterpret_cast<char*>(uintptr_t(__dx_header.heapEnd));
  if (!heapTop) heapTop = base;
  // The extender takes more memory only when the heap needs it.
  if (increment > end - heapTop)
    end = reinterpret_cast<char*>(uintptr_t(dx_grow(uint32_t(increment - (end - heapTop)))));
  if (increment > end - heapTop || increment < base - heapTop) {
    errno = ENOMEM;
    return reinterpret_cast<void*>(-1);
  }
  char* old = heapTop;
  heapTop += increment;
  return old;
}

void _exit(int status) { dx_exit(status); }

pid_t getpid() { return 1; }

int kill(pid_t, int) {
  errno = EINVAL;
  return -1;
}

}  // extern "C"
