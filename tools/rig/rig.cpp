// RIG.COM KEYS SCREENS PROGRAM [ARGUMENTS]: runs PROGRAM with the keyboard
// replaced by the keys in KEYS (BIOS key words, as the test writes them)
// and appends a snapshot of the text screen to SCREENS each time a key is
// taken through INT 16h, and once when PROGRAM has ended. A snapshot is a
// 16-byte head ("SNAP", kind 1 key-wait or 2 exit, exit status, cursor row
// and column, cursor shape word, video mode) and the 80 x 25 cells.
// When the keys have run out, the read that finds none ends the program
// (through its Ctrl-Break handler, so that it cleans up) after a key-wait
// and an exit snapshot, and the rig ends with status 3; else with PROGRAM's
// status.
// A disk change is the word FF00h+N in KEYS: at the key read that reaches
// it, after the snapshot, the rig runs DOSBox's MOUNT.COM (Z:\, or
// Z:\SYSTEM\ where DOSBox-X keeps it) with the N-th command tail
// (IMGMOUNT.COM for a tail "IMG ..."). The tails follow the words
// after an FFFFh word, each ending in 0. A tail "LABEL L NAME" runs nothing:
// from then on a search for drive L's volume label alone that DOS fails
// (DOSBox gives an image none) finds NAME; "LABEL L" alone forgets it.
// DOSBox mounts one directory per drive, and its MOUNT is the only way to
// put another one in while a program runs; the hook may start it because
// the program called the BIOS, not DOS.
// DOSBox never raises a critical error: the rig stands in for DOS there.
// The word FE00h + 4 x drive + state (0 normal, 1 write-protected, 2 no
// disk) sets what the rig makes of a drive, at the key read that reaches it
// like a disk change, or at the start when it comes (as a disk change may)
// before an FFFEh word at the head of KEYS. A DOS call that reaches a write-protected drive with a
// write, or an empty drive at all, first gets INT 24h as DOS would call it.
// DOSBox raises no Ctrl-Break either: the word FD00h is Ctrl-Break at the
// key read that reaches it (INT 23h as DOS issues it, before the key is
// taken), FD00h + N (N from 1) Ctrl-Break at the N-th write to a file
// (INT 21h 40h, a handle past the standard five) from that key read on.
// Each date the program gives a file (INT 21h 5701h, which DOSBox answers
// without keeping it) is appended to C:\RIGDATES.TXT, and so are the
// attributes it sets (4301h, which DOSBox keeps on no directory mount),
// with the creations, renames and deletions that move them between names:
//   D NAME DATE TIME   A NAME ATTRIBUTES   (hex)   C NAME   R OLD NEW   X NAME
// NAME being the file's full DOS name (INT 21h 60h).
// With /T:COUNTS first, the program's DOS calls are counted into the text
// file COUNTS (rig_tally.h).
#include <dos86.h>
#include <dos86call.h>
#include <stdint.h>

#include "platform/dos/entry.h"
#include "platform/process.h"
#include "tools/rig/rig_tally.h"

extern "C" {
void rig_int16();
void rig_int21();
extern uint32_t rig_old_int16, rig_old_int21;
extern uint16_t rig_frame_ss, rig_frame_sp, rig_dos_ax, rig_dos_flags;
int rig_exec(const char* path, void* block);
int rig_int24(int ax, int di);
int rig_take_key();
int rig_peek_key();
int rig_dos_before();
int rig_dos_after();
void rig_int21_ds(uint16_t ax, uint16_t dx, uint16_t ds);
void rig_break();
}

