// The behaviour of each SVGA chip family on the emulated card, one entry
// per family of platform/svga_chips.h: what sets its registers up, which
// locks hide them, the registers and ports that do not behave like plain
// storage, and its vendor video BIOS calls. The card (vga_card.cpp) does
// the rest, the same for every family.
#pragma once
#include <cstdint>

#include "platform/pc/vga/vga_card.h"

struct Regs;

namespace pc {

struct VgaFamilyModel {
  // Registers with their writable bits, ROM bytes and the strap bits that
  // give the memory size (c.vramKB is set).
  void (*define)(VgaCard& c, Machine& m);
  // False while a lock hides the register; nullptr: nothing is locked.
  bool (*visible)(const VgaCard& c, VgaFile f, uint8_t i);
  // Registers that read or take writes otherwise than as stored bits:
  // true when the family answered. nullptr: none.
  bool (*read)(VgaCard& c, VgaFile f, uint8_t i, uint8_t& v);
  bool (*write)(VgaCard& c, VgaFile f, uint8_t i, uint8_t v);
  // Its ports beyond the standard VGA ones: true when decoded.
  bool (*port_in)(VgaCard& c, uint16_t port, uint8_t& v);
  bool (*port_out)(VgaCard& c, uint16_t port, uint8_t v);
  // Its vendor functions of INT 10h (AH 5Fh, 6Fh, 12h with BL 12h): sets
  // the answer when the call is its own.
  void (*bios)(VgaCard& c, Regs& r);
};

// Index register at the even port, data at the odd one: the access of
// the card's register files.
bool vga_indexed_in(VgaCard& c, VgaFile f, uint16_t base, uint16_t port, uint8_t& v);
bool vga_indexed_out(VgaCard& c, VgaFile f, uint16_t base, uint16_t port, uint8_t v);

// The model of the chip's family (an empty one for a code that names no chip).
const VgaFamilyModel& vga_family_model(int chip);

// A register the chip decodes, with its value and the bits that take writes.
void vga_def(VgaRegisterFile& f, uint8_t i, uint8_t value, uint8_t writable);
void vga_def_range(VgaRegisterFile& f, uint8_t first, uint8_t last, uint8_t writable);

// log2(kb / 256) for the power-of-two sizes.
uint8_t vga_size_shift(int kb);

}  // namespace pc
