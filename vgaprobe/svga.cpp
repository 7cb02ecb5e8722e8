// The probes run in a fixed order and the first that recognises its chip
// decides. Most of them test how extended registers behave rather than
// trusting ROM text, so every write is restored unless the chip's memory
// reading needs the register left unlocked.
#include "vgaprobe/svga.h"

#include "platform/bios_data.h"
#include "platform/hw.h"
#include "platform/interrupts.h"

#define SVGA_NAME(code, id, family, like, ident, option, name, ...) name,
const char* const chipsetNames[kChipsetCount] = {SVGA_CHIPS(SVGA_NAME)};
#undef SVGA_NAME

// In kilobytes. Stays at its initial 0 when detect_svga finds no VGA BIOS.
uint16_t videoMemoryKB;
// Index port of the ATI extended registers, taken from the ROM by probe_ati. It is set only for
// the 18800 and 28800 codes, the ones whose memory reading uses it.
uint16_t atiExtendedPort;

namespace {

constexpr uint16_t kSeq = 0x3C4;
constexpr uint16_t kGc = 0x3CE;
constexpr uint16_t kCrtc = 0x3D4;
constexpr uint16_t kOakIndex = 0x3DE;
constexpr uint16_t kRomSeg = 0xC000;

using namespace svga;

// Leaves the index port pointing at index; the data port is always the one above it.
uint8_t reg_get(uint16_t indexPort, uint8_t index) {
  port_out(indexPort, index);
  return port_in(uint16_t(indexPort + 1));
}

// Index and value in one 16-bit write, as the chips' unlock sequences expect.
void reg_set(uint16_t indexPort, uint8_t index, uint8_t value) {
  // The low byte lands on the index port and the high byte on the data port: index 0Fh with value
  // 05h goes out as 050Fh.
  port_out16(indexPort, uint16_t(index | (value << 8)));
}

void reg_put(uint16_t indexPort, uint8_t index, uint8_t value) {
  port_out(indexPort, index);
  port_out(uint16_t(indexPort + 1), value);
}

// Writes v with the bits of mask cleared, then set, reads each back and
// puts v back: the bits are real register bits only if both reads agree.
bool reg_bits_writable(uint16_t indexPort, uint8_t index, uint8_t mask) {
  // With mask 05h and a register holding 0Ch, 08h and then 0Dh are written. Bits outside the mask
  // keep their value during the test and do not affect the result.
  uint8_t saved = reg_get(indexPort, index);
  reg_put(indexPort, index, uint8_t(saved & ~mask));
  uint8_t cleared = reg_get(indexPort, index);
  reg_put(indexPort, index, uint8_t(saved | mask));
  uint8_t set = reg_get(indexPort, index);
  reg_put(indexPort, index, saved);
  return (cleared & mask) == 0 && (set & mask) == mask;
}

// The same test as reg_bits_writable, for a port that is read and written directly without an
// index.
bool port_bits_writable(uint16_t port, uint8_t mask) {
  uint8_t saved = port_in(port);
  port_out(port, uint8_t(saved & ~mask));
  uint8_t cleared = port_in(port);
  port_out(port, uint8_t(saved | mask));
  uint8_t set = port_in(port);
  port_out(port, saved);
  return (cleared & mask) == 0 && (set & mask) == mask;
}

// The old word goes back before the comparison, so the port is restored whether or not the value
// held.
bool port16_holds(uint16_t port, uint16_t value) {
  uint16_t saved = port_in16(port);
  port_out16(port, value);
  uint16_t back = port_in16(port);
  port_out16(port, saved);
  return back == value;
}

// A 16-bit port is there when both bit patterns survive a round trip.
bool port16_present(uint16_t port) { return port16_holds(port, 0x5555) && port16_holds(port, 0xAAAA); }

// Compares up to, but not including, the terminator of text, at C000:offset in the video ROM.
bool rom_matches(uint16_t offset, const char* text) {
  for (uint16_t i = 0; text[i]; ++i)
    if (mem_read8(kRomSeg, uint16_t(offset + i)) != uint8_t(text[i])) return false;
  return true;
}

// Video memory readings shift 256 KB by a register field; counts that do
// not fit the 16-bit figure read as 0 rather than as a wrapped number.
uint16_t kb_shifted(unsigned count) { return count < 8 ? uint16_t(256u << count) : uint16_t(0); }

uint8_t bits67(uint8_t v) { return uint8_t((v >> 6) & 3); }

// The CRTC base the BIOS reports. Anything other than the two CRTC bases
// would aim the probes at unrelated devices, so it falls back to colour.
uint16_t bios_crtc_port() {
  uint16_t p = mem_read16(BDA_SEGMENT, BDA_CRTC_BASE);
  return (p == 0x3B4 || p == 0x3D4) ? p : kCrtc;
}

#define SVGA_FAMILY(code, id, family, like, ident, option, name, ...) k##family,
const uint8_t kChipFamilies[kChipCount] = {SVGA_CHIPS(SVGA_FAMILY)};
#undef SVGA_FAMILY
#define SVGA_LIKE(code, id, family, like, ident, option, name, ...) k##like,
const uint8_t kChipLikes[kChipCount] = {SVGA_CHIPS(SVGA_LIKE)};
#undef SVGA_LIKE
#define SVGA_IDENT(code, id, family, like, ident, option, name, ...) ident,
const uint8_t kChipIdents[kChipCount] = {SVGA_CHIPS(SVGA_IDENT)};
#undef SVGA_IDENT

// The chip of the family that its probe identifies by value, or kUnknown.
int chip_by_ident(Family family, uint8_t value) {
  for (int code = 0; code < kChipCount; ++code)
    if (kChipFamilies[code] == family && kChipIdents[code] == value) return code;
  return kUnknown;
}

int like_of(int code) { return code > 0 && code < kChipCount ? int(kChipLikes[code]) : int(kUnknown); }

// What the probes share with one another and with memory_for, filled in by detect_svga and
// probe_genoa.
struct Probe {
  uint16_t crtcStar;    // CRTC* index port
  uint8_t genoaMemory;  // the byte at C000:p+1 of the Genoa signature
};

int probe_ahead(Probe&) {
  if (!rom_matches(0x25, "AHEAD")) return kUnknown;
  reg_set(kGc, 0x0F, 0x20);
  uint8_t v = reg_get(kGc, 0x0F);
  // The enable comes back in the high nibble, the revision in the low one.
  if ((v & 0xF0) != 0x20) return kUnknown;
  return chip_by_ident(kFamilyAhead, uint8_t(v & 0x0F));
}

int probe_ati(Probe&) {
  if (!rom_matches(0x31, "761295520")) return kUnknown;
  if (mem_read8(kRomSeg, 0x40) != '3' || mem_read8(kRomSeg, 0x41) != '1') return kUnknown;
  // The revision names the 18800s and the 28800s; the mach chips are
  // known by their ports whatever it says, and any other ATI is a 28800.
  int code = chip_by_ident(kFamilyAti, mem_read8(kRomSeg, 0x43));
  int like = like_of(code);
  if (like != kAti18800 && like != kAti18800_1) {
    if (port16_present(0x42EC)) return kMach64;
    if (port16_present(0x52EE)) return kMach32;
    if (like != kAti28800) code = kAti28800;
  }
  atiExtendedPort = mem_read16(kRomSeg, 0x10);
  return code;
}

int probe_chips(Probe&) {
  Regs r;
  r.ax = 0x5F00;
  video_bios(r);
  if (r.al() != 0x5F) return kUnknown;
  int code = chip_by_ident(kFamilyChips, uint8_t(r.bl() >> 4));
  if (code) return code;
  // The family numbers of the chips that have no row of their own.
  switch (r.bl() >> 4) {
    case 0:
    case 2:
    case 5:
    case 6: return kCt451;
    case 1: return kCt452;
    case 3:
    case 4: return kCt450;
    default: return kCt64000;
  }
}

int probe_genoa(Probe& pr) {
  // The ROM word at 37h points to a four-byte signature: 77h, the id, 99h, 66h. The last two are
  // read as one little-endian word, 6699h.
  uint16_t p = mem_read16(kRomSeg, 0x37);
  uint8_t id = mem_read8(kRomSeg, uint16_t(p + 1));
  if (mem_read8(kRomSeg, p) != 0x77 || mem_read16(kRomSeg, uint16_t(p + 2)) != 0x6699) return kUnknown;
  if (id != 0x00 && id != 0x22 && id != 0x11) return kUnknown;
  // Kept because memory_for derives the Genoa memory size from this byte alone.
  pr.genoaMemory = id;
  return kGenoa;
}

// -1: a Trident too old for the chip probes that follow.
int probe_trident(Probe&) {
  reg_set(kSeq, 0x0B, 0x00);
  (void)reg_get(kSeq, 0x0B);  // reading the version selects the new register set
  uint8_t saved = reg_get(kSeq, 0x0E);
  reg_put(kSeq, 0x0E, 0x00);
  uint8_t back = reg_get(kSeq, 0x0E);
  reg_put(kSeq, 0x0E, saved);
  if ((back & 0x0F) != 2) return kUnknown;
  // This register inverts bit 1 on write: restore what the chip had.
  reg_put(kSeq, 0x0E, uint8_t(saved ^ 0x02));
  uint8_t version = reg_get(kSeq, 0x0B);
  if (int code = chip_by_ident(kFamilyTrident, version)) return code;
  if (version > 2) return kTrident8900;
  return -1;
}

int probe_tseng(Probe& pr) {
  uint8_t saved = port_in(0x3CD);
  port_out(0x3CD, 0x55);
  uint8_t back = port_in(0x3CD);
  port_out(0x3CD, saved);
  if (back != 0x55) return kUnknown;
  uint8_t v = reg_get(pr.crtcStar, 0x33);
  uint8_t written = uint8_t(v ^ 0x0F);
  reg_put(pr.crtcStar, 0x33, written);
  uint8_t read = reg_get(pr.crtcStar, 0x33);
  reg_put(pr.crtcStar, 0x33, v);
  return read == written ? kEt4000 : kEt3000;
}

int probe_video7(Probe&) {
  Regs r;
  r.ax = 0x6F00;
  r.bx = 0;
  video_bios(r);
  return r.bx == 0x5637 ? kVideo7 : kUnknown;
}

int probe_s3(Probe&) {
  reg_set(kCrtc, 0x38, 0x48);
  reg_set(kCrtc, 0x39, 0xA5);
  uint8_t saved = reg_get(kCrtc, 0x47);
  reg_put(kCrtc, 0x47, 0xFF);
  uint8_t high = reg_get(kCrtc, 0x47);
  reg_put(kCrtc, 0x47, 0x00);
  uint8_t low = reg_get(kCrtc, 0x47);
  reg_put(kCrtc, 0x47, saved);
  return (high == 0xFF && low == 0x00) ? kS3 : kUnknown;
}

int probe_paradise(Probe& pr) {
  uint8_t lock = reg_get(kGc, 0x0F);
  // Locked, the bank register must not take writes; unlocked it must.
  reg_set(kGc, 0x0F, 0x00);
  if (reg_bits_writable(kGc, 0x09, 0x7F)) {
    reg_put(kGc, 0x0F, lock);
    return kUnknown;
  }
  reg_set(kGc, 0x0F, 0x05);
  if (!reg_bits_writable(kGc, 0x09, 0x7F)) {
    reg_put(kGc, 0x0F, lock);
    return kUnknown;
  }
  reg_set(pr.crtcStar, 0x29, 0x85);
  reg_set(kSeq, 0x06, 0x48);
  uint8_t saved = reg_get(pr.crtcStar, 0x2B);
  reg_put(pr.crtcStar, 0x2B, 0xAA);
  uint8_t back = reg_get(pr.crtcStar, 0x2B);
  reg_put(pr.crtcStar, 0x2B, saved);
  if (back != 0xAA) return kPvga1a;
  if (!reg_bits_writable(kSeq, 0x12, 0x40) || !reg_bits_writable(kSeq, 0x10, 0x04)) return kWd90c00;
  return kWd90c11;
}

int probe_cirrus(Probe&) {
  uint8_t saved = reg_get(kSeq, 0x06);
  reg_put(kSeq, 0x06, 0x00);
  uint8_t locked = reg_get(kSeq, 0x06);
  reg_put(kSeq, 0x06, 0x12);
  uint8_t unlocked = reg_get(kSeq, 0x06);
  if (locked == 0x0F && unlocked == 0x12) return kCirrus5400;
  reg_put(kSeq, 0x06, saved);

  uint8_t ext = reg_get(kGc, 0x0A);
  reg_put(kGc, 0x0A, 0xEC);
  if ((reg_get(kGc, 0x0A) & 1) == 0) {
    reg_put(kGc, 0x0A, ext);
    return kUnknown;
  }
  reg_put(kGc, 0x0A, 0xCE);
  if ((reg_get(kGc, 0x0A) & 1) == 0) return kCirrus6400;
  reg_put(kGc, 0x0A, ext);
  return kUnknown;
}

int probe_oak(Probe&) {
  for (uint8_t i = 0; i < 0x20; ++i) {
    port_out(kOakIndex, i);
    if ((port_in(kOakIndex) & 0x1F) != i) return kUnknown;
  }
  port_out(kOakIndex, 0x1A);
  uint8_t id = port_in(kOakIndex);
  if (id == 0x5A || id == 0x7A) return kOak067;
  uint8_t saved = reg_get(kOakIndex, 0x24);
  reg_put(kOakIndex, 0x24, 0x0A);
  uint8_t other = reg_get(kOakIndex, 0x25);
  reg_put(kOakIndex, 0x24, saved);
  return other == 0x0A ? kOak087 : kOak077;
}

int probe_avance(Probe&) {
  uint8_t ctl = reg_get(kCrtc, 0x1A);
  reg_put(kCrtc, 0x1A, uint8_t(ctl | 0x10));
  uint8_t saved = reg_get(kCrtc, 0x19);
  reg_put(kCrtc, 0x19, 0xFF);
  uint8_t back = reg_get(kCrtc, 0x19);
  reg_put(kCrtc, 0x19, saved);
  if (back == 0xCF) return kAvance;
  reg_put(kCrtc, 0x1A, ctl);
  return kUnknown;
}

int probe_realtek(Probe&) {
  if (reg_bits_writable(kCrtc, 0x1F, 0x3F) && port_bits_writable(0x3D7, 0x0F) && port_bits_writable(0x3D8, 0x0F))
    return kRealtek;
  return kUnknown;
}

// True when SEQ 10h holds both 00h and FFh; the register is restored.
bool seq10_round_trips() {
  uint8_t saved = reg_get(kSeq, 0x10);
  reg_put(kSeq, 0x10, 0x00);
  uint8_t low = reg_get(kSeq, 0x10);
  reg_put(kSeq, 0x10, 0xFF);
  uint8_t high = reg_get(kSeq, 0x10);
  reg_put(kSeq, 0x10, saved);
  return low == 0x00 && high == 0xFF;
}

int probe_ncr_ark(Probe&) {
  if (reg_bits_writable(kSeq, 0x05, 0x05)) {
    // An NCR chip hides SEQ 10h until its extensions are switched on.
    reg_set(kSeq, 0x05, 0x00);
    if (!seq10_round_trips()) {
      reg_set(kSeq, 0x05, 0x01);
      if (seq10_round_trips()) return kNcr;
    }
  }
  uint8_t saved = reg_get(kSeq, 0x1D);
  reg_put(kSeq, 0x1D, uint8_t(saved | 0x01));
  uint8_t id = uint8_t(reg_get(kCrtc, 0x50) & 0xF8);
  if (id == 0x90 || id == 0x98) return kArk;
  reg_put(kSeq, 0x1D, saved);
  return kUnknown;
}

int probe_vesa(Probe&) {
  Regs r;
  r.ax = 0x4F03;
  video_bios(r);
  return r.ah() == 0 ? kVesa : kUnknown;
}

// Mode information on a VBE mode: true when the mode is supported.
bool vbe_mode_supported(uint16_t mode) {
  uint8_t info[256];
  // Zeroed so that the supported bit reads as clear if the BIOS fills nothing in.
  for (uint8_t& b : info) b = 0;
  Regs r;
  r.ax = 0x4F01;
  r.cx = mode;
  r.buffer = info;
  video_bios(r);
  return r.ah() == 0 && (info[0] & 1) != 0;
}

// The memory readings, one per family of the chip list, each given the
// chip whose registers the found one has.
uint16_t vesa_memory(int, const Probe&) {
  if (vbe_mode_supported(0x105)) return 1024;
  if (vbe_mode_supported(0x101)) return 512;
  return 256;
}

uint16_t ahead_memory(int code, const Probe&) {
  if (code == kAheadA) {
    uint8_t n = reg_get(kGc, 0x1F) & 3;
    return n == 0 ? 256 : n == 3 ? 1024 : 512;
  }
  reg_set(kGc, 0x0F, 0x20);
  uint8_t n = reg_get(kGc, 0x1F) & 3;
  return n == 0 ? 256 : n == 2 ? 512 : 1024;
}

uint16_t ati_memory(int code, const Probe&) {
  switch (code) {
    case kAti18800:
    case kAti18800_1: return (reg_get(atiExtendedPort, 0xBB) & 0x20) ? 512 : 256;
    case kAti28800: {
      uint8_t v = reg_get(atiExtendedPort, 0xB0) & 0x18;
      return v == 0 ? 256 : v == 0x10 ? 512 : 1024;
    }
    case kMach32: return (port_in(0x36EE) & 0x0C) ? 1024 : 512;
    default:  // mach64
      return (port_in(0x52EC) & 0x07) ? 1024 : 512;
  }
}

uint16_t chips_memory(int code, const Probe&) {
  if (code == kCt451) return 256;
  interrupts_disable();
  port_out(0x46E8, 0x1E);
  port_out(0x0103, 0x80);
  port_out(0x46E8, 0x0E);
  interrupts_enable();
  Regs r;
  r.ax = 0x5F00;
  video_bios(r);
  return kb_shifted(r.bh());
}

uint16_t genoa_memory(int, const Probe& pr) { return (pr.genoaMemory == 0x00 || pr.genoaMemory == 0x22) ? 256 : 512; }

uint8_t oak_get(uint8_t index) { return reg_get(kOakIndex, index); }

uint16_t oak_memory(int code, const Probe&) {
  if (code == kOak067) return (oak_get(0x0D) & 0x80) ? 512 : 256;
  if (code == kOak077) return (oak_get(0x0D) & 0x40) ? 1024 : 512;
  return kb_shifted((oak_get(0x02) & 6) >> 1);
}

uint16_t paradise_memory(int, const Probe&) {
  reg_set(kGc, 0x0F, 0x05);
  uint8_t n = bits67(reg_get(kGc, 0x0B));
  return n < 2 ? 256 : n == 2 ? 512 : 1024;
}

uint16_t trident_memory(int code, const Probe&) {
  if (code == kTrident8800) {
    Regs r;
    r.ax = 0x1200;
    r.bx = 0x0012;
    video_bios(r);
    return uint16_t(256u * (r.ah() & 0x7F));
  }
  return uint16_t(256u * ((reg_get(kCrtc, 0x1F) & 3) + 1));
}

uint16_t tseng_memory(int, const Probe&) {
  uint8_t n = reg_get(kCrtc, 0x37) & 3;
  return n == 0 ? 256 : uint16_t(128u << n);
}

uint16_t video7_memory(int, const Probe&) {
  reg_set(kSeq, 0x06, 0xEA);
  Regs r;
  r.ax = 0x6F07;
  video_bios(r);
  return uint16_t(256u * (r.ah() & 0x7F));
}

uint16_t cirrus_memory(int code, const Probe&) {
  if (code == kCirrus6400) {
    reg_set(kGc, 0x0A, 0xEC);
    return uint16_t(256u * (bits67(reg_get(kGc, 0xBB)) + 1));
  }
  reg_set(kSeq, 0x06, 0x12);
  uint8_t id = reg_get(kCrtc, 0x27);
  bool early = id == 0x88 || id == 0x89;
  uint8_t cfg = reg_get(kSeq, 0x0A);
  uint16_t kb = kb_shifted((cfg >> (early ? 0 : 3)) & 3);
  if (early) reg_set(kSeq, 0x06, 0x00);
  return kb;
}

uint16_t s3_memory(int, const Probe&) {
  reg_set(kCrtc, 0x38, 0x48);
  return (reg_get(kCrtc, 0x36) & 0x20) ? 512 : 1024;
}

uint16_t ncr_memory(int, const Probe&) { return 1024; }

uint16_t avance_memory(int, const Probe&) {
  reg_put(kCrtc, 0x1A, uint8_t(reg_get(kCrtc, 0x1A) | 0x10));
  return kb_shifted(reg_get(kCrtc, 0x1E) & 3);
}

uint16_t ark_memory(int, const Probe&) {
  reg_put(kSeq, 0x1D, uint8_t(reg_get(kSeq, 0x1D) | 0x01));
  return (reg_get(kSeq, 0x10) & 0x40) ? 2048 : 1024;
}

uint16_t realtek_memory(int, const Probe&) {
  uint8_t n = reg_get(kCrtc, 0x1E) & 3;
  if ((reg_get(kCrtc, 0x1A) & 0xC0) == 0) return uint16_t(256u * (n + 1));
  return kb_shifted(n);
}

uint16_t no_memory(int, const Probe&) { return 256; }

using MemoryReading = uint16_t (*)(int code, const Probe& pr);

// By Family.
const MemoryReading kMemoryReadings[] = {
    no_memory,  vesa_memory,     ahead_memory,   ati_memory,   chips_memory,   genoa_memory,
    oak_memory, paradise_memory, trident_memory, tseng_memory, video7_memory,  cirrus_memory,
    s3_memory,  ncr_memory,      avance_memory,  ark_memory,   realtek_memory,
};
static_assert(sizeof kMemoryReadings / sizeof kMemoryReadings[0] == kFamilyCount, "one reading per family");

uint16_t memory_for(int code, const Probe& pr) {
  Family family = code >= 0 && code < kChipCount ? Family(kChipFamilies[code]) : kFamilyNone;
  return kMemoryReadings[family](like_of(code), pr);
}

// The probes in the order they run; the first that names a chip decides.
// A probe that returns -1 has found a chip too old for the ones after it:
// only the VESA probe, the last, is left to try.
using ChipProbe = int (*)(Probe& pr);
const ChipProbe kProbes[] = {
    probe_ahead, probe_ati,      probe_chips,  probe_genoa, probe_trident, probe_tseng,   probe_video7,
    probe_s3,    probe_paradise, probe_cirrus, probe_oak,   probe_avance,  probe_realtek, probe_ncr_ark,
};

int run_probes(Probe& pr) {
  for (ChipProbe probe : kProbes) {
    int code = probe(pr);
    if (code > 0) return code;
    if (code < 0) break;
  }
  return probe_vesa(pr);
}

}  // namespace

int detect_svga() {
  Regs r;
  r.ax = 0x1A00;
  video_bios(r);
  if (r.al() != 0x1A) return kUnknown;  // no VGA BIOS: leave the ports alone

  // The figure that stands when a VGA BIOS is present but no probe recognises the chip.
  videoMemoryKB = 256;
  Probe pr{bios_crtc_port(), 0};
  int code = run_probes(pr);
  if (code != kUnknown) videoMemoryKB = memory_for(code, pr);
  return code;
}