namespace {

constexpr int kMaxKeys = 4096;
constexpr uint16_t kMountWord = 0xFF00, kKeysFollow = 0xFFFE, kTailsFollow = 0xFFFF;
constexpr uint16_t kDriveWord = 0xFE00, kBreakWord = 0xFD00;
enum Medium : uint8_t { MEDIUM_NORMAL, MEDIUM_WRITE_PROTECTED, MEDIUM_EMPTY };
uint16_t keys[kMaxKeys + 1024];
int keyCount = 0;
const char* mountTails[255];
int mountCount = 0;
int nextKey = 0;
bool ranOut = false;
int breakWrites = 0;  // writes to go until a Ctrl-Break, 0 for none
char screensPath[80];
const char kDatesPath[] = "C:\\RIGDATES.TXT";
uint8_t medium[26];
char labels[26][13];  // as DOS gives a label: up to 8 characters, a dot, up to 3
int findDrive = -1;   // the drive of the find-first under way
uint16_t rigPsp;
uint8_t record[16 + 4000];

uint8_t bda_byte(uint16_t off) { return far_peek(0x40, off); }

// The caller's DTA, as DOS keeps it.
void get_dta(uint16_t* off, uint16_t* seg) {
  DosRegs d = dos_int21(0x2F00);
  *off = d.bx;
  *seg = d.es;
}

// Written with the rig's own PSP current, so its file handles are ours
// whichever program is running. With create set, a missing file is made.
void append_to(const char* path, const void* data, uint16_t size, bool create = false) {
  uint16_t current = dos_int21(0x6200).bx;
  dos_int21(0x5000, rigPsp);
  DosRegs o = dos_int21(0x3D01, 0, 0, uint16_t(uintptr_t(path)));
  if (o.carry && create) o = dos_int21(0x3C00, 0, 0, uint16_t(uintptr_t(path)));
  if (!o.carry) {
    dos_int21(0x4202, o.ax, 0, 0);
    dos_int21(0x4000, o.ax, size, uint16_t(uintptr_t(data)));
    dos_int21(0x3E00, o.ax);
  }
  dos_int21(0x5000, current);
}

void snapshot(uint8_t kind, uint8_t status) {
  uint8_t* h = record;
  h[0] = 'S', h[1] = 'N', h[2] = 'A', h[3] = 'P';
  h[4] = kind, h[5] = status;
  uint8_t page = bda_byte(0x62);
  h[6] = bda_byte(uint16_t(0x51 + 2 * page));
  h[7] = bda_byte(uint16_t(0x50 + 2 * page));
  h[8] = bda_byte(0x60), h[9] = bda_byte(0x61);
  h[10] = bda_byte(0x49);
  for (int i = 11; i < 16; ++i) h[i] = 0;
  uint16_t pageStart = uint16_t(bda_byte(0x4E) | bda_byte(0x4F) << 8);
  far_read(record + 16, h[10] == 7 ? 0xB000 : 0xB800, pageStart, 4000);
  append_to(screensPath, record, sizeof record);
}

void copy(char* dest, const char* src, int cap) {
  int i = 0;
  for (; src[i] && i + 1 < cap; ++i) dest[i] = src[i];
  dest[i] = 0;
}

bool is_mount(uint16_t w) { return w >= kMountWord && w < kKeysFollow; }
bool is_medium(uint16_t w) { return (w & 0xFF00) == kDriveWord; }
bool is_break(uint16_t w) { return (w & 0xFF00) == kBreakWord; }
bool is_action(uint16_t w) { return is_mount(w) || is_medium(w) || is_break(w); }

void set_medium(uint16_t w) {
  unsigned drive = (w & 0xFF) >> 2;
  if (drive < 26) medium[drive] = uint8_t(w & 3);
}

bool load_keys(const char* path) {
  DosRegs o = dos_int21(0x3D00, 0, 0, uint16_t(uintptr_t(path)));
  if (o.carry) return false;
  DosRegs r = dos_int21(0x3F00, o.ax, sizeof keys - 1, uint16_t(uintptr_t(keys)));
  dos_int21(0x3E00, o.ax);
  if (r.carry) return false;
  int words = r.ax / 2;
  reinterpret_cast<char*>(keys)[r.ax] = 0;
  while (keyCount < words && keys[keyCount] != kTailsFollow) ++keyCount;
  char* p = reinterpret_cast<char*>(keys + keyCount + 1);
  char* end = reinterpret_cast<char*>(keys) + r.ax;
  while (p < end && mountCount < 255) {
    mountTails[mountCount++] = p;
    while (*p) ++p;
    ++p;
  }
  return true;
}

bool starts_with(const char* s, const char* prefix) {
  while (*prefix)
    if (*s++ != *prefix++) return false;
  return true;
}

// "LABEL L NAME": an 11-character label comes back as DOS gives it.
void set_label(const char* tail) {
  int drive = tail[6] - 'A';
  if (drive < 0 || drive >= 26) return;
  char* out = labels[drive];
  const char* name = tail[7] ? tail + 8 : tail + 7;
  int n = 0;
  for (int i = 0; name[i] && i < 11; ++i) {
    if (i == 8) {
      while (n > 0 && out[n - 1] == ' ') --n;
      out[n++] = '.';
    }
    out[n++] = name[i];
  }
  while (n > 0 && (out[n - 1] == ' ' || out[n - 1] == '.')) --n;
  out[n] = 0;
}

// Runs DOSBox's MOUNT.COM (or IMGMOUNT.COM) with the rig's PSP, handles, stack
// and DTA, and with its output thrown away, then gives the program back its
// own.
void run_mount(const char* tail) {
  if (starts_with(tail, "LABEL ")) {
    set_label(tail);
    return;
  }
  const char* path = "Z:\\MOUNT.COM";
  const char* pathX = "Z:\\SYSTEM\\MOUNT.COM";
  if (starts_with(tail, "IMG ")) {
    path = "Z:\\IMGMOUNT.COM";
    pathX = "Z:\\SYSTEM\\IMGMOUNT.COM";
    tail += 4;
  }
  static const char nul[] = "NUL";
  static uint8_t childTail[128];
  static uint16_t block[7];
  uint16_t seg = uint16_t(__cc86_ds());
  int len = 0;
  childTail[1] = ' ';
  while (tail[len] && len < 124) {
    childTail[2 + len] = uint8_t(tail[len]);
    ++len;
  }
  childTail[0] = uint8_t(len + 1);
  childTail[2 + len] = '\r';
  block[0] = 0;
  block[1] = uint16_t(uintptr_t(childTail)), block[2] = seg;
  block[3] = 0x5C, block[4] = seg;
  block[5] = 0x6C, block[6] = seg;

  uint16_t current = dos_int21(0x6200).bx;
  // On the rig's own drive: MOUNT -u leaves Z: current when it takes away
  // the current drive, where NUL does not open.
  dos_int21(0x0E00, 0, 0, 2);
  uint16_t dtaOff, dtaSeg;
  get_dta(&dtaOff, &dtaSeg);
  dos_int21(0x5000, rigPsp);
  // DOS keeps the EXEC caller's SS:SP in the PSP: the program's own end
  // must still come back to where the rig started it.
  uint8_t savedStack[4];
  far_read(savedStack, rigPsp, 0x2E, 4);
  DosRegs out = dos_int21(0x4500, 1);
  DosRegs n = dos_int21(0x3D01, 0, 0, uint16_t(uintptr_t(nul)));
  if (!n.carry) {
    dos_int21(0x4600, n.ax, 1);
    dos_int21(0x3E00, n.ax);
  }
  if (rig_exec(path, block) < 0) rig_exec(pathX, block);
  if (!out.carry) {
    dos_int21(0x4600, out.ax, 1);
    dos_int21(0x3E00, out.ax);
  }
  far_write(rigPsp, 0x2E, savedStack, 4);
  dos_int21(0x5000, current);
  rig_int21_ds(0x1A00, dtaOff, dtaSeg);
}

// --- The stand-in for DOS's critical errors, and the dates files get ---

// The caller's registers at INT 21h, as rig_int21 pushed them.
struct Frame {
  uint16_t ax, bx, cx, dx, si, di, bp, ds, es;
};

Frame caller() {
  Frame f;
  far_read(&f, rig_frame_ss, rig_frame_sp, sizeof f);
  return f;
}

constexpr int kNameSize = 128;

void far_string(char* dest, uint16_t seg, uint16_t off) {
  far_read(dest, seg, off, kNameSize - 1);
  dest[kNameSize - 1] = 0;
}

uint8_t current_drive() { return uint8_t(dos_int21(0x1900).ax); }

uint8_t upper(char c) { return uint8_t(c >= 'a' && c <= 'z' ? c - 32 : c); }

// A character device answers under any directory and reaches no disk.
bool is_device(const char* path) {
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
  static const char* const kDevices[] = {"CON",  "NUL",  "AUX",  "PRN",  "CLOCK$", "COM1",
                                         "COM2", "COM3", "COM4", "LPT1", "LPT2",   "LPT3"};
  for (const char* d : kDevices) {
    int i = 0;
    while (d[i] && upper(base[i]) == uint8_t(d[i])) ++i;
    if (!d[i] && (base[i] == 0 || base[i] == '.')) return true;
  }
  return false;
}

int path_drive(const char* path) {
  if (is_device(path)) return -1;
  if (path[0] && path[1] == ':') return upper(path[0]) - 'A';
  return current_drive();
}

// INT 21h 60h; the name as given when DOS cannot say.
void full_name(const char* path, char* out) {
  cc86_regs r = {0x6000, 0, 0, 0, unsigned(uintptr_t(path)), unsigned(uintptr_t(out)), __cc86_ds(), 0, 0};
  if (__cc86_int21(&r)) copy(out, path, kNameSize);
}

// The files the running programs have open, by PSP and handle (zeroed
// memory: the DOS build runs no constructors).
struct OpenFile {
  bool used;
  bool written;
  uint8_t drive;
  uint16_t psp, handle;
  char name[kNameSize];
};
OpenFile openFiles[24];

OpenFile* open_file(uint16_t psp, uint16_t handle) {
  for (OpenFile& f : openFiles)
    if (f.used && f.handle == handle && f.psp == psp) return &f;
  return nullptr;
}

void forget_process(uint16_t psp) {
  for (OpenFile& f : openFiles)
    if (f.psp == psp) f.used = false;
}

uint16_t current_psp() { return dos_int21(0x6200).bx; }

// Names taken before a call, used after it when it succeeded.
char pendingName[kNameSize], pendingNew[kNameSize];

void log_date_event(char kind, const char* name, const char* rest = "") {
  static char line[2 * kNameSize + 16];
  int n = 0;
  line[n++] = kind;
  line[n++] = ' ';
  for (int i = 0; name[i] && n < kNameSize + 2; ++i) line[n++] = name[i];
  for (int i = 0; rest[i] && n < int(sizeof line) - 3; ++i) line[n++] = rest[i];
  line[n++] = '\r';
  line[n++] = '\n';
  append_to(kDatesPath, line, uint16_t(n), true);
}

void hex4(char* out, uint16_t v) {
  static const char digits[] = "0123456789ABCDEF";
  for (int i = 3; i >= 0; --i, v >>= 4) out[i] = digits[v & 15];
}

constexpr uint8_t kAreaFat = 1, kAreaDirectory = 2, kAreaData = 3;
constexpr uint8_t kFailAllowed = 0x08, kRetryAllowed = 0x10;
constexpr uint8_t kAnswerRetry = 1, kAnswerAbort = 2;
constexpr uint16_t kFailedOnInt24 = 0x83;
constexpr int kMaxRetries = 16;  // a handler that always retries cannot hang the run

// What DOS does when a call meets the drive's medium: INT 24h, until the
// handler stops asking for a retry. Returns 0 to go on with the call, or
// the error to fail it with. Ignore is not offered (DOS would then pretend
// the transfer happened), so an Ignore answer fails, as DOS turns a refused
// answer into Fail; Abort ends the program as INT 21h 4Ch would.
uint16_t meet_medium(int drive, bool write, uint8_t area) {
  if (drive < 0 || drive >= 26) return 0;
  for (int attempt = 0;; ++attempt) {
    uint8_t code = medium[drive] == MEDIUM_EMPTY ? 2 : medium[drive] == MEDIUM_WRITE_PROTECTED && write ? 0 : 0xFF;
    if (code == 0xFF) return 0;
    uint8_t flags = uint8_t(kFailAllowed | kRetryAllowed | area << 1 | (write ? 1 : 0));
    int answer = rig_int24(flags << 8 | drive, code);
    if (answer == kAnswerRetry && attempt < kMaxRetries) continue;
    if (answer == kAnswerAbort) {
      forget_process(current_psp());
      dos_int21(0x4C00);
    }
    return kFailedOnInt24;
  }
}

}  // namespace

