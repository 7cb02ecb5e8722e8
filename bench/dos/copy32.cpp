// COPY32.COM FROM TO: the plain copy loop the installer is measured
// against. Copies the tree under FROM into TO (which it creates), every
// file in 32 KB steps with its date and time kept, in the fewest DOS calls
// such a loop makes: find, open, create, read and write, date, two closes.
#include <stdint.h>

#include "platform/dos/command_tail.h"
#include "platform/dos/entry.h"
#include "platform/dos/int21.h"
#include "platform/process.h"

namespace {

constexpr uint16_t kBufferSize = 32768;
uint8_t buffer[kBufferSize];

struct __attribute__((packed)) Found {
  uint8_t reserved[21];
  uint8_t attributes;
  uint16_t time, date;
  uint32_t size;
  char name[13];
};

int length(const char* s) {
  int n = 0;
  while (s[n]) ++n;
  return n;
}

// dir + '\' + name into out (128 bytes); false when it does not fit.
bool join(char* out, const char* dir, const char* name) {
  int a = length(dir), b = length(name);
  if (a + 1 + b >= 128) return false;
  for (int i = 0; i < a; ++i) out[i] = dir[i];
  out[a] = '\\';
  for (int i = 0; i <= b; ++i) out[a + 1 + i] = name[i];
  return true;
}

bool copy_file(const char* from, const char* to, const Found& f) {
  DosRegs in = dos_int21(0x3D00, 0, 0, uint16_t(uintptr_t(from)));
  if (in.carry) return false;
  DosRegs out = dos_int21(0x3C00, 0, 0, uint16_t(uintptr_t(to)));
  bool ok = !out.carry;
  while (ok) {
    DosRegs r = dos_int21(0x3F00, in.ax, kBufferSize, uint16_t(uintptr_t(buffer)));
    if (r.carry) ok = false;
    if (!ok || r.ax == 0) break;
    DosRegs w = dos_int21(0x4000, out.ax, r.ax, uint16_t(uintptr_t(buffer)));
    if (w.carry || w.ax != r.ax) ok = false;
  }
  if (!out.carry) {
    dos_int21(0x5701, out.ax, f.time, f.date);
    dos_int21(0x3E00, out.ax);
  }
  dos_int21(0x3E00, in.ax);
  return ok;
}

bool copy_tree(const char* from, const char* to) {
  if (dos_int21(0x3900, 0, 0, uint16_t(uintptr_t(to))).carry) return false;
  Found f;
  char pattern[128], source[128], target[128];
  if (!join(pattern, from, "*.*")) return false;
  dos_int21(0x1A00, 0, 0, uint16_t(uintptr_t(&f)));
  bool ok = true;
  for (DosRegs r = dos_int21(0x4E00, 0, 0x10, uint16_t(uintptr_t(pattern))); !r.carry && ok; r = dos_int21(0x4F00)) {
    if (f.name[0] == '.') continue;
    if (!join(source, from, f.name) || !join(target, to, f.name)) return false;
    if (f.attributes & 0x10) {
      ok = copy_tree(source, target);
      dos_int21(0x1A00, 0, 0, uint16_t(uintptr_t(&f)));
    } else {
      ok = copy_file(source, target, f);
    }
  }
  return ok;
}

}  // namespace

int dos_program_main(int, char**) {
  static char tail[128];
  dos_command_tail(tail);
  char* p = tail;
  char* from = dos_next_word(p);
  char* to = dos_next_word(p);
  if (!from || !to) {
    write_stdout("usage: COPY32 FROM TO\n");
    return 2;
  }
  if (!copy_tree(from, to)) {
    write_stdout("COPY32: the copy failed\n");
    return 1;
  }
  return 0;
}
