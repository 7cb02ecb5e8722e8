// The DOS file services on the emulated PC: handles, attributes, dates,
// directories, drives, free space, and the critical errors of the media.
#include <signal.h>
#include <stdlib.h>

#include <cstring>
#include <ctime>

#include "platform/dos.h"
#include "platform/interrupts.h"
#include "platform/pc/dos/dos_state.h"
#include "platform/pc/dos/volume.h"
#include "platform/pc/machine.h"

namespace pc::dos {

namespace {

// Crash tests: DOSPC_KILL_AT=N in the host environment kills the process
// (SIGKILL: nothing flushed, no exit hook) on entry to its N-th DOS call
// that changes a file or a directory.
void file_change_point() {
  // The environment is read once, on the first call, and the count then lives in this static. An
  // unset or non-numeric value gives 0, which leaves the kill switched off.
  static long left = [] {
    const char* v = getenv("DOSPC_KILL_AT");
    return v ? atol(v) : 0L;
  }();
  // The test for a positive count comes first, so a count of 0 stays at 0. With N=2 the first call
  // takes it to 1 and returns, and the second takes it to 0 and kills the process.
  if (left > 0 && --left == 0) raise(SIGKILL);
}

constexpr int kMaxRetries = 16;  // a handler that always says retry cannot hang us
constexpr uint8_t kMediaOk = 0xFF;

// Asks the INT 24h handler about a media fault; returns its answer in AL.
uint8_t ask_handler(Machine& m, int drive, bool write, uint8_t code) {
  // With no handler installed the answer is 3, which media_check treats as a failure because only
  // 1 means retry.
  if (!m.vectors[0x24]) return 3;
  Regs r;
  // AH carries the write flag and AL the drive, so a write fault on drive 2 gives AX 0102h. The
  // fault code travels in DI.
  r.ax = uint16_t((write ? 0x0100 : 0) | uint8_t(drive));
  r.di = code;
  call_interrupt(0x24, r);
  return r.al();
}

// Runs the condition until it reports no fault, letting the handler ask for
// retries; every other answer fails the call with the DOS error 19 + code.
template <typename Condition>
int media_check(Machine& m, int drive, bool write, Condition condition) {
  for (int attempt = 0;; ++attempt) {
    uint8_t code = condition();
    if (code == kMediaOk) return 0;
    // The handler is asked about each fault, even the last one, but its retry is ignored once
    // attempt reaches 16, so the condition runs at most 17 times. Code 2 becomes error 21, code 0
    // error 19 and code 15 error 34.
    if (ask_handler(m, drive, write, code) != 1 || attempt >= kMaxRetries) return 19 + code;
  }
}

// The pointer returned leads into the handle table itself, so writing through it changes the open
// handle. Callers turn a null result into error 6.
OpenFile* handle_of(DosState& s, int16_t h) {
  if (h < 0 || h >= kHandleCount || s.handles[h].kind == HandleKind::Free) return nullptr;
  return &s.handles[h];
}

// Finds the lowest free slot, or -1 when the table is full. It reserves nothing: the slot stays
// free until its kind is set, so a caller may also use this just to ask whether there is room.
int alloc_handle(DosState& s) {
  for (int i = 0; i < kHandleCount; ++i)
    if (s.handles[i].kind == HandleKind::Free) return i;
  return -1;
}

// The test for an inserted disk must come first, since that number is then used as an index into
// the disks.
bool disk_usable(DosState& s, Drive& d) { return d.inserted >= 0 && volume_of(s, d.disks[d.inserted])->ready(); }

// The disk a handle was opened on must still be in its drive.
int handle_media(Machine& m, OpenFile& f, bool write) {
  // The drive is looked up again on each attempt, so a disk put back while the handler waits lets
  // the call go on. An empty drive ends in error 21, another disk in 34.
  return media_check(m, f.drive, write, [&]() -> uint8_t {
    Drive& d = m.dos->drives[f.drive];
    if (!disk_usable(*m.dos, d)) return 2;
    if (d.inserted != f.disk) return 15;  // invalid disk change
    // This is the flag stored when the file was opened, not the disk's present setting. Code 0
    // ends in error 19.
    if (write && !f.diskWritable) return 0;
    return kMediaOk;
  });
}

// Reserved device names answer in every directory, extension or not.
bool device_kind(const Machine& m, const std::string& name, HandleKind& kind) {
  // Only the part before the first dot counts, so NUL.TXT is the device too. The comparison is
  // exact, so the name must already be in upper case.
  std::string base = name.substr(0, name.find('.'));
  static const char* const sinks[] = {"NUL",  "AUX",  "PRN",  "CLOCK$", "COM1", "COM2",
                                      "COM3", "COM4", "LPT1", "LPT2",   "LPT3"};
  if (base == "CON") {
    kind = HandleKind::Console;
    return true;
  }
  for (const char* n : sinks)
    if (base == n) {
      kind = HandleKind::Null;
      return true;
    }
  // This name exists only on a machine with expanded memory. It opens as a null device, so reads
  // give no bytes and writes are swallowed.
  if (base == "EMMXXXX0" && m.desc.emsKB > 0) {
    kind = HandleKind::Null;
    return true;
  }
  return false;
}

// The disk and volume pointers are borrowed from the DOS state and stay null until locate_parent
// has filled them in.
struct Target {
  DosPath path;
  Disk* disk = nullptr;
  Volume* volume = nullptr;
};

// Parses a path naming one entry, checks the drive, finds its directory.
int locate_parent(Machine& m, const char* path, bool write, Target& t) {
  // The last part of the path is not checked for existence; that is left to the caller. A root
  // directory succeeds with no parts at all, so callers must test for empty parts before they use
  // the last one.
  int err = parse_path(*m.dos, path, false, t.path);
  if (err) return err;
  err = drive_ready(m, t.path.drive, write, &t.disk);
  if (err) return err;
  t.volume = volume_of(*m.dos, *t.disk);
  if (!t.volume->ready()) return 21;
  if (t.path.parts.empty()) return 0;
  // The count leaves out the last part: for A\B\C only A\B must be a directory. Whatever error the
  // volume reports for it becomes 3, path not found.
  return t.volume->find_directory(t.path, t.path.parts.size() - 1) ? 3 : 0;
}

// An error of any kind from stat counts as absent, and out is then left untouched.
bool exists(Target& t, const DosPath& p, VolumeEntry* out = nullptr) {
  VolumeEntry e;
  if (t.volume->stat(p, e) != 0) return false;
  if (out) *out = e;
  return true;
}

int open_device(DosState& s, HandleKind kind, int access, int16_t* handle) {
  // A device handle has no file object, so code that uses f->file must check first that the kind
  // is File.
  int h = alloc_handle(s);
  if (h < 0) return 4;
  s.handles[h] = OpenFile();
  s.handles[h].kind = kind;
  s.handles[h].access = access;
  *handle = int16_t(h);
  return 0;
}

int install_file(DosState& s, const Target& t, int access, bool writable, std::unique_ptr<VolumeFile> file,
                 int16_t* handle) {
  // If the table is full, the file object is destroyed with the parameter that owns it.
  int h = alloc_handle(s);
  if (h < 0) return 4;
  OpenFile& f = s.handles[h];
  // The slot is reset before it is filled, so nothing from its previous use carries over.
  f = OpenFile();
  f.kind = HandleKind::File;
  f.access = access;
  f.diskWritable = writable;
  f.drive = t.path.drive;
  // Remembers which disk was in the drive at opening. handle_media compares it with the present
  // one to notice a swap.
  f.disk = s.drives[t.path.drive].inserted;
  f.file = std::move(file);
  *handle = int16_t(h);
  return 0;
}

}  // namespace

Volume* volume_of(DosState& s, Disk& d) {
  // The volume is made on first use and then kept by its disk, so later calls get the same object.
  // The pointer returned is not the caller's to delete.
  if (!d.volume) d.volume = d.image ? make_fat_volume(s, d) : make_host_volume(s, d);
  return d.volume.get();
}

void forget_volumes(DosState& s) {
  // Only volumes already made are told to forget; this creates none for disks not yet used.
  for (Drive& d : s.drives)
    for (Disk& disk : d.disks)
      if (disk.volume) disk.volume->forget();
}

int drive_ready(Machine& m, int drive, bool write, Disk** disk) {
  DosState& s = *m.dos;
  // The range test guards the index into the drives. A drive that does not exist fails at once
  // with 15, without asking the INT 24h handler.
  if (drive < 0 || drive >= 26 || !s.drives[drive].present) return 15;
  Drive& d = s.drives[drive];
  return media_check(m, drive, write, [&]() -> uint8_t {
    if (!disk_usable(s, d)) return 2;
    if (write && d.disks[d.inserted].readOnly) return 0;
    // The disk is handed out only on the pass that succeeds, so after a retry it is the one then
    // in the drive. Callers that need no disk may pass null.
    if (disk) *disk = &d.disks[d.inserted];
    return kMediaOk;
  });
}

void write_console(const void* data, size_t count) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (count > 0) {
    // CX holds 16 bits, so long output is split: 70000 bytes go out as 65535 and then 4465.
    uint16_t n = count > 0xFFFF ? 0xFFFF : uint16_t(count);
    Regs r;
    r.ax = 0x4000;
    r.bx = 1;
    r.cx = n;
    r.buffer = const_cast<uint8_t*>(p);
    call_interrupt(0x21, r);
    // Moves on by the whole chunk whatever the interrupt reported, so a failed write cannot make
    // the loop repeat.
    p += n;
    count -= n;
  }
}

