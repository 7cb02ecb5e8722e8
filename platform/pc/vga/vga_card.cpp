// The VGA card: the registers every VGA has and the indexed register files
// and ports; what a chip adds comes from its family's model
// (vga_families.cpp, which also builds the card).
#include "platform/pc/vga/vga_card.h"

namespace pc {
namespace {

using namespace chip;

struct ChipRow {
  int code;
  Family family;
  int like;
  int ident;
  int sizesKB[kMaxSizes];  // ascending, 0 after the last
};
#define SVGA_ROW(code, id, family, like, ident, option, name, ...) {code, k##family, k##like, ident, {__VA_ARGS__}},
constexpr ChipRow kChipRows[] = {SVGA_CHIPS(SVGA_ROW)};
#undef SVGA_ROW

// row() uses the code as an index into kChipRows, so an entry out of place would give a chip
// another one's data. The check runs at compile time.
constexpr bool rows_by_code() {
  for (int i = 0; i < kChipCount; ++i)
    if (kChipRows[i].code != i) return false;
  return true;
}
static_assert(rows_by_code(), "the chip list runs by code from 0 without gaps");

// The chip named by like must name itself, so a single step through like reaches the pattern and
// no chain has to be followed.
constexpr bool alike_in_family() {
  for (const ChipRow& r : kChipRows)
    if (kChipRows[r.like].family != r.family || kChipRows[r.like].like != r.like) return false;
  return true;
}
static_assert(alike_in_family(), "a chip behaves like one of its own family that sets the pattern");

// A code out of range gets the row of code 0, so the result is never null.
const ChipRow* row(int chip) { return chip >= 0 && chip < kChipCount ? &kChipRows[chip] : &kChipRows[0]; }

}  // namespace

void vga_def(VgaRegisterFile& f, uint8_t i, uint8_t value, uint8_t writable) {
  f.present[i] = true;
  f.value[i] = value;
  f.writable[i] = writable;
}

void vga_def_range(VgaRegisterFile& f, uint8_t first, uint8_t last, uint8_t writable) {
  // The counter is wider than uint8_t because with last at 0xFF an 8-bit one would wrap to 0 and
  // never end.
  for (unsigned i = first; i <= last; ++i) vga_def(f, uint8_t(i), 0, writable);
}

// The registers every VGA has, with the bits the IBM part implements.
void vga_define_standard(VgaCard& c) {
  // The position in each table is the register index, the value its mask of writable bits.
  // Registers start at 0, so a bit outside the mask stays 0 under a plain write: 0xFF written to
  // sequencer register 1 is kept as 0x3D.
  static const uint8_t seq[] = {0x03, 0x3D, 0x0F, 0x3F, 0x0E};
  static const uint8_t gc[] = {0x0F, 0x0F, 0x0F, 0x1F, 0x03, 0x7B, 0x0F, 0x0F, 0xFF};
  for (uint8_t i = 0; i < sizeof seq; ++i) vga_def(c.files[kVgaSeq], i, 0, seq[i]);
  for (uint8_t i = 0; i < sizeof gc; ++i) vga_def(c.files[kVgaGc], i, 0, gc[i]);
  vga_def_range(c.files[kVgaCrtc], 0x00, 0x18, 0xFF);
}

bool vga_chip_known(int chip) { return row(chip)->family != kFamilyNone; }

Family vga_chip_family(int chip) { return row(chip)->family; }

int vga_chip_like(int chip) { return row(chip)->like; }

int vga_chip_ident(int chip) { return row(chip)->ident; }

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

// Picks the largest size not above the request, or the smallest size if all are above it; this
// relies on the ascending order. With 256, 512 and 1024 on offer, 768 gives 512 and 100 gives 256.
int vga_round_memory(int chip, int requestedKB) {
  int n = 0;
  const int* s = vga_memory_sizes(chip, &n);
  int best = s[0];
  for (int i = 0; i < n; ++i)
    if (s[i] <= requestedKB) best = s[i];
  return best;
}

bool VgaCard::visible(VgaFile f, uint8_t i) const { return !model || !model->visible || model->visible(*this, f, i); }

// An absent or hidden register reads as 0xFF. The model may supply the value itself by returning
// true; otherwise the stored one is used.
uint8_t VgaCard::read(VgaFile f, uint8_t i) {
  VgaRegisterFile& r = files[f];
  if (!r.present[i] || !visible(f, i)) return 0xFF;
  uint8_t v;
  if (model && model->read && model->read(*this, f, i, v)) return v;
  return r.value[i];
}

void VgaCard::write(VgaFile f, uint8_t i, uint8_t v) {
  VgaRegisterFile& r = files[f];
  if (!r.present[i] || !visible(f, i)) return;
  if (model && model->write && model->write(*this, f, i, v)) return;
  // Bits outside the mask keep their old value: 0xA0 with mask 0x0F, written with 0x5C, becomes
  // 0xAC.
  r.value[i] = uint8_t((r.value[i] & ~r.writable[i]) | (v & r.writable[i]));
}

// The port at base holds the index, and the other one reaches the register it selects. Each file
// keeps its own index between accesses.
bool vga_indexed_in(VgaCard& c, VgaFile f, uint16_t base, uint16_t port, uint8_t& v) {
  if (port == base) v = c.index[f];
  else v = c.read(f, c.index[f]);
  return true;
}

bool vga_indexed_out(VgaCard& c, VgaFile f, uint16_t base, uint16_t port, uint8_t v) {
  if (port == base) c.index[f] = v;
  else c.write(f, c.index[f], v);
  return true;
}

// The standard ports are answered before the model is asked, so a model changes those registers
// through its read and write hooks, not through port_in. The CRTC pair is compared outside the
// switch because crtc_port() is not a constant.
bool VgaCard::port_in(uint16_t port, uint8_t& v) {
  if (kind == kNone) return false;
  switch (port) {
    case 0x3C4:
    case 0x3C5: return vga_indexed_in(*this, kVgaSeq, 0x3C4, port, v);
    case 0x3CE:
    case 0x3CF: return vga_indexed_in(*this, kVgaGc, 0x3CE, port, v);
    case 0x3CC: v = misc; return true;
    default: break;
  }
  if (port == crtc_port() || port == crtc_port() + 1) return vga_indexed_in(*this, kVgaCrtc, crtc_port(), port, v);
  if (kind != kChip) return false;
  return model && model->port_in && model->port_in(*this, port, v);
}

bool VgaCard::port_out(uint16_t port, uint8_t v) {
  if (kind == kNone) return false;
  switch (port) {
    case 0x3C4:
    case 0x3C5: return vga_indexed_out(*this, kVgaSeq, 0x3C4, port, v);
    case 0x3CE:
    case 0x3CF: return vga_indexed_out(*this, kVgaGc, 0x3CE, port, v);
    // The VGA writes this register at 0x3C2 but reads it back at 0x3CC, as port_in does.
    case 0x3C2: misc = v; return true;
    default: break;
  }
  if (port == crtc_port() || port == crtc_port() + 1) return vga_indexed_out(*this, kVgaCrtc, crtc_port(), port, v);
  if (kind != kChip) return false;
  return model && model->port_out && model->port_out(*this, port, v);
}

}  // namespace pc