extern "C" int rig_dos_before() {
  static char path[kNameSize];
  Frame f = caller();
  uint8_t function = uint8_t(f.ax >> 8), sub = uint8_t(f.ax);
  if (rig_tally_on && (function == 0x3F || function == 0x40)) {
    const OpenFile* o = open_file(current_psp(), f.bx);
    tally_transfer(function, f.bx, f.cx, o ? o->name : nullptr);
  }
  int drive = -1;
  bool write = false;
  uint8_t area = kAreaDirectory;
  OpenFile* file = nullptr;
  if (function == 0x40 && f.bx > 4 && breakWrites > 0 && --breakWrites == 0) rig_break();
  switch (function) {
    case 0x36:
      drive = (f.dx & 0xFF) ? (f.dx & 0xFF) - 1 : current_drive();
      area = kAreaFat;
      break;
    case 0x39:
    case 0x3A:
    case 0x3C:
    case 0x41:
    case 0x56:
    case 0x5B: write = true; [[fallthrough]];
    case 0x3B:
    case 0x3D:
    case 0x4E:
      far_string(path, f.ds, f.dx);
      drive = path_drive(path);
      findDrive = drive;
      break;
    case 0x43:
      far_string(path, f.ds, f.dx);
      drive = path_drive(path);
      write = sub == 1;
      break;
    case 0x6C: {
      far_string(path, f.ds, f.si);
      drive = path_drive(path);
      // Write when the action creates or replaces.
      write = (f.dx & 0xF0) == 0x10 || (f.dx & 0x0F) == 2;
      break;
    }
    case 0x3E:
    case 0x3F:
    case 0x40:
    case 0x57:
    case 0x68:
      file = open_file(current_psp(), f.bx);
      if (!file) break;
      area = function == 0x3F || function == 0x40 ? kAreaData : kAreaDirectory;
      write = function == 0x40 || function == 0x68 || (function == 0x57 && sub == 1);
      // Closing writes the directory entry only for a changed file.
      if (function == 0x3E && !file->written) break;
      if (function == 0x3E) write = true;
      if (function == 0x57 && sub != 1) break;
      drive = file->drive;
      break;
    case 0x4C: forget_process(current_psp()); return 0;
  }
  uint16_t error = meet_medium(drive, write, area);
  if (error) return error;
  switch (function) {
    case 0x3C:
    case 0x3D:
    case 0x41:
    case 0x5B:
    case 0x6C: full_name(path, pendingName); break;
    case 0x43:
      if (sub == 1) full_name(path, pendingName);
      break;
    case 0x56: {
      full_name(path, pendingName);
      static char to[kNameSize];
      far_string(to, f.es, f.di);
      full_name(to, pendingNew);
      break;
    }
  }
  return 0;
}

