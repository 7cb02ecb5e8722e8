// Register-level models of the VGA chips. Each chip answers only the ports
// and registers it decodes, so a chip fails the probes meant for others the
// way the real part does.
#include "platform/pc/vga/vga_card.h"

#include <cstdlib>

#include "platform/bios_data.h"

namespace pc {
namespace {

constexpr uint32_t kRom = 0xC0000;
constexpr uint32_t kRomSize = 0x8000;

using namespace chip;

struct ChipRow {
  int code;
  Family family;
  int sizesKB[kMaxSizes];  // ascending, 0 after the last
};
#define SVGA_ROW(code, id, family, option, name, ...) {code, k##family, {__VA_ARGS__}},
constexpr ChipRow kChipRows[] = {SVGA_CHIPS(SVGA_ROW)};
#undef SVGA_ROW

constexpr bool rows_by_code() {
  for (int i = 0; i < kChipCount; ++i)
    if (kChipRows[i].code != i) return false;
  return true;
}
static_assert(rows_by_code(), "the chip list runs by code from 0 without gaps");

const ChipRow* row(int chip) { return chip >= 0 && chip < kChipCount ? &kChipRows[chip] : &kChipRows[0]; }

// log2(kb / 256) for the power-of-two sizes.
uint8_t size_shift(int kb) {
  uint8_t s = 0;
  while ((256 << s) < kb && s < 7) ++s;
  return s;
}

bool is_chips(int c) { return row(c)->family == kFamilyChips; }
bool is_trident(int c) { return row(c)->family == kFamilyTrident; }
bool is_tseng(int c) { return row(c)->family == kFamilyTseng; }
bool is_oak(int c) { return row(c)->family == kFamilyOak; }
// Where the mach chips' 16-bit ports live in atiPort: mach32 52EEh-52EFh
// (a read/write word) at 0, 36EEh-36EFh (memory size in bits 2-3) at 4;
// mach64 42ECh-42EFh (scratch) at 0, 52ECh-52EFh (memory size in bits 0-2)
// at 8. -1: not one of them.
int ati_port_slot(int chip, uint16_t port) {
  if (chip == kMach32) {
    if (port >= 0x52EE && port <= 0x52EF) return port - 0x52EE;
    if (port >= 0x36EE && port <= 0x36EF) return 4 + port - 0x36EE;
  }
  if (chip == kMach64) {
    if (port >= 0x42EC && port <= 0x42EF) return port - 0x42EC;
    if (port >= 0x52EC && port <= 0x52EF) return 8 + port - 0x52EC;
  }
  return -1;
}

bool is_ati(int c) { return row(c)->family == kFamilyAti; }

void def(VgaRegisterFile& f, uint8_t i, uint8_t value, uint8_t writable) {
  f.present[i] = true;
  f.value[i] = value;
  f.writable[i] = writable;
}

void def_range(VgaRegisterFile& f, uint8_t first, uint8_t last, uint8_t writable) {
  for (unsigned i = first; i <= last; ++i) def(f, uint8_t(i), 0, writable);
}

void rom_text(Machine& m, uint32_t offset, const char* s) {
  for (; *s; ++s) m.memory[kRom + offset++] = uint8_t(*s);
}

void rom_word(Machine& m, uint32_t offset, uint16_t w) {
  m.memory[kRom + offset] = uint8_t(w);
  m.memory[kRom + offset + 1] = uint8_t(w >> 8);
}

// The registers every VGA has, with the bits the IBM part implements.
void define_standard(VgaCard& c) {
  static const uint8_t seq[] = {0x03, 0x3D, 0x0F, 0x3F, 0x0E};
  static const uint8_t gc[] = {0x0F, 0x0F, 0x0F, 0x1F, 0x03, 0x7B, 0x0F, 0x0F, 0xFF};
  for (uint8_t i = 0; i < sizeof seq; ++i) def(c.files[kVgaSeq], i, 0, seq[i]);
  for (uint8_t i = 0; i < sizeof gc; ++i) def(c.files[kVgaGc], i, 0, gc[i]);
  def_range(c.files[kVgaCrtc], 0x00, 0x18, 0xFF);
}

void define_chip(VgaCard& c, Machine& m) {
  VgaRegisterFile& seq = c.files[kVgaSeq];
  VgaRegisterFile& gc = c.files[kVgaGc];
  VgaRegisterFile& crtc = c.files[kVgaCrtc];
  VgaRegisterFile& oak = c.files[kVgaOak];
  VgaRegisterFile& ati = c.files[kVgaAti];
  const int kb = c.vramKB;
  const uint8_t shift = size_shift(kb);
  const uint8_t linear = uint8_t(kb / 256 - 1);  // 256 KB banks, counted from 0

  switch (c.chip) {
    case kVesa:
      c.vbe = true;
      break;
    case kAheadA:
    case kAheadB: {
      rom_text(m, 0x25, "AHEAD");
      // GC 0Fh: enable in the high nibble, chip revision in the low one.
      def(gc, 0x0F, c.chip == kAheadB ? 0x01 : 0x00, 0xF0);
      def_range(gc, 0x10, 0x1E, 0xFF);
      uint8_t n = c.chip == kAheadA ? (kb >= 1024 ? 3 : kb >= 512 ? 1 : 0)
                                    : (kb >= 1024 ? 1 : kb >= 512 ? 2 : 0);
      def(gc, 0x1F, n, 0xFC);
      break;
    }
    case kAti18800:
    case kAti18800_1:
    case kAti28800:
    case kMach32:
    case kMach64: {
      rom_text(m, 0x31, "761295520");
      rom_text(m, 0x40, "31");
      const char* rev = c.chip == kAti18800 ? "1" : c.chip == kAti18800_1 ? "2"
                      : c.chip == kAti28800 ? "3" : c.chip == kMach32 ? "5" : "6";
      rom_text(m, 0x43, rev);
      rom_word(m, 0x10, 0x01CE);
      def_range(ati, 0xA0, 0xBF, 0xFF);
      if (c.chip == kAti18800 || c.chip == kAti18800_1) {
        def(ati, 0xBB, kb >= 512 ? 0x20 : 0x00, 0xDF);
      } else {
        def(ati, 0xB0, kb >= 1024 ? 0x08 : kb >= 512 ? 0x10 : 0x00, 0xE7);
      }
      if (c.chip == kMach32) c.atiPort[4] = kb >= 1024 ? 0x04 : 0x00;
      if (c.chip == kMach64) c.atiPort[8] = kb >= 1024 ? 0x01 : 0x00;
      break;
    }
    case kGenoa:
      rom_word(m, 0x37, 0x0100);
      m.memory[kRom + 0x100] = 0x77;
      m.memory[kRom + 0x101] = kb >= 512 ? 0x11 : 0x00;
      rom_word(m, 0x102, 0x6699);
      break;
    case kTrident8800:
    case kTrident8900:
      c.tridentVersion = c.chip == kTrident8800 ? 0x02 : 0x03;
      def(seq, 0x0B, 0, 0x00);
      def(seq, 0x0D, 0, 0xFF);
      def(seq, 0x0E, 0, 0xFF);  // old set; the new set is tridentNewModeE
      def(seq, 0x0F, 0, 0xFF);
      c.tridentNewModeE = 0x02;
      if (c.chip == kTrident8900) def(crtc, 0x1F, linear, 0xFC);
      break;
    case kEt3000:
    case kEt4000:
      if (c.chip == kEt4000) def(crtc, 0x33, 0, 0x0F);
      def(crtc, 0x37, uint8_t(shift + 1), 0xFC);
      break;
    case kVideo7:
      def(seq, 0x06, 0, 0x00);
      break;
    case kCirrus5400:
      c.cirrusId = 0x8A;
      def(seq, 0x06, 0, 0x00);
      def_range(seq, 0x07, 0x1F, 0xFF);
      def(seq, 0x0A, 0, 0xFF);  // memory bits are put in on reads (they move with the id)
      def(crtc, 0x27, 0, 0x00);
      def_range(gc, 0x09, 0x0B, 0xFF);
      break;
    case kCirrus6400:
      def(gc, 0x0A, 0, 0x00);
      def(gc, 0xBB, uint8_t(linear << 6), 0x3F);
      break;
    case kS3:
      def(crtc, 0x38, 0, 0xFF);
      def(crtc, 0x39, 0, 0xFF);
      def(crtc, 0x30, 0x90, 0x00);
      def(crtc, 0x36, kb >= 1024 ? 0x00 : 0x20, 0x00);
      def_range(crtc, 0x40, 0x4F, 0xFF);
      break;
    case kPvga1a:
    case kWd90c00:
    case kWd90c11:
      def(gc, 0x0F, 0, 0xFF);
      def(gc, 0x09, 0, 0x7F);
      def(gc, 0x0A, 0, 0x7F);
      def(gc, 0x0B, uint8_t((kb >= 1024 ? 3 : kb >= 512 ? 2 : 0) << 6), 0x3F);
      def_range(gc, 0x0C, 0x0E, 0xFF);
      if (c.chip != kPvga1a) {
        def(crtc, 0x29, 0, 0xFF);
        def_range(crtc, 0x2A, 0x2F, 0xFF);
      }
      if (c.chip == kWd90c11) {
        def(seq, 0x06, 0, 0xFF);
        def_range(seq, 0x07, 0x14, 0xFF);
      }
      break;
    case kOak067:
    case kOak077:
    case kOak087:
      c.oakIdBits = c.chip == kOak067 ? 2 : 4;
      def_range(oak, 0x00, 0x3F, 0xFF);
      if (c.chip == kOak067) def(oak, 0x0D, kb >= 512 ? 0x80 : 0x00, 0x7F);
      if (c.chip == kOak077) {
        def(oak, 0x0D, kb >= 1024 ? 0x40 : 0x00, 0xBF);
        oak.present[0x25] = false;
      }
      if (c.chip == kOak087) def(oak, 0x02, uint8_t(shift << 1), 0xF9);
      break;
    case kAvance:
      def(crtc, 0x1A, 0, 0xFF);
      def(crtc, 0x19, 0, 0xCF);
      def(crtc, 0x1E, shift, 0xFC);
      break;
    case kRealtek:
      def(crtc, 0x19, 0, 0xFF);
      // Up to 1 MB the bank count is linear; 2 MB is flagged in bits 6-7.
      def(crtc, 0x1A, kb > 1024 ? 0x40 : 0x00, 0x3F);
      def(crtc, 0x1E, kb > 1024 ? 3 : linear, 0xFC);
      def(crtc, 0x1F, 0, 0xFF);
      break;
    case kNcr:
      def(seq, 0x05, 0, 0x05);
      def_range(seq, 0x06, 0x1F, 0xFF);
      break;
    case kArk:
      def(seq, 0x1D, 0, 0xFF);
      def_range(seq, 0x10, 0x1C, 0xFF);
      def(seq, 0x10, kb >= 2048 ? 0x40 : 0x00, 0xBF);
      def(crtc, 0x50, 0x98, 0x00);
      break;
    default:
      break;  // Chips & Technologies: only BIOS functions and setup ports
  }
}

}  // namespace

bool vga_chip_known(int chip) { return row(chip)->family != kFamilyNone; }

Family vga_chip_family(int chip) { return row(chip)->family; }

const int* vga_memory_sizes(int chip, int* n) {
  // A code that names no chip carries what a plain VGA does.
  static const int kPlain[] = {256};
  const ChipRow* r = row(chip);
  if (r->family == kFamilyNone) {
    *n = 1;
    return kPlain;
  }
  *n = 0;
  while (*n < kMaxSizes && r->sizesKB[*n]) ++*n;
  return r->sizesKB;
}

int vga_round_memory(int chip, int requestedKB) {
  int n = 0;
  const int* s = vga_memory_sizes(chip, &n);
  int best = s[0];
  for (int i = 0; i < n; ++i)
    if (s[i] <= requestedKB) best = s[i];
  return best;
}

bool VgaCard::visible(VgaFile f, uint8_t i) const {
  const VgaRegisterFile& seq = files[kVgaSeq];
  const VgaRegisterFile& gc = files[kVgaGc];
  const VgaRegisterFile& crtc = files[kVgaCrtc];
  switch (chip) {
    case kAheadA:
    case kAheadB:
      return !(f == kVgaGc && i >= 0x10) || (gc.value[0x0F] & 0xF0) == 0x20;
    case kS3:
      if (f != kVgaCrtc || i < 0x30 || i == 0x38 || i == 0x39) return true;
      return i < 0x40 ? crtc.value[0x38] == 0x48 : crtc.value[0x39] == 0xA5;
    case kPvga1a:
    case kWd90c00:
    case kWd90c11:
      if (f == kVgaGc && i >= 0x09 && i <= 0x0E) return (gc.value[0x0F] & 0x07) == 0x05;
      if (f == kVgaCrtc && i >= 0x2A && i <= 0x2F) return (crtc.value[0x29] & 0x8F) == 0x85;
      if (f == kVgaSeq && i >= 0x07 && i <= 0x1F) return seq.value[0x06] == 0x48;
      return true;
    case kCirrus5400:
      if ((f == kVgaSeq && i >= 0x07) || (f == kVgaCrtc && i == 0x27) ||
          (f == kVgaGc && i >= 0x09 && i <= 0x0B))
        return cirrusUnlocked;
      return true;
    case kCirrus6400:
      return !(f == kVgaGc && i == 0xBB) || extensionsOn;
    case kAvance:
      return !(f == kVgaCrtc && (i == 0x19 || i == 0x1E)) || (crtc.value[0x1A] & 0x10);
    case kNcr:
      return !(f == kVgaSeq && i >= 0x06) || (seq.value[0x05] & 0x01);
    case kArk:
      if ((f == kVgaSeq && i >= 0x10 && i <= 0x1C) || (f == kVgaCrtc && i == 0x50))
        return seq.value[0x1D] & 0x01;
      return true;
    default:
      return true;
  }
}

uint8_t VgaCard::read(VgaFile f, uint8_t i) {
  VgaRegisterFile& r = files[f];
  if (!r.present[i] || !visible(f, i)) return 0xFF;
  if (is_trident(chip) && f == kVgaSeq) {
    if (i == 0x0B) {
      tridentNewMode = true;
      return tridentVersion;
    }
    if (i == 0x0E && tridentNewMode) return tridentNewModeE;
  }
  if (f == kVgaSeq && i == 0x06) {
    if (chip == kCirrus5400) return cirrusUnlocked ? 0x12 : 0x0F;
    if (chip == kVideo7) return extensionsOn ? 0x01 : 0x00;
  }
  if (chip == kCirrus5400) {
    if (f == kVgaCrtc && i == 0x27) return cirrusId;
    if (f == kVgaSeq && i == 0x0A) {
      // The memory field is bits 0-1 on the first parts, bits 3-4 later.
      int at = (cirrusId == 0x88 || cirrusId == 0x89) ? 0 : 3;
      uint8_t v = uint8_t(r.value[i] & ~(3 << at));
      return uint8_t(v | (size_shift(vramKB) << at));
    }
  }
  if (chip == kCirrus6400 && f == kVgaGc && i == 0x0A) return extensionsOn ? 0x01 : 0x00;
  // The OTI-087 decodes register 25h onto the latch of 24h.
  if (chip == kOak087 && f == kVgaOak && i == 0x25) return r.value[0x24];
  return r.value[i];
}

void VgaCard::write(VgaFile f, uint8_t i, uint8_t v) {
  VgaRegisterFile& r = files[f];
  if (!r.present[i] || !visible(f, i)) return;
  if (is_trident(chip) && f == kVgaSeq) {
    if (i == 0x0B) {
      tridentNewMode = false;
      return;
    }
    if (i == 0x0E && tridentNewMode) {
      tridentNewModeE = uint8_t(v ^ 0x02);  // the chip inverts bit 1 on write
      return;
    }
  }
  if (f == kVgaSeq && i == 0x06) {
    if (chip == kCirrus5400) {
      cirrusUnlocked = v == 0x12;
      return;
    }
    if (chip == kVideo7) {
      if (v == 0xEA) extensionsOn = true;
      if (v == 0xAE) extensionsOn = false;
      return;
    }
  }
  if (chip == kCirrus6400 && f == kVgaGc && i == 0x0A) {
    if (v == 0xEC) extensionsOn = true;
    if (v == 0xCE) extensionsOn = false;
    return;
  }
  r.value[i] = uint8_t((r.value[i] & ~r.writable[i]) | (v & r.writable[i]));
}

// Index register at the even port, data at the odd one.
static bool indexed_in(VgaCard& c, VgaFile f, uint16_t base, uint16_t port, uint8_t& v) {
  if (port == base) v = c.index[f];
  else v = c.read(f, c.index[f]);
  return true;
}

static bool indexed_out(VgaCard& c, VgaFile f, uint16_t base, uint16_t port, uint8_t v) {
  if (port == base) c.index[f] = v;
  else c.write(f, c.index[f], v);
  return true;
}

bool VgaCard::port_in(uint16_t port, uint8_t& v) {
  if (kind == kNone) return false;
  switch (port) {
    case 0x3C4: case 0x3C5: return indexed_in(*this, kVgaSeq, 0x3C4, port, v);
    case 0x3CE: case 0x3CF: return indexed_in(*this, kVgaGc, 0x3CE, port, v);
    case 0x3CC: v = misc; return true;
    default: break;
  }
  if (port == crtc_port() || port == crtc_port() + 1)
    return indexed_in(*this, kVgaCrtc, crtc_port(), port, v);
  if (kind != kChip) return false;
  if (is_tseng(chip) && port == 0x3CD) {
    v = tsengSegment;
    return true;
  }
  if (is_oak(chip) && (port == 0x3DE || port == 0x3DF)) {
    if (port == 0x3DF) {
      v = read(kVgaOak, index[kVgaOak]);
    } else if (chip == kOak087) {
      v = index[kVgaOak];
    } else {
      v = uint8_t((index[kVgaOak] & 0x1F) | (oakIdBits << 5));
    }
    return true;
  }
  if (is_ati(chip) && (port == 0x1CE || port == 0x1CF)) return indexed_in(*this, kVgaAti, 0x1CE, port, v);
  if (chip == kRealtek && (port == 0x3D7 || port == 0x3D8)) {
    v = realtekBank[port - 0x3D7];
    return true;
  }
  if (int slot = ati_port_slot(chip, port); slot >= 0) {
    v = atiPort[slot];
    return true;
  }
  return false;
}

bool VgaCard::port_out(uint16_t port, uint8_t v) {
  if (kind == kNone) return false;
  switch (port) {
    case 0x3C4: case 0x3C5: return indexed_out(*this, kVgaSeq, 0x3C4, port, v);
    case 0x3CE: case 0x3CF: return indexed_out(*this, kVgaGc, 0x3CE, port, v);
    case 0x3C2: misc = v; return true;
    default: break;
  }
  if (port == crtc_port() || port == crtc_port() + 1)
    return indexed_out(*this, kVgaCrtc, crtc_port(), port, v);
  if (kind != kChip) return false;
  if (is_tseng(chip) && port == 0x3CD) {
    tsengSegment = v;
    return true;
  }
  if (is_oak(chip) && (port == 0x3DE || port == 0x3DF)) {
    if (port == 0x3DE) index[kVgaOak] = v;
    else write(kVgaOak, index[kVgaOak], v);
    return true;
  }
  if (is_ati(chip) && (port == 0x1CE || port == 0x1CF)) return indexed_out(*this, kVgaAti, 0x1CE, port, v);
  if (chip == kRealtek && (port == 0x3D7 || port == 0x3D8)) {
    realtekBank[port - 0x3D7] = uint8_t(v & 0x0F);
    return true;
  }
  if (int slot = ati_port_slot(chip, port); slot >= 0) {
    // The memory size bits are strapped.
    if (chip == kMach32 && slot >= 4) return true;
    if (chip == kMach64 && slot == 8) v = uint8_t((atiPort[8] & 0x07) | (v & 0xF8));
    atiPort[slot] = v;
    return true;
  }
  if (is_chips(chip)) {
    if (port == 0x46E8) {
      chipsSetup = v;
      return true;
    }
    if (port == 0x0103) {
      chipsEnable = v;
      return true;
    }
  }
  return false;
}

void init_vga(Machine& m) {
  m.vga = std::make_unique<VgaCard>();
  VgaCard& c = *m.vga;
  const std::string& s = m.desc.svga;
  // The video BIOS has set the mode: its CRTC base in the BIOS data area
  // is what it programmed into the miscellaneous output register.
  const uint32_t crtcBase = BDA_SEGMENT * 16 + BDA_CRTC_BASE;
  uint16_t base = uint16_t(m.memory[crtcBase] | (m.memory[crtcBase + 1] << 8));
  if (base == 0) {
    base = m.desc.adapter == "mda" || m.desc.adapter == "hercules" ? 0x3B4 : 0x3D4;
    m.memory[crtcBase] = uint8_t(base);
    m.memory[crtcBase + 1] = uint8_t(base >> 8);
  }
  c.misc = base == 0x3B4 ? 0x66 : 0x67;
  if (s == "none") {
    c.kind = VgaCard::kNone;
    c.vramKB = 0;
    for (uint32_t i = 0; i < kRomSize; ++i) m.memory[kRom + i] = 0xFF;  // empty ROM socket
  } else {
    int chip = s == "vga" ? 0 : std::atoi(s.c_str());
    if (!vga_chip_known(chip)) chip = 0;
    c.kind = chip ? VgaCard::kChip : VgaCard::kPlain;
    c.chip = chip;
    c.vramKB = chip ? vga_round_memory(chip, m.desc.vramKB) : 256;
    for (uint32_t i = 0; i < kRomSize; ++i) m.memory[kRom + i] = 0;
    m.memory[kRom] = 0x55;
    m.memory[kRom + 1] = 0xAA;
    m.memory[kRom + 2] = uint8_t(kRomSize / 512);
    vga_bios_rom(m);
    define_standard(c);
    if (chip) define_chip(c, m);
    m.ports.push_back(&c);
  }
}

}  // namespace pc