// The write itself, below INT 21h function 40h.
int write_handle(Machine& m, int16_t handle, const void* buffer, uint16_t count, uint16_t* done) {
  *done = 0;
  OpenFile* f = handle_of(*m.dos, handle);
  if (!f) return 6;
  if (f->access == DOS_OPEN_READ) return 5;
  // The null device takes everything and reports the full count as written.
  if (f->kind == HandleKind::Null) {
    *done = count;
    return 0;
  }
  if (f->kind == HandleKind::Console) {
    const uint8_t* p = static_cast<const uint8_t*>(buffer);
    // Each byte goes to the screen by its own INT 10h teletype call, so the letter A is sent with
    // AX 0E41h. BX selects page 0 and colour 7.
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
  return f->file->write(buffer, count, done);
}

}  // namespace pc::dos

using namespace pc::dos;
using pc::DosState;
using pc::HandleKind;
using pc::OpenFile;

int dos_open(const char* path, int access, int16_t* handle) {
  pc::Machine& m = pc::current();
  if (!handle) return 1;
  // Only the low three bits choose the access mode; the sharing and inheritance bits above them
  // are dropped, so 42h opens for reading and writing.
  int acc = access & 7;
  if (acc > DOS_OPEN_READWRITE) return 12;
  Target t;
  int err = locate_parent(m, path, false, t);
  if (err) return err;
  if (t.path.parts.empty()) return 5;
  if (t.path.trailingSeparator) return 3;
  HandleKind kind;
  // Devices are recognised only after the path has been checked, so NUL in a directory that does
  // not exist still gives error 3.
  if (device_kind(m, t.path.parts.back(), kind)) return open_device(*m.dos, kind, acc, handle);
  // A read-only disk is not refused here, as the drive was checked for reading only. The flag goes
  // to the volume and into the handle, where a later write through handle_media meets it as a
  // media fault.
  bool writable = !t.disk->readOnly;
  std::unique_ptr<VolumeFile> file;
  err = t.volume->open(t.path, acc, writable, file);
  if (err) return err;
  return install_file(*m.dos, t, acc, writable, std::move(file), handle);
}

