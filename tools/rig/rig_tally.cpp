#include "tools/rig/rig_tally.h"

#include <dos86call.h>

#include "platform/hw.h"
#include "platform/interrupts.h"

extern "C" {
uint8_t rig_tally_on;
uint32_t rig_tally_calls[256];
uint32_t rig_bios_ticks();
}

namespace {

struct Transfers {
  uint32_t calls, asked, moved, partial, offSector, small, device;
};
Transfers transfers[2];  // reads, writes

// The files whose transfers were small, part sectors or off a boundary.
struct ByFile {
  char name[64];
  uint32_t small, offSector, partial;
};
ByFile byFile[32];
int byFileCount;

// Names as kept: their first 63 characters.
bool same_name(const char* name, const char* kept) {
  int k = 0;
  while (k < 63 && name[k] && name[k] == kept[k]) ++k;
  return k == 63 || name[k] == kept[k];
}

ByFile* by_file(const char* name) {
  if (!name) return nullptr;
  for (int i = 0; i < byFileCount; ++i)
    if (same_name(name, byFile[i].name)) return &byFile[i];
  if (byFileCount == 32) return nullptr;
  ByFile& f = byFile[byFileCount++];
  int k = 0;
  for (; k < 63 && name[k]; ++k) f.name[k] = name[k];
  f.name[k] = 0;
  return &f;
}
Transfers* pending;
char reportPath[80];
uint32_t startTicks, startClock;

// Requests below this many bytes stream a diskette badly.
constexpr uint16_t kSmall = 15872;

// A clock finer than the BIOS tick, in steps of 1/1,193,182 s: timer
// channel 2, free-running through the same 65,536 steps as a tick, says
// by its count how far into the tick the time is, once its count at the
// start of a tick is known.
uint16_t atTickStart;

uint16_t channel2() {
  interrupts_disable();
  port_out(0x43, 0x80);  // latch channel 2
  uint16_t low = port_in(0x42);
  uint16_t count = uint16_t(low | port_in(0x42) << 8);
  interrupts_enable();
  return count;
}

void start_clock() {
  // Gate on, speaker off; rate generator over 65,536 counts.
  port_out(0x61, uint8_t((port_in(0x61) | 1) & ~2));
  port_out(0x43, 0xB4);
  port_out(0x42, 0);
  port_out(0x42, 0);
  uint32_t t = rig_bios_ticks();
  while (rig_bios_ticks() == t) {
  }
  atTickStart = channel2();
}

uint32_t clock_now() {
  for (;;) {
    uint16_t before = uint16_t(atTickStart - channel2());
    uint32_t ticks = rig_bios_ticks();
    uint16_t after = uint16_t(atTickStart - channel2());
    // No tick began between the two counts: both belong to this tick.
    if (after >= before) return ticks * 65536u + after;
  }
}

char* put_decimal(char* out, uint32_t v) {
  char digits[10];
  int n = 0;
  do digits[n++] = char('0' + v % 10);
  while ((v /= 10) != 0);
  while (n) *out++ = digits[--n];
  return out;
}

char* put_text(char* out, const char* s) {
  while (*s) *out++ = *s++;
  return out;
}

void write_report(const char* text, uint16_t size) {
  DosRegs o = dos_int21(0x3D01, 0, 0, uint16_t(uintptr_t(reportPath)));
  if (o.carry) return;
  dos_int21(0x4202, o.ax, 0, 0);
  dos_int21(0x4000, o.ax, size, uint16_t(uintptr_t(text)));
  dos_int21(0x3E00, o.ax);
}

}  // namespace

bool tally_begin(const char* path) {
  int i = 0;
  for (; path[i] && i + 1 < int(sizeof reportPath); ++i) reportPath[i] = path[i];
  reportPath[i] = 0;
  DosRegs c = dos_int21(0x3C00, 0, 0, uint16_t(uintptr_t(reportPath)));
  if (c.carry) return false;
  dos_int21(0x3E00, c.ax);
  start_clock();
  startTicks = rig_bios_ticks();
  startClock = clock_now();
  rig_tally_on = 1;
  return true;
}

void tally_transfer(uint8_t function, uint16_t handle, uint16_t count, const char* name) {
  pending = nullptr;
  if (!rig_tally_on || (function != 0x3F && function != 0x40)) return;
  Transfers& t = transfers[function - 0x3F];
  pending = &t;
  ++t.calls;
  t.asked += count;
  // The standard handles are the console, not a file with sectors.
  if (handle < 5) {
    ++t.device;
    return;
  }
  DosRegs at = dos_int21(0x4201, handle, 0, 0);
  bool partial = count % 512, small = count < kSmall, off = !at.carry && at.ax % 512;
  t.partial += partial;
  t.small += small;
  t.offSector += off;
  if (partial || small || off)
    if (ByFile* f = by_file(name)) {
      f->small += small;
      f->offSector += off;
      f->partial += partial;
    }
}

void tally_transfer_done(bool failed, uint16_t moved) {
  if (pending && !failed) pending->moved += moved;
  pending = nullptr;
}

void tally_end(uint8_t status) {
  if (!rig_tally_on) return;
  rig_tally_on = 0;
  static char text[256 * 16 + 256 + 32 * 100];
  char* p = text;
  p = put_text(p, "status ");
  p = put_decimal(p, status);
  p = put_text(p, "\r\nticks ");
  p = put_decimal(p, rig_bios_ticks() - startTicks);
  p = put_text(p, "\r\nclock ");
  p = put_decimal(p, clock_now() - startClock);
  p = put_text(p, "\r\n");
  static const char hex[] = "0123456789ABCDEF";
  for (int f = 0; f < 256; ++f) {
    if (!rig_tally_calls[f]) continue;
    p = put_text(p, "call ");
    *p++ = hex[f >> 4];
    *p++ = hex[f & 15];
    *p++ = ' ';
    p = put_decimal(p, rig_tally_calls[f]);
    p = put_text(p, "\r\n");
  }
  // calls, bytes asked, bytes moved, not whole sectors, off a sector
  // boundary, below 15,872 bytes, on a standard handle
  for (int k = 0; k < 2; ++k) {
    const Transfers& t = transfers[k];
    p = put_text(p, k ? "write" : "read");
    const uint32_t values[] = {t.calls, t.asked, t.moved, t.partial, t.offSector, t.small, t.device};
    for (uint32_t v : values) {
      *p++ = ' ';
      p = put_decimal(p, v);
    }
    p = put_text(p, "\r\n");
  }
  // name, below 15,872 bytes, off a sector boundary, not whole sectors
  for (int i = 0; i < byFileCount; ++i) {
    const ByFile& f = byFile[i];
    p = put_text(p, "file ");
    p = put_text(p, f.name);
    const uint32_t values[] = {f.small, f.offSector, f.partial};
    for (uint32_t v : values) {
      *p++ = ' ';
      p = put_decimal(p, v);
    }
    p = put_text(p, "\r\n");
  }
  write_report(text, uint16_t(p - text));
}
