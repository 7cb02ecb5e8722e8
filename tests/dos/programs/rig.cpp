// RIG.COM KEYS SCREENS PROGRAM [ARGUMENTS]: runs PROGRAM with the keyboard
// replaced by the keys in KEYS (BIOS key words, as the test writes them)
// and appends a snapshot of the text screen to SCREENS each time a key is
// taken through INT 16h, and once when PROGRAM has ended. A snapshot is a
// 16-byte head ("SNAP", kind 1 key-wait or 2 exit, exit status, cursor row
// and column, cursor shape word, video mode) and the 80 x 25 cells.
// When the keys have run out, each further read gets Esc and the rig ends
// with status 3; else with PROGRAM's status.
// A disk change is the word FF00h+N in KEYS: at the key read that reaches
// it, after the snapshot, the rig runs Z:\MOUNT.COM with the N-th command
// tail. The tails follow the words after an FFFFh word, each ending in 0.
// DOSBox mounts one directory per drive, and its MOUNT is the only way to
// put another one in while a program runs; the hook may start it because
// the program called the BIOS, not DOS.
#include <stdint.h>

#include "platform/dos/entry.h"
#include "platform/process.h"

extern "C" {
void rig_int16();
extern uint32_t rig_old_int16;
int rig_exec(const char* path, void* block);
int rig_take_key();
int rig_peek_key();
}

namespace {

constexpr int kMaxKeys = 4096;
constexpr uint16_t kMountWord = 0xFF00, kTailsFollow = 0xFFFF;
uint16_t keys[kMaxKeys + 1024];
int keyCount = 0;
const char* mountTails[255];
int mountCount = 0;
int nextKey = 0;
bool ranOut = false;
char screensPath[80];
uint16_t rigPsp;
uint8_t record[16 + 4000];

struct Regs {
  uint16_t ax, bx, cx, dx;
  bool carry;
};

Regs dos(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  Regs r;
  bool c;
  asm volatile("int $0x21"
               : "=a"(r.ax), "=b"(r.bx), "=c"(r.cx), "=d"(r.dx), "=@ccc"(c)
               : "a"(ax), "b"(bx), "c"(cx), "d"(dx)
               : "memory");
  r.carry = c;
  return r;
}

uint8_t bda_byte(uint16_t off) {
  uint8_t v;
  asm volatile("pushw %%ds\n\tmov %1, %%ds\n\tmovb (%%bx), %0\n\tpopw %%ds" : "=q"(v) : "r"(uint16_t(0x40)), "b"(off));
  return v;
}

void far_copy(void* dest, uint16_t seg, uint16_t off, uint16_t n) {
  asm volatile("pushw %%ds\n\tmov %2, %%ds\n\trep movsb\n\tpopw %%ds"
               : "+D"(dest), "+S"(off), "+r"(seg), "+c"(n)
               :
               : "memory");
}

// Written with the rig's own PSP current, so its file handles are ours
// whichever program asked for the key.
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
  far_copy(record + 16, h[10] == 7 ? 0xB000 : 0xB800, pageStart, 4000);
  uint16_t current = dos(0x6200).bx;
  dos(0x5000, rigPsp);
  Regs o = dos(0x3D01, 0, 0, uint16_t(uintptr_t(screensPath)));
  if (!o.carry) {
    dos(0x4202, o.ax, 0, 0);
    dos(0x4000, o.ax, sizeof record, uint16_t(uintptr_t(record)));
    dos(0x3E00, o.ax);
  }
  dos(0x5000, current);
}

char* next_word(char*& p) {
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '\r' || *p == 0) return nullptr;
  char* start = p;
  while (*p != ' ' && *p != '\t' && *p != '\r' && *p != 0) ++p;
  if (*p) *p++ = 0;
  return start;
}

void copy(char* dest, const char* src, int cap) {
  int i = 0;
  for (; src[i] && i + 1 < cap; ++i) dest[i] = src[i];
  dest[i] = 0;
}

