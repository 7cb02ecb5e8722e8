// DXTEST.EXE: walks through what the DOS runtime offers a program, one line
// of standard output per step, then ends in a deliberate processor
// exception (general protection, error code 1234h) while a child window
// of the installer's DOS back end is hooked.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/bios.h"
#include "platform/bios_data.h"
#include "platform/child_console.h"
#include "platform/dos/ext/dx.h"

namespace {

const char* const kModes[] = {"?", "raw", "VCPI"};
const char* const kMemory[] = {"?", "XMS", "VCPI pages", "BIOS extended memory", "conventional memory"};

bool file_round_trip() {
  // Larger than the transfer buffer, so reads and writes go in pieces.
  const size_t n = 40000;
  char* out = static_cast<char*>(malloc(n));
  char* in = static_cast<char*>(malloc(n));
  if (!out || !in) return false;
  for (size_t i = 0; i < n; ++i) out[i] = char(i * 7 + (i >> 8));
  FILE* f = fopen("DXTEST.DAT", "wb");
  if (!f || fwrite(out, 1, n, f) != n || fclose(f) != 0) return false;
  f = fopen("DXTEST.DAT", "rb");
  if (!f) return false;
  size_t got = fread(in, 1, n, f);
  bool atEnd = fgetc(f) == EOF;
  fclose(f);
  remove("DXTEST.DAT");
  bool same = got == n && atEnd && memcmp(in, out, n) == 0;
  free(out);
  free(in);
  return same;
}

bool megabyte() {
  const size_t n = 1024 * 1024;
  uint32_t* p = static_cast<uint32_t*>(malloc(n));
  if (!p) return false;
  for (size_t i = 0; i < n / 4; ++i) p[i] = uint32_t(i * 2654435761u);
  uint32_t* q = static_cast<uint32_t*>(realloc(p, n + n / 2));
  if (!q) return false;
  bool ok = true;
  for (size_t i = 0; i < n / 4; ++i) ok = ok && q[i] == uint32_t(i * 2654435761u);
  free(q);
  return ok;
}

// memcpy, memmove (both ways over itself) and memset against a byte loop,
// at every alignment and the lengths around a doubleword step.
bool block_moves() {
  static uint8_t a[160], b[160], want[160];
  auto fill = [](uint8_t* p) {
    for (int i = 0; i < 160; ++i) p[i] = uint8_t(i * 37 + 11);
  };
  for (int n = 0; n < 70; ++n)
    for (int from = 0; from < 4; ++from)
      for (int to = 0; to < 4; ++to) {
        fill(a), fill(b), fill(want);
        for (int i = 0; i < n; ++i) want[to + i] = a[from + i];
        memcpy(b + to, a + from, size_t(n));
        if (memcmp(b, want, sizeof b) != 0) return false;
        for (int way = 0; way < 2; ++way) {
          int shift = way ? -(to + 1) : to + 1;
          fill(a), fill(want);
          uint8_t* src = a + 40 + from;
          for (int i = 0; i < n; ++i) want[40 + from + shift + i] = src[i];
          memmove(src + shift, src, size_t(n));
          if (memcmp(a, want, sizeof a) != 0) return false;
        }
        fill(b), fill(want);
        for (int i = 0; i < n; ++i) want[to + i] = uint8_t(0xA5 + from);
        memset(b + to, 0xA5 + from, size_t(n));
        if (memcmp(b, want, sizeof b) != 0) return false;
      }
  return true;
}

// Long work in protected mode: the BIOS tick count at 0040:006C must go on
// (the timer interrupt reaches its real-mode handler meanwhile).
bool clock_runs() {
  volatile uint32_t* ticks = static_cast<volatile uint32_t*>(dx_real_ptr(BDA_SEGMENT, BDA_TICKS));
  uint32_t start = *ticks;
  for (uint32_t spin = 0; spin < 0x40000000u; ++spin)
    if (*ticks - start >= 9) return true;
  return false;
}

// COMSPEC /C command through INT 21h 4B00h; the child's exit status or -1.
int run_command(const char* command) {
  const char* shell = getenv("COMSPEC");
  if (!shell) shell = "COMMAND.COM";
  uint8_t* x = dx_xfer();
  uint16_t seg = __dx_header.xferSeg;
  memset(x, 0, 0x200);
  strncpy(reinterpret_cast<char*>(x + 0x100), shell, 0x7F);
  int n = snprintf(reinterpret_cast<char*>(x + 0x41), 0x7E, " /C %s", command);
  x[0x40] = uint8_t(n);
  x[0x41 + n] = '\r';
  // Parameter block: environment (inherited), tail, two FCBs (blank ones).
  uint16_t* block = reinterpret_cast<uint16_t*>(x);
  block[1] = 0x40, block[2] = seg;
  block[3] = 0x180, block[4] = seg;
  block[5] = 0x180, block[6] = seg;
  DxRegs r{};
  r.eax = 0x4B00;
  r.ds = seg, r.edx = 0x100;
  r.es = seg, r.ebx = 0;
  dx_int(0x21, &r);
  if (r.flags & kCarry) return -1;
  r = DxRegs{};
  r.eax = 0x4D00;
  dx_int(0x21, &r);
  return int(r.eax & 0xFF);
}

void put_text(int row, int col, const char* text, uint8_t attr) {
  uint16_t* screen = static_cast<uint16_t*>(dx_real_ptr(0xB800, 0));
  for (; *text; ++text, ++col) screen[row * 80 + col] = uint16_t(attr << 8 | uint8_t(*text));
}

void set_cursor(int row, int col) {
  DxRegs r{};
  r.eax = 0x0200;
  r.edx = uint32_t(row << 8 | col);
  dx_int(0x10, &r);
}

uint16_t read_key() {
  DxRegs r{};
  r.eax = 0x0000;
  dx_int(0x16, &r);
  return uint16_t(r.eax);
}

}  // namespace

