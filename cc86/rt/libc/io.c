/* Files and far memory over INT 21h. */
#include <dos86.h>
#include <errno.h>
#include <string.h>

/* Each routine clears a register block, puts the DOS function number in the high byte of ax, loads
   its arguments and raises INT 21h. Pointers travel as 16-bit offsets into our data segment. Most
   go through call(), which turns a set carry flag into -1 and errno, so ax holds a result only
   when call() gives 0. */
int errno;

static int call(struct cc86_regs* r) {
  if (__cc86_int21(r)) {
    errno = (int)r->ax;
    return -1;
  }
  return 0;
}

int open(const char* path, int flags) {
  struct cc86_regs r;
  memset(&r, 0, sizeof r);
  /* Function 3Ch empties a file that exists, so without O_TRUNC the plain open comes first. Only
     error 2, file not found, together with O_CREAT falls through to creation: flags 102h first try
     ax = 3D02h. */
  if (!(flags & O_TRUNC)) {
    r.ax = 0x3D00u | (unsigned)(flags & 3);
    r.dx = (unsigned)path;
    if (__cc86_int21(&r) == 0) return (int)r.ax;
    if (!(flags & O_CREAT) || r.ax != 2) {
      errno = (int)r.ax;
      return -1;
    }
  }
  if (!(flags & O_CREAT)) {
    errno = EINVAL;
    return -1;
  }
  memset(&r, 0, sizeof r);
  r.ax = 0x3C00u;
  r.dx = (unsigned)path;
  return call(&r) ? -1 : (int)r.ax;
}

int close(int fd) {
  struct cc86_regs r;
  memset(&r, 0, sizeof r);
  r.ax = 0x3E00u;
  r.bx = (unsigned)fd;
  return call(&r);
}

static int transfer(unsigned function, int fd, const void* buf, unsigned n) {
  struct cc86_regs r;
  memset(&r, 0, sizeof r);
  r.ax = function;
  r.bx = (unsigned)fd;
  r.cx = n;
  r.dx = (unsigned)buf;
  return call(&r) ? -1 : (int)r.ax;
}

int read(int fd, void* buf, unsigned n) { return transfer(0x3F00u, fd, buf, n); }
int write(int fd, const void* buf, unsigned n) { return transfer(0x4000u, fd, buf, n); }

long lseek(int fd, long offset, int whence) {
  struct cc86_regs r;
  memset(&r, 0, sizeof r);
  r.ax = 0x4200u | (unsigned)(whence & 3);
  r.bx = (unsigned)fd;
  /* The offset goes in CX:DX, so -2 is sent as FFFFh:FFFEh. */
  r.cx = (unsigned)((unsigned long)offset >> 16);
  r.dx = (unsigned)offset;
  if (call(&r)) return -1;
  return (long)((unsigned long)r.dx << 16 | r.ax);
}

int unlink(const char* path) {
  struct cc86_regs r;
  memset(&r, 0, sizeof r);
  r.ax = 0x4100u;
  r.dx = (unsigned)path;
  return call(&r);
}

int rename(const char* from, const char* to) {
  struct cc86_regs r;
  memset(&r, 0, sizeof r);
  r.ax = 0x5600u;
  r.dx = (unsigned)from;
  r.di = (unsigned)to;
  /* DOS takes the new name from ES:DI, so ES must name our data segment too. */
  r.es = __cc86_ds();
  return call(&r);
}

unsigned far_alloc(unsigned paragraphs) {
  struct cc86_regs r;
  memset(&r, 0, sizeof r);
  r.ax = 0x4800u;
  r.bx = paragraphs;
  return call(&r) ? 0 : r.ax;
}

void far_free(unsigned segment) {
  struct cc86_regs r;
  memset(&r, 0, sizeof r);
  r.ax = 0x4900u;
  r.es = segment;
  call(&r);
}