int dos_create(const char* path, uint16_t attributes, int16_t* handle) {
  // The call is counted on entry, so one that fails further down still uses up a count.
  file_change_point();
  pc::Machine& m = pc::current();
  if (!handle) return 1;
  if (attributes & (DOS_ATTR_VOLUME | DOS_ATTR_DIRECTORY)) return 5;
  Target t;
  int err = locate_parent(m, path, true, t);
  if (err) return err;
  if (t.path.parts.empty() || t.path.trailingSeparator) return 3;
  HandleKind kind;
  if (device_kind(m, t.path.parts.back(), kind)) return open_device(*m.dos, kind, DOS_OPEN_READWRITE, handle);
  DosState& s = *m.dos;
  // Room in the handle table is checked before the volume is touched. Otherwise a full table would
  // be found only after the file had been created, leaving a changed directory and no handle.
  if (alloc_handle(s) < 0) return 4;
  std::unique_ptr<VolumeFile> file;
  err = t.volume->create(t.path, attributes, file);
  if (err) return err;
  return install_file(s, t, DOS_OPEN_READWRITE, true, std::move(file), handle);
}

int dos_read(int16_t handle, void* buffer, uint16_t count, uint16_t* done) {
  pc::Machine& m = pc::current();
  uint16_t dummy;
  // Lets the code below write the count without testing for null each time.
  if (!done) done = &dummy;
  *done = 0;
  OpenFile* f = handle_of(*m.dos, handle);
  if (!f) return 6;
  if (f->access == DOS_OPEN_WRITE) return 5;
  // Console and null device both read as end of file: success with no bytes.
  if (f->kind != HandleKind::File) return 0;
  int err = handle_media(m, *f, false);
  if (err) return err;
  return f->file->read(buffer, count, done);
}