int main(int argc, char** argv) {
  printf("runtime: %s mode, heap in %s\n", kModes[__dx_header.mode < 3 ? __dx_header.mode : 0],
         kMemory[__dx_header.memKind < 5 ? __dx_header.memKind : 0]);
  // What the program reports of the machine: as it was before the extender
  // took its part.
  printf("machine: xms %u KB, ems %u pages\n", unsigned(xms_free_kb()), unsigned(ems_unallocated_pages()));
  printf("arguments:");
  for (int i = 1; i < argc; ++i) printf(" %s", argv[i]);
  printf("\n");
  printf("file: %s\n", file_round_trip() ? "ok" : "FAILED");
  fflush(stdout);
  // The child before the heap has grown: what the extender takes at the
  // start is all that it lacks.
  int status = run_command("MEMSTAT");
  printf("child status: %d\n", status);
  printf("memory: %s\n", megabyte() && block_moves() ? "ok" : "FAILED");
  printf("clock: %s\n", clock_runs() ? "ok" : "FAILED");

  // A screen for the rig: a title bar straight into video memory, then
  // each key read shown below it.
  DxRegs r{};
  r.eax = 0x0003;
  dx_int(0x10, &r);
  put_text(0, 0, " DOS runtime test                                                               ", 0x1F);
  put_text(2, 2, "Keys:", 0x07);
  for (int i = 0; i < 3; ++i) {
    set_cursor(2, 8 + i * 5);
    uint16_t key = read_key();
    char text[8];
    snprintf(text, sizeof text, "%04X", key);
    put_text(2, 8 + i * 5, text, 0x0E);
    printf("key: %04X\n", key);
  }
  fflush(stdout);
  set_cursor(4, 0);
  // The exception comes while a child window's real-mode hooks hold
  // INT 10h and 21h: the extender must put them back before DOS frees
  // their block (MEMSTAT after the run shows the vectors as before).
  console_hook(0x1E, 5, 16, 74, 20);
  asm volatile("movw $0x1234, %%ax\n\tmovw %%ax, %%ds" : : : "eax", "memory");
  printf("still running after the exception\n");
  return 0;
}
