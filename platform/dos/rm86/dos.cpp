// DOS services of the real-mode back end: INT 21h straight from the
// program, paths and data in our own data segment (DS), and the held copy
// in a block of far memory so that copied data never passes through it.
#include "platform/dos.h"

#include <stdlib.h>
#include <string.h>

#include "platform/dos/rm86/rm86.h"

using rm86::dos_call;

namespace {

inline unsigned near(const void* p) { return unsigned(uintptr_t(p)); }

int path_call(unsigned ax, const char* path, cc86_regs& r) {
  r.ax = ax;
  r.dx = near(path);
  return dos_call(r);
}

// The DTA find first/next use, in our data, set before each search: a
// child program or a resident hook may have moved it in between.
uint8_t g_dta[43];
void set_dta() {
  cc86_regs r = {};
  r.ax = 0x1A00;
  r.dx = near(g_dta);
  dos_call(r);
}

void take_find(DosFind* find) {
  memcpy(find->reserved, g_dta, 43);
  find->attributes = g_dta[21];
  memcpy(&find->time, g_dta + 22, 2);
  memcpy(&find->date, g_dta + 24, 2);
  memcpy(&find->size, g_dta + 26, 4);
  memcpy(find->name, g_dta + 30, 13);
  find->name[12] = 0;
}

// The held copy's buffer: 62 sectors of far memory, taken when first
// needed and given back while a child runs.
constexpr uint16_t kHeldBytes = 31744;
uint16_t g_heldSegment = 0;

bool held_buffer() {
  if (!g_heldSegment) g_heldSegment = uint16_t(far_alloc(kHeldBytes / 16));
  return g_heldSegment != 0;
}

int held_call(unsigned ax, int16_t handle, uint16_t count, uint16_t* done) {
  *done = 0;
  if (!held_buffer()) return 8;  // insufficient memory
  cc86_regs r = {};
  r.ax = ax;
  r.bx = uint16_t(handle);
  r.cx = count < kHeldBytes ? count : kHeldBytes;
  r.dx = 0;
  int err = rm86::dos_call_ds(r, g_heldSegment);
  if (!err) *done = uint16_t(r.ax);
  return err;
}

}  // namespace

namespace rm86 {
void release_far_buffers() {
  if (g_heldSegment) far_free(g_heldSegment);
  g_heldSegment = 0;
}
}  // namespace rm86

int dos_open(const char* path, int access, int16_t* handle) {
  cc86_regs r = {};
  int err = path_call(0x3D00u | unsigned(access & 3), path, r);
  if (!err) *handle = int16_t(r.ax);
  return err;
}

int dos_create(const char* path, uint16_t attributes, int16_t* handle) {
  cc86_regs r = {};
  r.cx = attributes;
  int err = path_call(0x3C00, path, r);
  if (!err) *handle = int16_t(r.ax);
  return err;
}

namespace {

// Read (3Fh) or write (40h) of count bytes at buffer in our own data.
int transfer(unsigned ax, int16_t handle, const void* buffer, uint16_t count, uint16_t* done) {
  cc86_regs r = {};
  r.ax = ax;
  r.bx = uint16_t(handle);
  r.cx = count;
  r.dx = near(buffer);
  int err = dos_call(r);
  if (done) *done = err ? 0 : uint16_t(r.ax);
  return err;
}

}  // namespace

int dos_read(int16_t handle, void* buffer, uint16_t count, uint16_t* done) {
  return transfer(0x3F00, handle, buffer, count, done);
}

// A write of no bytes sets the end of the file: it reaches DOS as it is.
int dos_write(int16_t handle, const void* buffer, uint16_t count, uint16_t* done) {
  return transfer(0x4000, handle, buffer, count, done);
}

// No room when DOS has no block for it: the copy then goes through our data.
uint16_t dos_held_room() { return held_buffer() ? kHeldBytes : 0; }
int dos_read_held(int16_t handle, uint16_t count, uint16_t* done) { return held_call(0x3F00, handle, count, done); }
int dos_write_held(int16_t handle, uint16_t count, uint16_t* done) { return held_call(0x4000, handle, count, done); }

int dos_seek(int16_t handle, int32_t offset, int origin, int32_t* position) {
  cc86_regs r = {};
  r.ax = 0x4200u | unsigned(origin & 3);
  r.bx = uint16_t(handle);
  r.cx = uint16_t(uint32_t(offset) >> 16);
  r.dx = uint16_t(uint32_t(offset));
  int err = dos_call(r);
  if (!err && position) *position = int32_t(uint32_t(r.dx) << 16 | r.ax);
  return err;
}

int dos_close(int16_t handle) {
  cc86_regs r = {};
  r.ax = 0x3E00;
  r.bx = uint16_t(handle);
  return dos_call(r);
}