bool load_keys(const char* path) {
  Regs o = dos(0x3D00, 0, 0, uint16_t(uintptr_t(path)));
  if (o.carry) return false;
  Regs r = dos(0x3F00, o.ax, sizeof keys - 1, uint16_t(uintptr_t(keys)));
  dos(0x3E00, o.ax);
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

// Runs Z:\MOUNT.COM with the rig's PSP, handles, stack and DTA, and with
// its output thrown away, then gives the program back its own.
void run_mount(const char* tail) {
  static const char path[] = "Z:\\MOUNT.COM";
  static const char nul[] = "NUL";
  static uint8_t childTail[128];
  static uint16_t block[7];
  uint16_t seg;
  asm volatile("mov %%cs, %0" : "=r"(seg));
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

  uint16_t current = dos(0x6200).bx;
  uint8_t drive = uint8_t(dos(0x1900).ax);
  uint16_t dtaOff, dtaSeg;
  asm volatile("pushw %%es\n\tint $0x21\n\tmov %%es, %1\n\tpopw %%es" : "=b"(dtaOff), "=r"(dtaSeg) : "a"(uint16_t(0x2F00)));
  dos(0x5000, rigPsp);
  // DOS keeps the EXEC caller's SS:SP in the PSP: the program's own end
  // must still come back to where the rig started it.
  uint8_t savedStack[4];
  far_copy(savedStack, rigPsp, 0x2E, 4);
  Regs out = dos(0x4500, 1);
  Regs n = dos(0x3D01, 0, 0, uint16_t(uintptr_t(nul)));
  if (!n.carry) {
    dos(0x4600, n.ax, 1);
    dos(0x3E00, n.ax);
  }
  rig_exec(path, block);
  if (!out.carry) {
    dos(0x4600, out.ax, 1);
    dos(0x3E00, out.ax);
  }
  asm volatile("pushw %%es\n\tmov %0, %%es\n\tmovl %1, %%es:0x2E\n\tpopw %%es"
               :
               : "r"(rigPsp), "r"(uint32_t(savedStack[0] | savedStack[1] << 8) | uint32_t(savedStack[2] | savedStack[3] << 8) << 16)
               : "memory");
  dos(0x5000, current);
  asm volatile("pushw %%ds\n\tmov %1, %%ds\n\tint $0x21\n\tpopw %%ds" : : "a"(uint16_t(0x1A00)), "r"(dtaSeg), "d"(dtaOff) : "memory");
  // MOUNT -u leaves Z: current when it takes away the current drive.
  dos(0x0E00, 0, 0, drive);
}

bool is_mount(uint16_t w) { return w >= kMountWord && w != kTailsFollow; }

}  // namespace

extern "C" int rig_take_key() {
  snapshot(1, 0);
  while (nextKey < keyCount && is_mount(keys[nextKey])) {
    int n = keys[nextKey++] - kMountWord;
    if (n < mountCount) run_mount(mountTails[n]);
  }
  if (nextKey < keyCount) return keys[nextKey++];
  ranOut = true;
  return 0x011B;
}

// A disk change waits for the next key read, as on the emulated PC.
extern "C" int rig_peek_key() {
  for (int i = nextKey; i < keyCount; ++i)
    if (!is_mount(keys[i])) return keys[i];
  return -1;
}

int dos_program_main(int, char**) {
  static char tail[128];
  static char keysPath[80], program[80];
  static uint8_t childTail[128];
  static uint16_t block[7];
  // The command tail of our PSP, offset 80h of our segment.
  uint16_t seg;
  asm volatile("mov %%cs, %0" : "=r"(seg));
  static uint8_t raw[128];
  far_copy(raw, seg, 0x80, sizeof raw);
  int n = raw[0];
  for (int i = 0; i < n && i < 127; ++i) tail[i] = char(raw[1 + i]);
  char* p = tail;
  char* k = next_word(p);
  char* s = next_word(p);
  char* prog = next_word(p);
  if (!k || !s || !prog) {
    write_stdout("usage: RIG KEYS SCREENS PROGRAM [ARGUMENTS]\n");
    return 2;
  }
  copy(keysPath, k, sizeof keysPath);
  copy(screensPath, s, sizeof screensPath);
  copy(program, prog, sizeof program);
  if (!load_keys(keysPath)) {
    write_stdout("RIG: cannot read the keys file\n");
    return 2;
  }
  Regs c = dos(0x3C00, 0, 0, uint16_t(uintptr_t(screensPath)));
  if (c.carry) {
    write_stdout("RIG: cannot create the screens file\n");
    return 2;
  }
  dos(0x3E00, c.ax);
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
  rigPsp = dos(0x6200).bx;
  block[0] = 0;
  block[1] = uint16_t(uintptr_t(childTail)), block[2] = seg;
  block[3] = 0x5C, block[4] = seg;
  block[5] = 0x6C, block[6] = seg;
  // Keep our 64 KB segment only, so the program gets the rest.
  asm volatile("int $0x21" : : "a"(uint16_t(0x4A00)), "b"(uint16_t(0x1000)) : "memory", "cc");
  uint16_t oldOff, oldSeg;
  asm volatile("pushw %%es\n\tint $0x21\n\tmov %%es, %1\n\tpopw %%es" : "=b"(oldOff), "=r"(oldSeg) : "a"(uint16_t(0x3516)));
  rig_old_int16 = uint32_t(oldSeg) << 16 | oldOff;
  dos(0x2516, 0, 0, uint16_t(uintptr_t(&rig_int16)));
  int status = rig_exec(program, block);
  asm volatile("pushw %%ds\n\tmov %1, %%ds\n\tint $0x21\n\tpopw %%ds" : : "a"(uint16_t(0x2516)), "r"(oldSeg), "d"(oldOff) : "memory");
  if (status < 0) {
    write_stdout("RIG: cannot start the program\n");
    return 2;
  }
  snapshot(2, uint8_t(status));
  return ranOut ? 3 : status;
}