extern "C" int rig_dos_after() {
  tally_transfer_done(rig_dos_flags & 1, rig_dos_ax);
  Frame f = caller();
  if ((rig_dos_flags & 1) && uint8_t(f.ax >> 8) == 0x4E && (f.cx & 0xFF) == 0x08 && findDrive >= 0 && findDrive < 26 &&
      labels[findDrive][0]) {
    // The label DOSBox does not give, in the caller's DTA.
    uint16_t dtaOff, dtaSeg;
    get_dta(&dtaOff, &dtaSeg);
    static uint8_t found[43];
    for (uint8_t& b : found) b = 0;
    found[0x15] = 0x08;
    copy(reinterpret_cast<char*>(found + 0x1E), labels[findDrive], 13);
    far_write(dtaSeg, dtaOff, found, sizeof found);
    rig_dos_flags = uint16_t(rig_dos_flags & ~1);
    rig_dos_ax = 0;
    return 0;
  }
  if (rig_dos_flags & 1) return 0;
  uint8_t function = uint8_t(f.ax >> 8);
  uint16_t psp = current_psp();
  switch (function) {
    case 0x3C:
    case 0x3D:
    case 0x5B:
    case 0x6C: {
      if (is_device(pendingName)) break;
      // Created or emptied: a date set before is gone.
      bool fresh = function == 0x3C || function == 0x5B || (function == 0x6C && (f.dx & 0x0F) == 2);
      if (fresh) log_date_event('C', pendingName);
      // A process that ended without 4Ch may have left the handle behind.
      if (OpenFile* stale = open_file(psp, rig_dos_ax)) stale->used = false;
      for (OpenFile& o : openFiles)
        if (!o.used) {
          o.used = true;
          o.psp = psp;
          o.handle = rig_dos_ax;
          o.drive = uint8_t(path_drive(pendingName));
          o.written = false;
          copy(o.name, pendingName, kNameSize);
          break;
        }
      break;
    }
    case 0x3E:
      if (OpenFile* o = open_file(psp, f.bx)) o->used = false;
      break;
    case 0x40:
      if (OpenFile* o = open_file(psp, f.bx)) o->written = true;
      break;
    case 0x43:
      if (uint8_t(f.ax) == 1) {
        char rest[6] = " AAAA";
        hex4(rest + 1, f.cx);
        log_date_event('A', pendingName, rest);
      }
      break;
    case 0x57:
      if (uint8_t(f.ax) == 1)
        if (OpenFile* o = open_file(psp, f.bx)) {
          char rest[11] = " DDDD TTTT";
          hex4(rest + 1, f.dx);
          hex4(rest + 6, f.cx);
          log_date_event('D', o->name, rest);
        }
      break;
    case 0x56: {
      static char rest[kNameSize + 1];
      rest[0] = ' ';
      copy(rest + 1, pendingNew, kNameSize);
      log_date_event('R', pendingName, rest);
      break;
    }
    case 0x41: log_date_event('X', pendingName); break;
  }
  return 0;
}