int dos_write(int16_t handle, const void* buffer, uint16_t count, uint16_t* done) {
  pc::Machine& m = pc::current();
  uint16_t dummy;
  if (!done) done = &dummy;
  *done = 0;
  OpenFile* f = handle_of(*m.dos, handle);
  if (!f) return 6;
  // Without an INT 21h vector, or with a read-only handle, console output falls through to
  // write_handle, which gives error 5 in the read-only case.
  if (f->kind == HandleKind::Console && f->access != DOS_OPEN_READ && m.vectors[0x21]) {
    // Screen output goes through the vector, where a program may hook it.
    Regs r;
    r.ax = 0x4000;
    r.bx = uint16_t(handle);
    r.cx = count;
    r.buffer = const_cast<void*>(buffer);
    call_interrupt(0x21, r);
    // Carry set means failure with the error in AX. A hook that sets carry but leaves AX at 0 is
    // reported as 5, since 0 would look like success.
    if (r.flags & 1) return r.ax ? r.ax : 5;
    *done = r.ax;
    return 0;
  }
  // Only real files count as a change; output to devices does not move the kill point.
  if (f->kind == HandleKind::File) file_change_point();
  return write_handle(m, handle, buffer, count, done);
}

int dos_seek(int16_t handle, int32_t offset, int origin, int32_t* position) {
  pc::Machine& m = pc::current();
  OpenFile* f = handle_of(*m.dos, handle);
  if (!f) return 6;
  if (origin != DOS_SEEK_SET && origin != DOS_SEEK_CUR && origin != DOS_SEEK_END) return 1;
  // Devices have no position and report 0. No media check is made here, so moving in a file does
  // not itself call the INT 24h handler.
  if (f->kind != HandleKind::File) {
    if (position) *position = 0;
    return 0;
  }
  return f->file->seek(offset, origin, position);
}

int dos_close(int16_t handle) {
  pc::Machine& m = pc::current();
  OpenFile* f = handle_of(*m.dos, handle);
  if (!f) return 6;
  // The slot is freed below even when the file reports an error, so the handle is gone either way
  // and a second close gives 6.
  int err = f->kind == HandleKind::File ? f->file->close() : 0;
  *f = OpenFile();
  return err;
}