int dos_commit(int16_t handle) {
  cc86_regs r = {};
  r.ax = 0x6800;
  r.bx = uint16_t(handle);
  return dos_call(r);
}

int dos_get_attributes(const char* path, uint16_t* attributes) {
  cc86_regs r = {};
  int err = path_call(0x4300, path, r);
  if (!err) *attributes = uint16_t(r.cx);
  return err;
}

int dos_set_attributes(const char* path, uint16_t attributes) {
  cc86_regs r = {};
  r.cx = attributes;
  return path_call(0x4301, path, r);
}

int dos_get_file_time(int16_t handle, uint16_t* date, uint16_t* time) {
  cc86_regs r = {};
  r.ax = 0x5700;
  r.bx = uint16_t(handle);
  int err = dos_call(r);
  if (!err) {
    *date = uint16_t(r.dx);
    *time = uint16_t(r.cx);
  }
  return err;
}

int dos_set_file_time(int16_t handle, uint16_t date, uint16_t time) {
  cc86_regs r = {};
  r.ax = 0x5701;
  r.bx = uint16_t(handle);
  r.cx = time;
  r.dx = date;
  return dos_call(r);
}

int dos_find_first(const char* pattern, uint16_t attributes, DosFind* find) {
  set_dta();
  cc86_regs r = {};
  r.cx = attributes;
  int err = path_call(0x4E00, pattern, r);
  if (!err) take_find(find);
  return err;
}

int dos_find_subdirectories(const char* pattern, uint16_t attributes, DosFind* find) {
  return dos_find_first(pattern, attributes | DOS_ATTR_DIRECTORY, find);
}

int dos_find_next(DosFind* find) {
  set_dta();
  memcpy(g_dta, find->reserved, 43);
  cc86_regs r = {};
  r.ax = 0x4F00;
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
  cc86_regs r = {};
  return path_call(0x4100, path, r);
}

int dos_rename(const char* from, const char* to) {
  cc86_regs r = {};
  r.es = __cc86_ds();
  r.di = near(to);
  return path_call(0x5600, from, r);
}

// Two renames, as DOS has no call that replaces a file: the old file steps
// aside (or goes), then the new one takes the name; on a failure the old
// one comes back.
int dos_replace(const char* from, const char* to, const char* keepAs) {
  uint16_t attributes = 0;
  bool hasOld = dos_get_attributes(to, &attributes) == 0;
  if (hasOld) {
    if (attributes & (DOS_ATTR_READONLY | DOS_ATTR_DIRECTORY | DOS_ATTR_VOLUME)) return 5;
    int err = keepAs ? dos_rename(to, keepAs) : dos_delete(to);
    if (err) return err;
  }
  int err = dos_rename(from, to);
  if (err && hasOld && keepAs) dos_rename(keepAs, to);
  return err;
}

int dos_mkdir(const char* path) {
  cc86_regs r = {};
  return path_call(0x3900, path, r);
}

int dos_rmdir(const char* path) {
  cc86_regs r = {};
  return path_call(0x3A00, path, r);
}

int dos_chdir(const char* path) {
  cc86_regs r = {};
  return path_call(0x3B00, path, r);
}

int dos_getcwd(uint8_t drive, char* buffer) {
  char at[64];
  cc86_regs r = {};
  r.ax = 0x4700;
  r.dx = drive;
  r.si = near(at);
  int err = dos_call(r);
  if (!err) {
    memcpy(buffer, at, 64);
    buffer[63] = 0;
  }
  return err;
}

uint8_t dos_get_drive() {
  cc86_regs r = {};
  r.ax = 0x1900;
  dos_call(r);
  return uint8_t(r.ax);
}

uint8_t dos_set_drive(uint8_t drive) {
  cc86_regs r = {};
  r.ax = 0x0E00;
  r.dx = drive;
  dos_call(r);
  return uint8_t(r.ax);
}

int dos_free_space(uint8_t drive, uint16_t* sectorsPerCluster, uint16_t* freeClusters, uint16_t* bytesPerSector,
                   uint16_t* totalClusters) {
  cc86_regs r = {};
  r.ax = 0x3600;
  r.dx = drive;
  dos_call(r);
  if (uint16_t(r.ax) == 0xFFFF) return 15;
  *sectorsPerCluster = uint16_t(r.ax);
  *freeClusters = uint16_t(r.bx);
  *bytesPerSector = uint16_t(r.cx);
  *totalClusters = uint16_t(r.dx);
  return 0;
}

void dos_version(uint8_t* major, uint8_t* minor) {
  cc86_regs r = {};
  r.ax = 0x3000;
  dos_call(r);
  *major = uint8_t(r.ax);
  *minor = uint8_t(r.ax >> 8);
}

const char* dos_getenv(const char* name) { return getenv(name); }

uint16_t dos_psp_segment() { return uint16_t(__cc86_psp); }
