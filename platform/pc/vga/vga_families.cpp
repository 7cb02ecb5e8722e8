// Register-level models of the SVGA chip families. Each chip answers only
// the ports and registers it decodes, so a chip fails the probes meant for
// others the way the real part does. One section per family, the table at
// the end. A family's functions tell its chips apart by the chip each
// behaves like and by its identification value, both from its row of the
// chip list, never by its own code.
#include "platform/pc/vga/vga_families.h"

#include <cstdlib>

#include "platform/bios_data.h"
#include "platform/hw.h"

namespace pc {

uint8_t vga_size_shift(int kb) {
  uint8_t s = 0;
  while ((256 << s) < kb && s < 7) ++s;
  return s;
}

namespace {

using namespace chip;

constexpr uint32_t kRom = 0xC0000;
constexpr uint32_t kRomSize = 0x8000;

void rom_text(Machine& m, uint32_t offset, const char* s) {
  for (; *s; ++s) m.memory[kRom + offset++] = uint8_t(*s);
}

void rom_word(Machine& m, uint32_t offset, uint16_t w) {
  m.memory[kRom + offset] = uint8_t(w);
  m.memory[kRom + offset + 1] = uint8_t(w >> 8);
}

// 256 KB banks, counted from 0.
uint8_t linear_banks(int kb) { return uint8_t(kb / 256 - 1); }

// ---- VESA: a BIOS with the VESA functions, no extended registers

void vesa_define(VgaCard& c, Machine&) { c.vbe = true; }

// ---- Ahead

void ahead_define(VgaCard& c, Machine& m) {
  VgaRegisterFile& gc = c.files[kVgaGc];
  const int kb = c.vramKB;
  rom_text(m, 0x25, "AHEAD");
  // GC 0Fh: enable in the high nibble, chip revision in the low one.
  vga_def(gc, 0x0F, uint8_t(c.ident), 0xF0);
  vga_def_range(gc, 0x10, 0x1E, 0xFF);
  uint8_t n = c.like == kAheadA ? (kb >= 1024 ? 3 : kb >= 512 ? 1 : 0) : (kb >= 1024 ? 1 : kb >= 512 ? 2 : 0);
  vga_def(gc, 0x1F, n, 0xFC);
}

bool ahead_visible(const VgaCard& c, VgaFile f, uint8_t i) {
  return !(f == kVgaGc && i >= 0x10) || (c.files[kVgaGc].value[0x0F] & 0xF0) == 0x20;
}

// ---- ATI (18800, 28800 and the mach chips)

void ati_define(VgaCard& c, Machine& m) {
  VgaRegisterFile& ati = c.files[kVgaAti];
  const int kb = c.vramKB;
  rom_text(m, 0x31, "761295520");
  rom_text(m, 0x40, "31");
  m.memory[kRom + 0x43] = uint8_t(c.ident);
  rom_word(m, 0x10, 0x01CE);
  vga_def_range(ati, 0xA0, 0xBF, 0xFF);
  if (c.like == kAti18800 || c.like == kAti18800_1) {
    vga_def(ati, 0xBB, kb >= 512 ? 0x20 : 0x00, 0xDF);
  } else {
    vga_def(ati, 0xB0, kb >= 1024 ? 0x08 : kb >= 512 ? 0x10 : 0x00, 0xE7);
  }
  if (c.like == kMach32) c.atiPort[4] = kb >= 1024 ? 0x04 : 0x00;
  if (c.like == kMach64) c.atiPort[8] = kb >= 1024 ? 0x01 : 0x00;
}

// Where the mach chips' 16-bit ports live in atiPort: mach32 52EEh-52EFh
// (a read/write word) at 0, 36EEh-36EFh (memory size in bits 2-3) at 4;
// mach64 42ECh-42EFh (scratch) at 0, 52ECh-52EFh (memory size in bits 0-2)
// at 8. -1: not one of them.
int ati_port_slot(int like, uint16_t port) {
  if (like == kMach32) {
    if (port >= 0x52EE && port <= 0x52EF) return port - 0x52EE;
    if (port >= 0x36EE && port <= 0x36EF) return 4 + port - 0x36EE;
  }
  if (like == kMach64) {
    if (port >= 0x42EC && port <= 0x42EF) return port - 0x42EC;
    if (port >= 0x52EC && port <= 0x52EF) return 8 + port - 0x52EC;
  }
  return -1;
}

bool ati_port_in(VgaCard& c, uint16_t port, uint8_t& v) {
  if (port == 0x1CE || port == 0x1CF) return vga_indexed_in(c, kVgaAti, 0x1CE, port, v);
  if (int slot = ati_port_slot(c.like, port); slot >= 0) {
    v = c.atiPort[slot];
    return true;
  }
  return false;
}

bool ati_port_out(VgaCard& c, uint16_t port, uint8_t v) {
  if (port == 0x1CE || port == 0x1CF) return vga_indexed_out(c, kVgaAti, 0x1CE, port, v);
  if (int slot = ati_port_slot(c.like, port); slot >= 0) {
    // The memory size bits are strapped.
    if (c.like == kMach32 && slot >= 4) return true;
    if (c.like == kMach64 && slot == 8) v = uint8_t((c.atiPort[8] & 0x07) | (v & 0xF8));
    c.atiPort[slot] = v;
    return true;
  }
  return false;
}

// ---- Chips & Technologies: only BIOS functions and setup ports

void chips_define(VgaCard&, Machine&) {}

bool chips_port_out(VgaCard& c, uint16_t port, uint8_t v) {
  if (port == 0x46E8) {
    c.chipsSetup = v;
    return true;
  }
  if (port == 0x0103) {
    c.chipsEnable = v;
    return true;
  }
  return false;
}

void chips_bios(VgaCard& c, Regs& r) {
  if (r.ah() != 0x5F || r.al() != 0x00) return;
  // BL high nibble: the chip family
  r.set_al(0x5F);
  r.bx = uint16_t((vga_size_shift(c.vramKB) << 8) | ((c.ident & 0x0F) << 4) | 0x01);
}

// ---- Genoa: a ROM signature with the memory in it

void genoa_define(VgaCard& c, Machine& m) {
  rom_word(m, 0x37, 0x0100);
  m.memory[kRom + 0x100] = 0x77;
  m.memory[kRom + 0x101] = c.vramKB >= 512 ? 0x11 : 0x00;
  rom_word(m, 0x102, 0x6699);
}

// ---- Oak

void oak_define(VgaCard& c, Machine&) {
  VgaRegisterFile& oak = c.files[kVgaOak];
  const int kb = c.vramKB;
  c.oakIdBits = c.like == kOak067 ? 2 : 4;
  vga_def_range(oak, 0x00, 0x3F, 0xFF);
  if (c.like == kOak067) vga_def(oak, 0x0D, kb >= 512 ? 0x80 : 0x00, 0x7F);
  if (c.like == kOak077) {
    vga_def(oak, 0x0D, kb >= 1024 ? 0x40 : 0x00, 0xBF);
    oak.present[0x25] = false;
  }
  if (c.like == kOak087) vga_def(oak, 0x02, uint8_t(vga_size_shift(kb) << 1), 0xF9);
}

bool oak_read(VgaCard& c, VgaFile f, uint8_t i, uint8_t& v) {
  // The OTI-087 decodes register 25h onto the latch of 24h.
  if (c.like != kOak087 || f != kVgaOak || i != 0x25) return false;
  v = c.files[kVgaOak].value[0x24];
  return true;
}

bool oak_port_in(VgaCard& c, uint16_t port, uint8_t& v) {
  if (port != 0x3DE && port != 0x3DF) return false;
  if (port == 0x3DF) {
    v = c.read(kVgaOak, c.index[kVgaOak]);
  } else if (c.like == kOak087) {
    v = c.index[kVgaOak];
  } else {
    v = uint8_t((c.index[kVgaOak] & 0x1F) | (c.oakIdBits << 5));
  }
  return true;
}

bool oak_port_out(VgaCard& c, uint16_t port, uint8_t v) {
  if (port != 0x3DE && port != 0x3DF) return false;
  if (port == 0x3DE) c.index[kVgaOak] = v;
  else c.write(kVgaOak, c.index[kVgaOak], v);
  return true;
}

// ---- Paradise / Western Digital

void paradise_define(VgaCard& c, Machine&) {
  VgaRegisterFile& seq = c.files[kVgaSeq];
  VgaRegisterFile& gc = c.files[kVgaGc];
  VgaRegisterFile& crtc = c.files[kVgaCrtc];
  const int kb = c.vramKB;
  vga_def(gc, 0x0F, 0, 0xFF);
  vga_def(gc, 0x09, 0, 0x7F);
  vga_def(gc, 0x0A, 0, 0x7F);
  vga_def(gc, 0x0B, uint8_t((kb >= 1024 ? 3 : kb >= 512 ? 2 : 0) << 6), 0x3F);
  vga_def_range(gc, 0x0C, 0x0E, 0xFF);
  if (c.like != kPvga1a) {
    vga_def(crtc, 0x29, 0, 0xFF);
    vga_def_range(crtc, 0x2A, 0x2F, 0xFF);
  }
  if (c.like == kWd90c11) {
    vga_def(seq, 0x06, 0, 0xFF);
    vga_def_range(seq, 0x07, 0x14, 0xFF);
  }
}

bool paradise_visible(const VgaCard& c, VgaFile f, uint8_t i) {
  if (f == kVgaGc && i >= 0x09 && i <= 0x0E) return (c.files[kVgaGc].value[0x0F] & 0x07) == 0x05;
  if (f == kVgaCrtc && i >= 0x2A && i <= 0x2F) return (c.files[kVgaCrtc].value[0x29] & 0x8F) == 0x85;
  if (f == kVgaSeq && i >= 0x07 && i <= 0x1F) return c.files[kVgaSeq].value[0x06] == 0x48;
  return true;
}

// ---- Trident: reading SEQ 0Bh selects the new register set

void trident_define(VgaCard& c, Machine&) {
  VgaRegisterFile& seq = c.files[kVgaSeq];
  c.tridentVersion = uint8_t(c.ident);
  vga_def(seq, 0x0B, 0, 0x00);
  vga_def(seq, 0x0D, 0, 0xFF);
  vga_def(seq, 0x0E, 0, 0xFF);  // old set; the new set is tridentNewModeE
  vga_def(seq, 0x0F, 0, 0xFF);
  c.tridentNewModeE = 0x02;
  if (c.like == kTrident8900) vga_def(c.files[kVgaCrtc], 0x1F, linear_banks(c.vramKB), 0xFC);
}

bool trident_read(VgaCard& c, VgaFile f, uint8_t i, uint8_t& v) {
  if (f != kVgaSeq) return false;
  if (i == 0x0B) {
    c.tridentNewMode = true;
    v = c.tridentVersion;
    return true;
  }
  if (i == 0x0E && c.tridentNewMode) {
    v = c.tridentNewModeE;
    return true;
  }
  return false;
}

bool trident_write(VgaCard& c, VgaFile f, uint8_t i, uint8_t v) {
  if (f != kVgaSeq) return false;
  if (i == 0x0B) {
    c.tridentNewMode = false;
    return true;
  }
  if (i == 0x0E && c.tridentNewMode) {
    c.tridentNewModeE = uint8_t(v ^ 0x02);  // the chip inverts bit 1 on write
    return true;
  }
  return false;
}

void trident_bios(VgaCard& c, Regs& r) {
  if (r.ah() == 0x12 && c.like == kTrident8800) r.set_ah(uint8_t(c.vramKB / 256));
}

// ---- Tseng: the segment select port

void tseng_define(VgaCard& c, Machine&) {
  VgaRegisterFile& crtc = c.files[kVgaCrtc];
  if (c.like == kEt4000) vga_def(crtc, 0x33, 0, 0x0F);
  vga_def(crtc, 0x37, uint8_t(vga_size_shift(c.vramKB) + 1), 0xFC);
}

bool tseng_port_in(VgaCard& c, uint16_t port, uint8_t& v) {
  if (port != 0x3CD) return false;
  v = c.tsengSegment;
  return true;
}

bool tseng_port_out(VgaCard& c, uint16_t port, uint8_t v) {
  if (port != 0x3CD) return false;
  c.tsengSegment = v;
  return true;
}

// ---- Video7: SEQ 06h switches the extensions on and off

void video7_define(VgaCard& c, Machine&) { vga_def(c.files[kVgaSeq], 0x06, 0, 0x00); }

bool video7_read(VgaCard& c, VgaFile f, uint8_t i, uint8_t& v) {
  if (f != kVgaSeq || i != 0x06) return false;
  v = c.extensionsOn ? 0x01 : 0x00;
  return true;
}

bool video7_write(VgaCard& c, VgaFile f, uint8_t i, uint8_t v) {
  if (f != kVgaSeq || i != 0x06) return false;
  if (v == 0xEA) c.extensionsOn = true;
  if (v == 0xAE) c.extensionsOn = false;
  return true;
}

void video7_bios(VgaCard& c, Regs& r) {
  if (r.ah() != 0x6F) return;
  if (r.al() == 0x00) r.bx = 0x5637;  // "V7"
  if (r.al() == 0x07) {
    r.set_al(0x6F);
    r.set_ah(uint8_t(0x80 | (c.vramKB / 256)));  // bit 7: VRAM
  }
}

// ---- Cirrus Logic: the 5400 series (SEQ 06h key 12h) and the 6400 series
// (GC 0Ah)

void cirrus_define(VgaCard& c, Machine&) {
  VgaRegisterFile& seq = c.files[kVgaSeq];
  VgaRegisterFile& gc = c.files[kVgaGc];
  if (c.like == kCirrus6400) {
    vga_def(gc, 0x0A, 0, 0x00);
    vga_def(gc, 0xBB, uint8_t(linear_banks(c.vramKB) << 6), 0x3F);
    return;
  }
  c.cirrusId = 0x8A;
  vga_def(seq, 0x06, 0, 0x00);
  vga_def_range(seq, 0x07, 0x1F, 0xFF);
  vga_def(seq, 0x0A, 0, 0xFF);  // memory bits are put in on reads (they move with the id)
  vga_def(c.files[kVgaCrtc], 0x27, 0, 0x00);
  vga_def_range(gc, 0x09, 0x0B, 0xFF);
}

bool cirrus_visible(const VgaCard& c, VgaFile f, uint8_t i) {
  if (c.like == kCirrus6400) return !(f == kVgaGc && i == 0xBB) || c.extensionsOn;
  if ((f == kVgaSeq && i >= 0x07) || (f == kVgaCrtc && i == 0x27) || (f == kVgaGc && i >= 0x09 && i <= 0x0B))
    return c.cirrusUnlocked;
  return true;
}

bool cirrus_read(VgaCard& c, VgaFile f, uint8_t i, uint8_t& v) {
  if (c.like == kCirrus6400) {
    if (f != kVgaGc || i != 0x0A) return false;
    v = c.extensionsOn ? 0x01 : 0x00;
    return true;
  }
  if (f == kVgaSeq && i == 0x06) {
    v = c.cirrusUnlocked ? 0x12 : 0x0F;
    return true;
  }
  if (f == kVgaCrtc && i == 0x27) {
    v = c.cirrusId;
    return true;
  }
  if (f == kVgaSeq && i == 0x0A) {
    // The memory field is bits 0-1 on the first parts, bits 3-4 later.
    int at = (c.cirrusId == 0x88 || c.cirrusId == 0x89) ? 0 : 3;
    uint8_t stored = uint8_t(c.files[f].value[i] & ~(3 << at));
    v = uint8_t(stored | (vga_size_shift(c.vramKB) << at));
    return true;
  }
  return false;
}

bool cirrus_write(VgaCard& c, VgaFile f, uint8_t i, uint8_t v) {
  if (c.like == kCirrus6400) {
    if (f != kVgaGc || i != 0x0A) return false;
    if (v == 0xEC) c.extensionsOn = true;
    if (v == 0xCE) c.extensionsOn = false;
    return true;
  }
  if (f != kVgaSeq || i != 0x06) return false;
  c.cirrusUnlocked = v == 0x12;
  return true;
}

// ---- S3: two keys open CRTC 30h-3Fh and 40h-4Fh

void s3_define(VgaCard& c, Machine&) {
  VgaRegisterFile& crtc = c.files[kVgaCrtc];
  vga_def(crtc, 0x38, 0, 0xFF);
  vga_def(crtc, 0x39, 0, 0xFF);
  vga_def(crtc, 0x30, 0x90, 0x00);
  vga_def(crtc, 0x36, c.vramKB >= 1024 ? 0x00 : 0x20, 0x00);
  vga_def_range(crtc, 0x40, 0x4F, 0xFF);
}

bool s3_visible(const VgaCard& c, VgaFile f, uint8_t i) {
  const VgaRegisterFile& crtc = c.files[kVgaCrtc];
  if (f != kVgaCrtc || i < 0x30 || i == 0x38 || i == 0x39) return true;
  return i < 0x40 ? crtc.value[0x38] == 0x48 : crtc.value[0x39] == 0xA5;
}

// ---- NCR: SEQ 05h bit 0 switches the extensions on

void ncr_define(VgaCard& c, Machine&) {
  VgaRegisterFile& seq = c.files[kVgaSeq];
  vga_def(seq, 0x05, 0, 0x05);
  vga_def_range(seq, 0x06, 0x1F, 0xFF);
}

bool ncr_visible(const VgaCard& c, VgaFile f, uint8_t i) {
  return !(f == kVgaSeq && i >= 0x06) || (c.files[kVgaSeq].value[0x05] & 0x01);
}

// ---- Avance Logic: CRTC 1Ah bit 4 opens 19h and 1Eh

void avance_define(VgaCard& c, Machine&) {
  VgaRegisterFile& crtc = c.files[kVgaCrtc];
  vga_def(crtc, 0x1A, 0, 0xFF);
  vga_def(crtc, 0x19, 0, 0xCF);
  vga_def(crtc, 0x1E, vga_size_shift(c.vramKB), 0xFC);
}

bool avance_visible(const VgaCard& c, VgaFile f, uint8_t i) {
  return !(f == kVgaCrtc && (i == 0x19 || i == 0x1E)) || (c.files[kVgaCrtc].value[0x1A] & 0x10);
}

// ---- ARK Logic: SEQ 1Dh bit 0 opens the extensions

void ark_define(VgaCard& c, Machine&) {
  VgaRegisterFile& seq = c.files[kVgaSeq];
  vga_def(seq, 0x1D, 0, 0xFF);
  vga_def_range(seq, 0x10, 0x1C, 0xFF);
  vga_def(seq, 0x10, c.vramKB >= 2048 ? 0x40 : 0x00, 0xBF);
  vga_def(c.files[kVgaCrtc], 0x50, 0x98, 0x00);
}

bool ark_visible(const VgaCard& c, VgaFile f, uint8_t i) {
  if ((f == kVgaSeq && i >= 0x10 && i <= 0x1C) || (f == kVgaCrtc && i == 0x50))
    return c.files[kVgaSeq].value[0x1D] & 0x01;
  return true;
}

// ---- Realtek: the two bank ports

void realtek_define(VgaCard& c, Machine&) {
  VgaRegisterFile& crtc = c.files[kVgaCrtc];
  const int kb = c.vramKB;
  vga_def(crtc, 0x19, 0, 0xFF);
  // Up to 1 MB the bank count is linear; 2 MB is flagged in bits 6-7.
  vga_def(crtc, 0x1A, kb > 1024 ? 0x40 : 0x00, 0x3F);
  vga_def(crtc, 0x1E, kb > 1024 ? 3 : linear_banks(kb), 0xFC);
  vga_def(crtc, 0x1F, 0, 0xFF);
}

bool realtek_port_in(VgaCard& c, uint16_t port, uint8_t& v) {
  if (port != 0x3D7 && port != 0x3D8) return false;
  v = c.realtekBank[port - 0x3D7];
  return true;
}

bool realtek_port_out(VgaCard& c, uint16_t port, uint8_t v) {
  if (port != 0x3D7 && port != 0x3D8) return false;
  c.realtekBank[port - 0x3D7] = uint8_t(v & 0x0F);
  return true;
}

// By Family.
const VgaFamilyModel kFamilyModels[] = {
    /* None */ {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    /* Vesa */ {vesa_define, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    /* Ahead */ {ahead_define, ahead_visible, nullptr, nullptr, nullptr, nullptr, nullptr},
    /* Ati */ {ati_define, nullptr, nullptr, nullptr, ati_port_in, ati_port_out, nullptr},
    /* Chips */ {chips_define, nullptr, nullptr, nullptr, nullptr, chips_port_out, chips_bios},
    /* Genoa */ {genoa_define, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    /* Oak */ {oak_define, nullptr, oak_read, nullptr, oak_port_in, oak_port_out, nullptr},
    /* Paradise */ {paradise_define, paradise_visible, nullptr, nullptr, nullptr, nullptr, nullptr},
    /* Trident */ {trident_define, nullptr, trident_read, trident_write, nullptr, nullptr, trident_bios},
    /* Tseng */ {tseng_define, nullptr, nullptr, nullptr, tseng_port_in, tseng_port_out, nullptr},
    /* Video7 */ {video7_define, nullptr, video7_read, video7_write, nullptr, nullptr, video7_bios},
    /* Cirrus */ {cirrus_define, cirrus_visible, cirrus_read, cirrus_write, nullptr, nullptr, nullptr},
    /* S3 */ {s3_define, s3_visible, nullptr, nullptr, nullptr, nullptr, nullptr},
    /* Ncr */ {ncr_define, ncr_visible, nullptr, nullptr, nullptr, nullptr, nullptr},
    /* Avance */ {avance_define, avance_visible, nullptr, nullptr, nullptr, nullptr, nullptr},
    /* Ark */ {ark_define, ark_visible, nullptr, nullptr, nullptr, nullptr, nullptr},
    /* Realtek */ {realtek_define, nullptr, nullptr, nullptr, realtek_port_in, realtek_port_out, nullptr},
};
static_assert(sizeof kFamilyModels / sizeof kFamilyModels[0] == kFamilyCount, "one model per chip family");

}  // namespace

const VgaFamilyModel& vga_family_model(int chip) { return kFamilyModels[vga_chip_family(chip)]; }

// The card as the machine description asks for it: none, a plain VGA, or
// a chip with its family's model.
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
    c.like = vga_chip_like(chip);
    c.ident = vga_chip_ident(chip);
    c.vramKB = chip ? vga_round_memory(chip, m.desc.vramKB) : 256;
    for (uint32_t i = 0; i < kRomSize; ++i) m.memory[kRom + i] = 0;
    m.memory[kRom] = 0x55;
    m.memory[kRom + 1] = 0xAA;
    m.memory[kRom + 2] = uint8_t(kRomSize / 512);
    vga_bios_rom(m);
    vga_define_standard(c);
    if (chip) {
      c.model = &vga_family_model(chip);
      c.model->define(c, m);
    }
    m.ports.push_back(&c);
  }
}

}  // namespace pc