int dos_commit(int16_t handle) {
  file_change_point();
  pc::Machine& m = pc::current();
  OpenFile* f = handle_of(*m.dos, handle);
  if (!f) return 6;
  if (f->kind != HandleKind::File) return 0;
  int err = handle_media(m, *f, true);
  if (err) return err;
  return f->file->commit();
}

int dos_get_attributes(const char* path, uint16_t* attributes) {
  pc::Machine& m = pc::current();
  Target t;
  int err = locate_parent(m, path, false, t);
  if (err) return err;
  uint16_t a;
  // The root has no directory entry to look up, so its attributes are supplied here.
  if (t.path.parts.empty()) {
    a = DOS_ATTR_DIRECTORY;
  } else {
    VolumeEntry e;
    if (!exists(t, t.path, &e)) return 2;
    if (t.path.trailingSeparator && !(e.attributes & DOS_ATTR_DIRECTORY)) return 3;
    a = e.attributes;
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
  return t.volume->set_attributes(t.path, attributes);
}

int dos_get_file_time(int16_t handle, uint16_t* date, uint16_t* time) {
  pc::Machine& m = pc::current();
  OpenFile* f = handle_of(*m.dos, handle);
  if (!f) return 6;
  uint16_t d, t;
  if (f->kind == HandleKind::File) {
    int err = f->file->get_time(&d, &t);
    if (err) return err;
  } else {
    // Devices have no stored time and answer with the present one.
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
  return f->file->set_time(date, time);
}

int dos_delete(const char* path) {
  file_change_point();
  pc::Machine& m = pc::current();
  Target t;
  int err = locate_parent(m, path, true, t);
  if (err) return err;
  if (t.path.parts.empty()) return 5;
  if (t.path.trailingSeparator) return 3;
  return t.volume->remove(t.path);
}

int dos_rename(const char* from, const char* to) {
  file_change_point();
  pc::Machine& m = pc::current();
  Target a, b;
  int err = locate_parent(m, from, true, a);
  if (err) return err;
  DosPath target;
  // The target is parsed on its own first, so a rename across drives fails with 17 before the
  // other drive is looked at. Otherwise an empty second drive would bring up the media handler.
  err = parse_path(*m.dos, to, false, target);
  if (err) return err;
  if (target.drive != a.path.drive) return 17;
  err = locate_parent(m, to, true, b);
  if (err) return err;
  if (a.path.parts.empty() || b.path.parts.empty()) return 5;
  if (!exists(a, a.path)) return 2;
  // Rename does not overwrite: an existing target gives 5, and so does renaming an entry to its
  // own name. dos_replace is the call that accepts an existing target.
  if (exists(b, b.path)) return 5;
  HandleKind kind;
  if (device_kind(m, b.path.parts.back(), kind)) return 5;
  return a.volume->rename(a.path, b.path);
}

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
  VolumeEntry src;
  if (!exists(a, a.path, &src)) return 2;
  if (src.attributes & DOS_ATTR_DIRECTORY) return 5;
  HandleKind kind;
  if (device_kind(m, b.path.parts.back(), kind)) return 5;
  Target k;
  bool keep = false;
  // The name to keep the old file under matters only if there is an old file. With no target yet,
  // keepAs is not even parsed.
  if (keepAs && exists(b, b.path)) {
    err = locate_parent(m, keepAs, true, k);
    if (err) return err;
    if (k.path.parts.empty() || k.path.drive != a.path.drive) return 5;
    keep = true;
  }
  // One volume does all the work, which holds because each path has been checked to be on the same
  // drive.
  return a.volume->replace(a.path, b.path, keep ? &k.path : nullptr);
}

int dos_mkdir(const char* path) {
  file_change_point();
  pc::Machine& m = pc::current();
  Target t;
  int err = locate_parent(m, path, true, t);
  if (err) return err;
  if (t.path.parts.empty()) return 5;
  HandleKind kind;
  // A file, a directory or a device of that name each block the new directory with error 5.
  if (exists(t, t.path) || device_kind(m, t.path.parts.back(), kind)) return 5;
  return t.volume->make_directory(t.path);
}

int dos_rmdir(const char* path) {
  file_change_point();
  pc::Machine& m = pc::current();
  Target t;
  int err = locate_parent(m, path, true, t);
  if (err) return err;
  if (t.path.parts.empty()) return 16;
  VolumeEntry e;
  if (!exists(t, t.path, &e) || !(e.attributes & DOS_ATTR_DIRECTORY)) return 3;
  std::string dos = join_parts(t.path.parts, t.path.parts.size());
  const std::string& cwd = m.dos->drives[t.path.drive].cwd;
  // Refuses the drive's current directory and any directory above it. With GAMES\SAVE current,
  // removing GAMES matches on the six characters GAMES\, while a current directory of GAMES2 does
  // not match, thanks to the added backslash.
  if (cwd == dos || cwd.compare(0, dos.size() + 1, dos + "\\") == 0) return 16;
  return t.volume->remove_directory(t.path);
}

int dos_chdir(const char* path) {
  pc::Machine& m = pc::current();
  Target t;
  int err = locate_parent(m, path, false, t);
  if (err) return err;
  if (!t.path.parts.empty()) {
    VolumeEntry e;
    if (!exists(t, t.path, &e) || !(e.attributes & DOS_ATTR_DIRECTORY)) return 3;
  }
  std::string cwd = join_parts(t.path.parts, t.path.parts.size());
  // The limit of 63 characters matches dos_getcwd, whose result then fits 64 bytes with its
  // closing zero.
  if (cwd.size() > 63) return 3;
  // Changes the directory of the drive named in the path, but does not make that drive the current
  // one.
  m.dos->drives[t.path.drive].cwd = cwd;
  return 0;
}

int dos_getcwd(uint8_t drive, char* buffer) {
  pc::Machine& m = pc::current();
  DosState& s = *m.dos;
  // Here 0 means the current drive and 1 is A:, so 3 gives index 2, which is C:. dos_set_drive
  // counts from 0 for A: instead.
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
  // A drive that does not exist is ignored without an error; the caller can find out through
  // dos_get_drive.
  if (drive < 26 && s.drives[drive].present) s.currentDrive = drive;
  int last = 0;
  for (int i = 0; i < 26; ++i)
    if (s.drives[i].present) last = i + 1;
  // The result is the number of the highest drive present, but at least 5. With C: as the last
  // drive it is 5, with H: it is 8.
  return uint8_t(last < 5 ? 5 : last);
}

int dos_free_space(uint8_t drive, uint16_t* sectorsPerCluster, uint16_t* freeClusters, uint16_t* bytesPerSector,
                   uint16_t* totalClusters) {
  pc::Machine& m = pc::current();
  DosState& s = *m.dos;
  int idx = drive == 0 ? s.currentDrive : drive - 1;
  pc::Disk* disk = nullptr;
  int err = drive_ready(m, idx, false, &disk);
  if (err) return err;
  int64_t freeB, totalB;
  uint32_t clusterBytes;
  err = volume_of(s, *disk)->free_space(freeB, totalB, clusterBytes);
  if (err) return err;
  // Partial clusters are dropped: 10000 free bytes in clusters of 4096 count as 2.
  int64_t total = totalB / clusterBytes, fr = freeB / clusterBytes;
  if (sectorsPerCluster) *sectorsPerCluster = uint16_t(clusterBytes / 512);
  if (bytesPerSector) *bytesPerSector = 512;
  // The counts are 16-bit, so large volumes are capped. One gigabyte free in 4096-byte clusters is
  // 262144 clusters and is reported as 65535, about 256 megabytes.
  if (freeClusters) *freeClusters = uint16_t(fr > 65535 ? 65535 : fr);
  if (totalClusters) *totalClusters = uint16_t(total > 65535 ? 65535 : total);
  return 0;
}