extern "C" int rig_take_key() {
  if (ranOut) {
    // A child that was ended goes back to a parent that reads on.
    rig_break();
    return 0x011B;
  }
  snapshot(1, 0);
  // The program's drive comes back once the disks are in again.
  uint8_t drive = current_drive();
  bool breakNow = false;
  while (nextKey < keyCount && is_action(keys[nextKey])) {
    uint16_t w = keys[nextKey++];
    if (is_break(w)) {
      breakNow = w == kBreakWord;
      breakWrites = w - kBreakWord;
    } else if (is_medium(w)) {
      set_medium(w);
    } else if (int(w - kMountWord) < mountCount) {
      run_mount(mountTails[w - kMountWord]);
    }
  }
  dos_int21(0x0E00, 0, 0, drive);
  // A program that the Ctrl-Break ends does not come back here; its parent
  // reads the key.
  if (breakNow) rig_break();
  if (nextKey < keyCount) return keys[nextKey++];
  // Nothing more will come: the run is over, as on the emulated PC. The
  // program's Ctrl-Break handler ends it (the program puts the machine
  // back on that way); Esc is only for one that declines to end.
  ranOut = true;
  snapshot(2, 3);
  rig_break();
  return 0x011B;
}

// A disk change waits for the next key read, as on the emulated PC.
extern "C" int rig_peek_key() {
  for (int i = nextKey; i < keyCount; ++i)
    if (!is_action(keys[i])) return keys[i];
  return -1;
}

