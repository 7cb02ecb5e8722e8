// The video BIOS functions that the SVGA vendors added (and the VESA BIOS
// extension), the video_bios call of the platform, and the interrupt flag.
#include <cstring>

#include "platform/hw.h"
#include "platform/interrupts.h"
#include "platform/pc/vga/vga_card.h"

namespace pc {
namespace {

constexpr uint16_t kVbeOk = 0x004F;
constexpr uint16_t kVbeFailed = 0x014F;
constexpr uint16_t kOemTextOffset = 0x0180;  // in the ROM segment
constexpr uint16_t kModeListOffset = 0x01C0;

struct VbeMode {
  uint16_t number, width, height;
  uint8_t bits;
};
const VbeMode kVbeModes[] = {
    {0x100, 640, 400, 8}, {0x101, 640, 480, 8},  {0x102, 800, 600, 4},
    {0x103, 800, 600, 8}, {0x104, 1024, 768, 4}, {0x105, 1024, 768, 8},
};

void put16(uint8_t* b, int at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

bool fits(const VbeMode& mode, int vramKB) {
  uint32_t bytes = uint32_t(mode.width) * mode.height * mode.bits / 8;
  return bytes <= uint32_t(vramKB) * 1024;
}

// VBE 1.2: the controller block and mode blocks are 256 bytes, which is
// all a caller of that version provides.
void vbe_call(VgaCard& c, Regs& r) {
  uint8_t* out = static_cast<uint8_t*>(r.buffer);
  switch (r.al()) {
    case 0x00: {
      if (!out) break;
      std::memset(out, 0, 256);
      std::memcpy(out, "VESA", 4);
      put16(out, 4, 0x0102);
      put16(out, 6, kOemTextOffset);
      put16(out, 8, 0xC000);
      put16(out, 14, kModeListOffset);
      put16(out, 16, 0xC000);
      put16(out, 18, uint16_t(c.vramKB / 64));
      r.ax = kVbeOk;
      return;
    }
    case 0x01:
      if (!out) break;
      for (const VbeMode& mode : kVbeModes) {
        if (mode.number != (r.cx & 0x7FFF)) continue;
        std::memset(out, 0, 256);
        // supported (if it fits), optional info, colour, graphics
        put16(out, 0, uint16_t(0x001A | (fits(mode, c.vramKB) ? 1 : 0)));
        out[2] = 0x07;  // window A readable, writable
        put16(out, 4, 64);
        put16(out, 6, 64);
        put16(out, 8, 0xA000);
        put16(out, 16, uint16_t(mode.width * mode.bits / (mode.bits == 4 ? 4 * 8 : 8)));
        put16(out, 18, mode.width);
        put16(out, 20, mode.height);
        out[22] = 8;
        out[23] = 16;
        out[24] = mode.bits == 4 ? 4 : 1;
        out[25] = mode.bits;
        out[26] = 1;
        out[27] = mode.bits == 4 ? 3 : 4;  // planar, packed pixel
        r.ax = kVbeOk;
        return;
      }
      break;
    case 0x03:
      r.ax = kVbeOk;
      r.bx = 0x0003;
      return;
    default: break;
  }
  r.ax = kVbeFailed;
}

}  // namespace

void vga_bios_rom(Machine& m) {
  const char* oem = "VGA BIOS";
  uint32_t at = 0xC0000 + kOemTextOffset;
  for (const char* s = oem; *s; ++s) m.memory[at++] = uint8_t(*s);
  m.memory[at] = 0;
  at = 0xC0000 + kModeListOffset;
  for (const VbeMode& mode : kVbeModes) {
    m.memory[at++] = uint8_t(mode.number);
    m.memory[at++] = uint8_t(mode.number >> 8);
  }
  m.memory[at++] = 0xFF;
  m.memory[at] = 0xFF;
}

bool vga_bios(Machine& m, Regs& r) {
  if (!m.vga) return false;
  VgaCard& c = *m.vga;
  // No VGA BIOS: display combination and functionality state are not
  // answered, nor anything else.
  if (c.kind == VgaCard::kNone) return r.ax == 0x1A00 || r.ax == 0x1B00;

  // The vendor function groups are the card's; a card without them leaves
  // the registers as they came, which is how a BIOS says "not mine".
  switch (r.ah()) {
    case 0x4F:
      if (c.vbe) vbe_call(c, r);
      return true;
    case 0x5F:
    case 0x6F:
      if (c.model && c.model->bios) c.model->bios(c, r);
      return true;
    case 0x12:
      if (r.bl() != 0x12) return false;
      if (c.model && c.model->bios) c.model->bios(c, r);
      return true;
    default: return false;
  }
}

}  // namespace pc

void video_bios(Regs& regs) { call_interrupt(0x10, regs); }

void interrupts_disable() {
  if (pc::Machine* m = pc::current_or_null(); m && m->vga) m->vga->interruptsDisabled = true;
}

void interrupts_enable() {
  if (pc::Machine* m = pc::current_or_null(); m && m->vga) m->vga->interruptsDisabled = false;
}
