// The VGA card of the emulated PC: a plain VGA, no VGA at all, or one of the
// SVGA chips vgaprobe knows. Each chip is modelled by how its registers
// behave (index/data register files with per-register writable bits, locks
// that hide extended registers, read-only strap bits that encode the video
// memory), by its BIOS ROM bytes at C0000h and by the video BIOS functions
// its vendor added. Ports a card does not decode are left to float.
#pragma once
#include <cstdint>

#include "platform/pc/machine.h"
#include "platform/svga_chips.h"

struct Regs;

namespace pc {

// Chipset codes and families: platform/svga_chips.h.
namespace chip = svga;

enum VgaFile { kVgaSeq, kVgaGc, kVgaCrtc, kVgaOak, kVgaAti, kVgaFileCount };

struct VgaRegisterFile {
  uint8_t value[256] = {};
  uint8_t writable[256] = {};  // bits that take writes; the rest read as stored
  bool present[256] = {};      // registers the chip decodes; others read FFh
};

struct VgaCard;

// What a chip family adds to the card (platform/pc/vga/vga_families.cpp).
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

struct VgaCard final : PortDevice {
  enum Kind { kNone, kPlain, kChip };
  Kind kind = kPlain;
  int chip = 0;  // chipset code for kChip
  // The chip of its family whose registers it has, and the value its
  // family's probe identifies it by (both from its row of the chip list).
  int like = 0;
  int ident = 0;
  const VgaFamilyModel* model = nullptr;  // the chip's family; nullptr for a plain VGA
  int vramKB = 256;                       // what the card carries (0 without a VGA)
  bool vbe = false;                       // the BIOS has the VESA functions
  uint8_t misc = 0x67;                    // miscellaneous output; bit 0 clear: CRTC at 3B4h

  VgaRegisterFile files[kVgaFileCount];
  uint8_t index[kVgaFileCount] = {};

  // Chip variants and internal latches.
  uint8_t tridentVersion = 0;               // what SEQ 0Bh reads in the new register set
  bool tridentNewMode = false;              // SEQ 0Bh read selects it, a write leaves it
  uint8_t tridentNewModeE = 0;              // SEQ 0Eh of the new set
  bool cirrusUnlocked = false;              // SEQ 06h key 12h
  uint8_t cirrusId = 0;                     // CRTC 27h
  bool extensionsOn = false;                // Video7 SEQ 06h, Cirrus 6400 GC 0Ah
  uint8_t oakIdBits = 0;                    // top three bits of port 3DEh (OTI-067/077)
  uint8_t tsengSegment = 0;                 // port 3CDh
  uint8_t realtekBank[2] = {};              // ports 3D7h, 3D8h
  uint8_t atiPort[12] = {};                 // the mach chips' 16-bit ports (see ati_port_slot)
  uint8_t chipsSetup = 0, chipsEnable = 0;  // ports 46E8h, 103h

  // The processor's interrupt flag as interrupts_disable left it.
  bool interruptsDisabled = false;

  bool port_in(uint16_t port, uint8_t& value) override;
  bool port_out(uint16_t port, uint8_t value) override;

  // Register access as the data port sees it (locks and quirks applied).
  uint8_t read(VgaFile f, uint8_t i);
  void write(VgaFile f, uint8_t i, uint8_t v);
  uint16_t crtc_port() const { return (misc & 1) ? 0x3D4 : 0x3B4; }

 private:
  bool visible(VgaFile f, uint8_t i) const;
};

// The card's building blocks, for the families' models: a register the
// chip decodes with its value and the bits that take writes; the access
// of an index register at the even port and its data at the odd one; the
// registers every VGA has.
void vga_def(VgaRegisterFile& f, uint8_t i, uint8_t value, uint8_t writable);
void vga_def_range(VgaRegisterFile& f, uint8_t first, uint8_t last, uint8_t writable);
bool vga_indexed_in(VgaCard& c, VgaFile f, uint16_t base, uint16_t port, uint8_t& v);
bool vga_indexed_out(VgaCard& c, VgaFile f, uint16_t base, uint16_t port, uint8_t v);
void vga_define_standard(VgaCard& c);

// A code of the chip list that names a chip (not 0, not the unused one).
bool vga_chip_known(int chip);
// The chip's family; kFamilyNone for a code that names no chip.
svga::Family vga_chip_family(int chip);
// The chip it behaves like, and its identification value (its row's).
int vga_chip_like(int chip);
int vga_chip_ident(int chip);
// Video memory sizes (KB) a chip can carry, ascending; count in *n.
const int* vga_memory_sizes(int chip, int* n);
// The size the card is built with for a requested figure: the largest the
// chip can carry that does not exceed it, else the smallest it can carry.
int vga_round_memory(int chip, int requestedKB);

// Writes the ROM tables the BIOS functions point at (VESA mode list and
// OEM text).
void vga_bios_rom(Machine& m);

}  // namespace pc