int dos_program_main(int, char**) {
  static char tail[128];
  static char keysPath[80], program[80];
  static uint8_t childTail[128];
  static uint16_t block[7];
  dos_command_tail(tail);
  uint16_t seg = uint16_t(__cc86_ds());
  char* p = tail;
  char* k = dos_next_word(p);
  char* tallyPath = nullptr;
  if (k && (k[0] == '/' || k[0] == '-') && (k[1] | 0x20) == 't' && k[2] == ':') {
    tallyPath = k + 3;
    k = dos_next_word(p);
  }
  char* s = dos_next_word(p);
  char* prog = dos_next_word(p);
  if (!k || !s || !prog) {
    write_stdout("usage: RIG [/T:COUNTS] KEYS SCREENS PROGRAM [ARGUMENTS]\n");
    return 2;
  }
  copy(keysPath, k, sizeof keysPath);
  copy(screensPath, s, sizeof screensPath);
  copy(program, prog, sizeof program);
  if (!load_keys(keysPath)) {
    write_stdout("RIG: cannot read the keys file\n");
    return 2;
  }
  rigPsp = dos_int21(0x6200).bx;
  // What the drives hold at the start.
  int head = 0;
  while (head < keyCount && is_action(keys[head])) ++head;
  if (head < keyCount && keys[head] == kKeysFollow) {
    for (int i = 0; i < head; ++i) {
      if (is_medium(keys[i])) set_medium(keys[i]);
      else if (is_mount(keys[i]) && int(keys[i] - kMountWord) < mountCount) run_mount(mountTails[keys[i] - kMountWord]);
    }
    nextKey = head + 1;
  }
  DosRegs c = dos_int21(0x3C00, 0, 0, uint16_t(uintptr_t(screensPath)));
  if (c.carry) {
    write_stdout("RIG: cannot create the screens file\n");
    return 2;
  }
  dos_int21(0x3E00, c.ax);
  if (tallyPath && !tally_begin(tallyPath)) {
    write_stdout("RIG: cannot create the counts file\n");
    return 2;
  }
  // The rest of the line is the program's command tail.
  int len = 0;
  while (*p == ' ' || *p == '\t') ++p;
  childTail[1] = ' ';
  while (p[len] && p[len] != '\r' && len < 120) {
    childTail[2 + len] = uint8_t(p[len]);
    ++len;
  }
  childTail[0] = uint8_t(len ? len + 1 : 0);
  childTail[len ? len + 2 : 1] = '\r';
  block[0] = 0;
  block[1] = uint16_t(uintptr_t(childTail)), block[2] = seg;
  block[3] = 0x5C, block[4] = seg;
  block[5] = 0x6C, block[6] = seg;
  // The start-up code has kept our 64 KB segment only: the program gets
  // the rest.
  DosRegs old16 = dos_int21(0x3516);
  rig_old_int16 = uint32_t(old16.es) << 16 | old16.bx;
  dos_int21(0x2516, 0, 0, uint16_t(uintptr_t(&rig_int16)));
  DosRegs old21 = dos_int21(0x3521);
  rig_old_int21 = uint32_t(old21.es) << 16 | old21.bx;
  dos_int21(0x2521, 0, 0, uint16_t(uintptr_t(&rig_int21)));
  int status = rig_exec(program, block);
  tally_end(uint8_t(status));
  rig_int21_ds(0x2521, old21.bx, old21.es);
  rig_int21_ds(0x2516, old16.bx, old16.es);
  if (status < 0) {
    write_stdout("RIG: cannot start the program\n");
    return 2;
  }
  if (ranOut) return 3;
  snapshot(2, uint8_t(status));
  return status;
}
