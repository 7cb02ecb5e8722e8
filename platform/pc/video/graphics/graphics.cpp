// The graphics modes of the emulated PC: which adapter can set which mode,
// the four planes at A000h behind the sequencer map mask and the graphics
// controller, the BIOS part of a mode set, and the palette functions of the
// video BIOS.
#include "platform/pc/video/graphics/graphics.h"

#include <algorithm>
#include <cstring>

#include "platform/pc/machine.h"
#include "platform/pc/vga/vga_card.h"
#include "platform/pc/video/video_state.h"

namespace pc {
namespace {

// Keeps the planes, palette registers and DAC behind the BIOS graphics modes and answers processor
// accesses to the planar window at A0000h. A mode set loads the palette, clears the mode's memory,
// programs the sequencer and graphics controller over the port bus and fills the BIOS data area.
// Planar accesses then consult those registers, in the VGA card model when it decodes the ports
// and in the state's own copy otherwise, and share four latches that a read loads and a write
// uses. After start-up, changes to palette registers or the DAC are followed by recomputing the 16
// attribute colours in the video state. init_graphics must run before anything that reaches the
// graphics state.
constexpr uint32_t kPlanarMemory = 0xA0000;
constexpr uint32_t kCgaMemory = 0xB8000;

// The planes-shown column is ANDed with the four-bit pixel when drawn, so 0Fh (05h) shows planes 0
// and 2 and 11h (01h) plane 0. In the planar rows bytes per line times 8 is the width: 40 x 8 =
// 320 for 0Dh.
const GraphicsMode kModes[] = {
    {0x04, 320, 200, GraphicsLayout::Cga2, 80, 0x0F, 40},    {0x06, 640, 200, GraphicsLayout::Cga1, 80, 0x0F, 80},
    {0x0D, 320, 200, GraphicsLayout::Planar, 40, 0x0F, 40},  {0x0E, 640, 200, GraphicsLayout::Planar, 80, 0x0F, 80},
    {0x0F, 640, 350, GraphicsLayout::Planar, 80, 0x05, 80},  {0x10, 640, 350, GraphicsLayout::Planar, 80, 0x0F, 80},
    {0x11, 640, 480, GraphicsLayout::Planar, 80, 0x01, 80},  {0x12, 640, 480, GraphicsLayout::Planar, 80, 0x0F, 80},
    {0x13, 320, 200, GraphicsLayout::Linear, 320, 0x0F, 40},
};

// Palette register values the BIOS loads: the 16 CGA colours as rgbRGB for
// the colour modes, the video and intensity bits of a monochrome screen for
// 0Fh, every set pixel white for 11h.
const uint8_t kColourRegisters[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                      0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
// Pixels of mode 0Fh are masked to planes 0 and 2, so entries 0, 1, 4 and 5 are the ones that
// reach the screen.
const uint8_t kMonoRegisters[16] = {0x00, 0x08, 0x00, 0x00, 0x18, 0x18, 0x00, 0x00,
                                    0x00, 0x08, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00};

// This class gates the palette registers, sequencer and graphics controller, the next one the DAC.
// An EGA is in the first alone, an MCGA in the second alone, a VGA in both.
bool ega_class(const Machine& m) { return m.desc.adapter == "ega" || m.desc.adapter == "vga"; }
bool vga_class(const Machine& m) { return m.desc.adapter == "vga" || m.desc.adapter == "mcga"; }
bool has_cga_modes(const Machine& m) { return m.desc.adapter != "mda" && m.desc.adapter != "hercules"; }

// The VGA card model decodes the standard registers itself; otherwise (an
// EGA, or no card model) ours stand in.
bool card_decodes(const Machine& m) { return m.vga && m.vga->kind != VgaCard::kNone; }

GraphicsState& gs(Machine& m) { return *m.video->graphics; }

// Low byte first, as the processor reads words: FA00h stores 00h, then FAh.
void put16(Machine& m, uint32_t at, uint16_t v) {
  m.memory[at] = uint8_t(v);
  m.memory[at + 1] = uint8_t(v >> 8);
}

// The 64 colours of a palette register value rgbRGB (primary bits 0-2 give
// two thirds, secondary bits 3-5 one third of a component).
void ega_colour(uint8_t reg, uint8_t rgb[3]) {
  // 14h has bits 2 and 4 set: red 2Ah, green 15h, blue 0, which is the CGA's brown. Both bits of a
  // component add up to 3Fh, the 6-bit maximum.
  rgb[0] = uint8_t(((reg >> 2) & 1) * 0x2A + ((reg >> 5) & 1) * 0x15);
  rgb[1] = uint8_t(((reg >> 1) & 1) * 0x2A + ((reg >> 4) & 1) * 0x15);
  rgb[2] = uint8_t((reg & 1) * 0x2A + ((reg >> 3) & 1) * 0x15);
}

// Mode 0Fh: bit 3 is video, bit 4 intensity.
void mono_colour(uint8_t reg, uint8_t rgb[3]) {
  uint8_t level = uint8_t(((reg & 0x08) ? 0x2A : 0) + ((reg & 0x10) ? 0x15 : 0));
  rgb[0] = rgb[1] = rgb[2] = level;
}

// The DAC the VGA BIOS loads for mode 13h: the 16 colours, 16 greys, then
// 24 hues around the colour wheel at three saturations and three
// intensities, and 8 blacks.
void default_dac_256(uint8_t dac[256][3]) {
  for (int i = 0; i < 16; ++i) ega_colour(kColourRegisters[i], dac[i]);
  static const uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) dac[16 + i][0] = dac[16 + i][1] = dac[16 + i][2] = greys[i];
  // Three intensities of three saturations each. Column 0 is the weakest component of a hue and
  // column 4 the strongest; a higher column 0 pulls the hue towards grey.
  static const uint8_t levels[9][5] = {
      {0, 16, 31, 47, 63},  {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63}, {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28},
      {20, 22, 24, 26, 28}, {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
  };
  int at = 32;
  for (const auto& a : levels) {
    // Six edges of the colour cube from blue round to blue, four steps each.
    for (int s = 0; s < 4; ++s, ++at) dac[at][0] = a[s], dac[at][1] = a[0], dac[at][2] = a[4];
    // A falling edge stops at a[1], because a[0] is the first step of the next edge; that way no
    // hue comes twice in a row of levels.
    for (int s = 0; s < 4; ++s, ++at) dac[at][0] = a[4], dac[at][1] = a[0], dac[at][2] = a[4 - s];
    for (int s = 0; s < 4; ++s, ++at) dac[at][0] = a[4], dac[at][1] = a[s], dac[at][2] = a[0];
    for (int s = 0; s < 4; ++s, ++at) dac[at][0] = a[4 - s], dac[at][1] = a[4], dac[at][2] = a[0];
    for (int s = 0; s < 4; ++s, ++at) dac[at][0] = a[0], dac[at][1] = a[4], dac[at][2] = a[s];
    for (int s = 0; s < 4; ++s, ++at) dac[at][0] = a[0], dac[at][1] = a[4 - s], dac[at][2] = a[4];
  }
  // Nine rows of 24 hues took 216 entries, so at is 248 here.
  for (; at < 256; ++at) dac[at][0] = dac[at][1] = dac[at][2] = 0;
}

// Devices are asked in list order and the first to accept ends the search, so BIOS code reaches
// whichever device decodes the port. A write that none accepts is dropped.
void bus_out(Machine& m, uint16_t port, uint8_t value) {
  for (PortDevice* dev : m.ports)
    if (dev->port_out(port, value)) return;
}

// The index has to go out first, since the data port acts on the index selected last. The index
// register keeps the new value afterwards.
void set_register(Machine& m, uint16_t indexPort, uint8_t index, uint8_t value) {
  bus_out(m, indexPort, index);
  bus_out(m, uint16_t(indexPort + 1), value);
}

// The effective colours of the 16 attributes follow the registers.
void refresh_attribute_colours(Machine& m) {
  for (int i = 0; i < 16; ++i) graphics_attribute_colour(m, i, m.video->palette[i]);
}

}  // namespace

// Stays in the port list on every machine, and mine() decides at each access whether it answers. A
// refusal returns false, which leaves the port to the next device.
struct GraphicsRegisters final : PortDevice {
  // Not owned; init_graphics sets it before the device joins the port list, and mine() relies on
  // it.
  Machine* machine = nullptr;
  uint8_t seqIndex = 0, gcIndex = 0;
  uint8_t seq[8] = {0x03, 0x00, 0x0F, 0x00, 0x06, 0, 0, 0};
  // Together with map mask 0Fh above, bit mask FFh lets a planar write pass unchanged before any
  // mode set has programmed the registers.
  uint8_t gc[16] = {0, 0, 0, 0, 0, 0, 0x05, 0x0F, 0xFF, 0, 0, 0, 0, 0, 0, 0};

  bool mine() const { return !card_decodes(*machine) && ega_class(*machine); }
  bool port_in(uint16_t port, uint8_t& v) override {
    if (!mine()) return false;
    switch (port) {
      case 0x3C4: v = seqIndex; return true;
      // The index is wrapped rather than refused: 0Ah selects register 2, while port 3C4h still
      // reads back 0Ah.
      case 0x3C5: v = seq[seqIndex & 7]; return true;
      case 0x3CE: v = gcIndex; return true;
      case 0x3CF: v = gc[gcIndex & 15]; return true;
      default: return false;
    }
  }
  bool port_out(uint16_t port, uint8_t v) override {
    if (!mine()) return false;
    switch (port) {
      case 0x3C4: seqIndex = v; return true;
      case 0x3C5: seq[seqIndex & 7] = v; return true;
      case 0x3CE: gcIndex = v; return true;
      case 0x3CF: gc[gcIndex & 15] = v; return true;
      default: return false;
    }
  }
};

// Constructor and destructor are defined here because the unique_ptr needs the complete
// GraphicsRegisters type to delete it, and the header just declares it.
GraphicsState::GraphicsState() = default;
GraphicsState::~GraphicsState() = default;

namespace {

// Has to make the same choice as mine(): when the card model takes the port writes, the local copy
// no longer follows them.
uint8_t seq_reg(Machine& m, int i) {
  if (card_decodes(m)) return m.vga->files[kVgaSeq].value[i];
  return gs(m).registers->seq[i & 7];
}

uint8_t gc_reg(Machine& m, int i) {
  if (card_decodes(m)) return m.vga->files[kVgaGc].value[i];
  return gs(m).registers->gc[i & 15];
}

// Null for mode 13h and the CGA modes as well as text, so their accesses stay in ordinary memory.
const GraphicsMode* planar_mode(const Machine& m) {
  const GraphicsMode* gm = graphics_mode(m.video->mode);
  return gm && gm->layout == GraphicsLayout::Planar ? gm : nullptr;
}

// Write modes 0 to 2 of the graphics controller (3 is taken as 0): set/reset,
// rotation, the logical function against the latches and the bit mask, into
// the planes the map mask enables.
void planar_write(Machine& m, uint16_t offset, uint8_t value) {
  GraphicsState& g = gs(m);
  if (m.desc.adapter == "mcga") {
    // The MCGA's 640 x 480 mode is one bit per pixel in plain memory.
    g.planes[0][offset] = value;
    return;
  }
  uint8_t mapMask = seq_reg(m, 2) & 0x0F;
  uint8_t writeMode = gc_reg(m, 5) & 3;
  // One register holds both fields: 1Ah means rotate by 2 and function 3, exclusive or.
  uint8_t rotate = gc_reg(m, 3) & 7, function = (gc_reg(m, 3) >> 3) & 3;
  uint8_t bitMask = gc_reg(m, 8), setReset = gc_reg(m, 0), enableSetReset = gc_reg(m, 1);
  // Rotates right within the byte: 81h by 1 gives 40h | 80h = C0h.
  uint8_t rotated = uint8_t((value >> rotate) | (value << ((8 - rotate) & 7)));
  for (int p = 0; p < 4; ++p) {
    uint8_t bit = uint8_t(1 << p);
    if (!(mapMask & bit)) continue;
    // The processor's byte, the function and the bit mask play no part here. A read followed by
    // such a write copies eight pixels in the enabled planes at once.
    if (writeMode == 1) {
      g.planes[p][offset] = g.latch[p];
      continue;
    }
    uint8_t d;
    // Bit p of the value fills plane p, so 05h sets planes 0 and 2. The result still goes through
    // the function and the bit mask.
    if (writeMode == 2) d = (value & bit) ? 0xFF : 0x00;
    else d = (enableSetReset & bit) ? ((setReset & bit) ? 0xFF : 0x00) : rotated;
    switch (function) {
      case 1: d &= g.latch[p]; break;
      case 2: d |= g.latch[p]; break;
      case 3: d ^= g.latch[p]; break;
      default: break;
    }
    // Bits outside the mask come from the latch, not from memory, so a program must read the
    // address first to preserve neighbouring pixels. With mask 80h, d = FFh and latch 0Fh the
    // plane gets 8Fh.
    g.planes[p][offset] = uint8_t((d & bitMask) | (g.latch[p] & ~bitMask));
  }
}

uint8_t planar_read(Machine& m, uint16_t offset) {
  GraphicsState& g = gs(m);
  if (m.desc.adapter == "mcga") return g.planes[0][offset];
  // All four latches load whichever plane is returned, because later writes combine with them.
  // This makes a read matter even when its value is discarded.
  for (int p = 0; p < 4; ++p) g.latch[p] = g.planes[p][offset];
  return g.planes[gc_reg(m, 4) & 3][offset];
}

// What the BIOS programs for a graphics mode: the map mask, the memory mode,
// and the graphics controller's set/reset, function, read map, mode,
// memory map and bit mask.
void program_registers(Machine& m, const GraphicsMode& gm) {
  if (!ega_class(m)) return;
  bool linear = gm.layout == GraphicsLayout::Linear;
  bool cga = gm.layout == GraphicsLayout::Cga1 || gm.layout == GraphicsLayout::Cga2;
  set_register(m, 0x3C4, 2, 0x0F);
  // Bit 3 of 0Eh chains the four planes for mode 13h; leaving bit 2 clear in the CGA modes selects
  // odd/even addressing.
  set_register(m, 0x3C4, 4, linear ? 0x0E : cga ? 0x02 : 0x06);
  // Zeroes set/reset, its enable, colour compare, rotate with function, and read map, so leftovers
  // from a program cannot alter plain writes.
  for (uint8_t i = 0; i <= 4; ++i) set_register(m, 0x3CE, i, 0x00);
  set_register(m, 0x3CE, 5, linear ? 0x40 : gm.layout == GraphicsLayout::Cga2 ? 0x30 : 0x00);
  // Bits 2 and 3 choose the window: 0Fh puts it at B8000h, 05h at A0000h for 64 KB.
  set_register(m, 0x3CE, 6, cga ? 0x0F : 0x05);
  set_register(m, 0x3CE, 7, 0x0F);
  set_register(m, 0x3CE, 8, 0xFF);
}

void fill_bda(Machine& m, const GraphicsMode& gm) {
  put16(m, kBdaColumns, uint16_t(gm.columns));
  // FA00h is 320 x 200. Planar sizes are the bytes of one plane, for example 80 x 350 = 28000 for
  // 10h; the largest, 38400, still fits a word.
  uint16_t pageSize = gm.layout == GraphicsLayout::Linear   ? 0xFA00
                      : gm.layout == GraphicsLayout::Planar ? uint16_t(gm.bytesPerLine * gm.height)
                                                            : 0x4000;
  put16(m, kBdaPageSize, pageSize);
  int charHeight = gm.height == 480 ? 16 : gm.height == 350 ? 14 : 8;
  // The field holds rows minus one: 480 / 16 - 1 = 29. functionality_state adds the one back.
  m.memory[kBdaRows] = uint8_t(gm.height / charHeight - 1);
  put16(m, kBdaCharHeight, uint16_t(charHeight));
  if (gm.number == 0x04) m.memory[kBdaModeControl] = 0x2A;
  if (gm.number == 0x06) m.memory[kBdaModeControl] = 0x1E;
  // Bits 4 and 5 of 30h stand for bright colours and palette 1, agreeing with the cgaPalette value
  // 3 that a set of mode 04h chooses.
  m.memory[kBdaCgaPalette] = gm.number == 0x06 ? 0x3F : 0x30;
}

// The functionality and state record of INT 10h 1B00h (64 bytes).
void functionality_state(Machine& m, uint8_t* out) {
  std::memset(out, 0, 64);
  // 0-3: far pointer to the static functionality table (none modelled).
  out[4] = m.memory[kBdaMode];
  out[5] = m.memory[kBdaColumns];
  out[6] = m.memory[kBdaColumns + 1];
  out[7] = m.memory[kBdaPageSize];
  out[8] = m.memory[kBdaPageSize + 1];
  // Eight pages of two bytes each, column before row.
  std::memcpy(out + 11, &m.memory[kBdaCursor], 16);
  out[27] = m.memory[kBdaCursorShape];
  out[28] = m.memory[kBdaCursorShape + 1];
  out[30] = m.memory[kBdaCrtcBase];
  out[31] = m.memory[kBdaCrtcBase + 1];
  out[32] = m.memory[kBdaModeControl];
  out[33] = m.memory[kBdaCgaPalette];
  out[34] = uint8_t(m.memory[kBdaRows] + 1);
  out[35] = m.memory[kBdaCharHeight];
  out[36] = m.memory[kBdaCharHeight + 1];
  bool mono = mono_monitor(m);
  bool mcga = m.desc.adapter == "mcga";
  // The same codes that INT 10h 1A00h reports through display_combination; the two must stay in
  // step.
  out[37] = mcga ? (mono ? 0x0B : 0x0C) : (mono ? 0x07 : 0x08);
  const GraphicsMode* gm = graphics_mode(m.video->mode);
  uint16_t colours = !gm                                                        ? (m.video->mode == 0x07 ? 0 : 16)
                     : gm->layout == GraphicsLayout::Linear                     ? 256
                     : gm->layout == GraphicsLayout::Cga2                       ? 4
                     : gm->layout == GraphicsLayout::Cga1 || gm->number == 0x11 ? 2
                                                                                : 16;
  // Split in two bytes because mode 13h needs 256: byte 39 becomes 0 and byte 40 becomes 1.
  out[39] = uint8_t(colours);
  out[40] = uint8_t(colours >> 8);
  out[41] = gm ? 1 : 8;                                                     // pages
  // 200-line graphics modes and text modes report code 2, 400 lines, since a VGA scans each of the
  // 200 lines twice.
  out[42] = gm && gm->height == 480 ? 3 : gm && gm->height == 350 ? 1 : 2;  // scan lines
  out[49] = mcga ? 0 : 3;                                                   // 64 KB, 256 KB
}

}  // namespace

const GraphicsMode* graphics_mode(int mode) {
  for (const GraphicsMode& gm : kModes)
    if (gm.number == mode) return &gm;
  return nullptr;
}

bool graphics_mode_available(const Machine& m, int mode) {
  if (!graphics_mode(mode) || !has_cga_modes(m)) return false;
  const std::string& a = m.desc.adapter;
  // These two modes go to every adapter that passed the check above, apart from an EGA on a
  // monochrome monitor.
  if (mode == 0x04 || mode == 0x06) return !(a == "ega" && mono_monitor(m));
  if (a == "vga") return true;
  if (a == "mcga") return mode == 0x11 || mode == 0x13;
  if (a == "ega") return mono_monitor(m) ? mode == 0x0F : mode >= 0x0D && mode <= 0x10;
  return false;
}

bool graphics_active(const Machine& m) { return m.video && graphics_mode(m.video->mode) != nullptr; }

void init_graphics(Machine& m) {
  VideoState& v = *m.video;
  v.graphics = std::make_unique<GraphicsState>();
  GraphicsState& g = *v.graphics;
  g.registers = std::make_unique<GraphicsRegisters>();
  g.registers->machine = &m;
  // The list gets a bare pointer while the graphics state keeps ownership, so the state must live
  // as long as the list is used.
  m.ports.push_back(g.registers.get());
  std::memcpy(g.paletteRegister, kColourRegisters, sizeof g.paletteRegister);
  // With the EGA colours in entries 0 to 63, a palette register value looked up in the DAC gives
  // the same colour an EGA would show.
  for (int i = 0; i < 64; ++i) ega_colour(uint8_t(i), g.dac[i]);
}

void graphics_mode_set(Machine& m, int mode, bool keepMemory) {
  VideoState& v = *m.video;
  GraphicsState& g = gs(m);
  const GraphicsMode* gm = graphics_mode(mode);
  g.border = 0;
  g.cgaBackground = 0;
  std::memset(g.latch, 0, sizeof g.latch);
  std::memcpy(g.paletteRegister, mode == 0x0F ? kMonoRegisters : kColourRegisters, sizeof g.paletteRegister);
  if (mode == 0x11)
    for (int i = 1; i < 16; ++i) g.paletteRegister[i] = 0x3F;
  // Outside mode 13h just the first 64 entries are loaded below, leaving 64 to 255 black.
  std::memset(g.dac, 0, sizeof g.dac);
  if (mode == 0x13) {
    default_dac_256(g.dac);
  } else {
    for (int i = 0; i < 64; ++i) (mode == 0x0F ? mono_colour : ega_colour)(uint8_t(i), g.dac[i]);
  }
  // The lookup tests m.video->mode, not the mode argument, so the caller must have stored the new
  // mode already.
  refresh_attribute_colours(m);
  // A text mode gets the palette reset above but leaves graphics memory, registers and BIOS fields
  // alone.
  if (!gm) return;
  if (gm->layout == GraphicsLayout::Cga2) v.cgaPalette = 3;  // cyan, magenta, white, bright
  if (!keepMemory) {
    std::memset(g.planes, 0, sizeof g.planes);
    // Mode 13h keeps its pixels in machine memory rather than in the planes, so both are cleared.
    if (gm->layout == GraphicsLayout::Linear) std::memset(&m.memory[kPlanarMemory], 0, 0x10000);
    if (gm->layout == GraphicsLayout::Cga1 || gm->layout == GraphicsLayout::Cga2)
      std::memset(&m.memory[kCgaMemory], 0, 0x4000);
  }
  program_registers(m, *gm);
  fill_bda(m, *gm);
}

void graphics_remap_palette(Machine& m, const uint8_t rgb[48]) {
  GraphicsState& g = gs(m);
  for (int i = 0; i < 16; ++i) {
    const uint8_t* c = rgb + i * 3;
    if (vga_class(m)) {
      // Register i selects DAC entry i, which takes the colour.
      g.paletteRegister[i] = uint8_t(i);
      for (int k = 0; k < 3; ++k) g.dac[i][k] = c[k] & 0x3F;
    } else {
      // The nearest of the 64 colours: two bits a component.
      uint8_t reg = 0;
      for (int k = 0; k < 3; ++k) {
        // Adding 0Ah, about half a step, rounds to the nearest level: 30h gives 58 / 21 = 2, which
        // shows as 2Ah.
        int level = std::min(((c[k] & 0x3F) + 0x0A) / 0x15, 3);
        int shift = 2 - k;  // red is bit 2 (and 5), blue bit 0 (and 3)
        // The level's high bit is the primary and its low bit the secondary colour: red at level 1
        // sets 8 << 2 = 20h.
        if (level & 2) reg = uint8_t(reg | (1 << shift));
        if (level & 1) reg = uint8_t(reg | (8 << shift));
      }
      g.paletteRegister[i] = reg;
    }
  }
  refresh_attribute_colours(m);
}

bool graphics_memory_write(Machine& m, uint32_t linear, uint8_t value) {
  // m.video is tested before planar_mode, which dereferences it. The range is exactly 64 KB, so
  // the 16-bit offset below loses nothing.
  if (linear < kPlanarMemory || linear >= kPlanarMemory + 0x10000 || !m.video || !planar_mode(m)) return false;
  planar_write(m, uint16_t(linear - kPlanarMemory), value);
  return true;
}

bool graphics_memory_read(Machine& m, uint32_t linear, uint8_t* value) {
  if (linear < kPlanarMemory || linear >= kPlanarMemory + 0x10000 || !m.video || !planar_mode(m)) return false;
  *value = planar_read(m, uint16_t(linear - kPlanarMemory));
  return true;
}

void graphics_attribute_colour(const Machine& m, int index, uint8_t rgb[3]) {
  const GraphicsState& g = *m.video->graphics;
  // Six bits reach DAC entries 0 to 63; the higher ones are seen in mode 13h, which indexes the
  // DAC directly.
  uint8_t reg = g.paletteRegister[index & 15] & 0x3F;
  if (vga_class(m)) std::memcpy(rgb, g.dac[reg], 3);
  else if (m.video->mode == 0x0F) mono_colour(reg, rgb);
  else ega_colour(reg, rgb);
}

// False passes the call on to the switch in video_bios, which is how 1003h gets to set_blink. True
// ends the call, even where nothing was changed.
bool graphics_bios(Machine& m, Regs& r) {
  VideoState& v = *m.video;
  GraphicsState& g = gs(m);
  const GraphicsMode* gm = graphics_mode(v.mode);
  switch (r.ah()) {
    case 0x0B: {
      if (!has_cga_modes(m)) return false;
      uint8_t& reg = m.memory[kBdaCgaPalette];
      if (r.bh() == 0x00) {
        // Background (and border); bit 4 brightens the colours of mode 04h.
        g.border = r.bl() & 0x0F;
        g.cgaBackground = r.bl() & 0x0F;
        // Bit 0 of cgaPalette picks the palette and bit 1 the bright form. Each subfunction
        // replaces its own bit and keeps the other, so the order of the two calls does not matter.
        v.cgaPalette = (v.cgaPalette & 1) | ((r.bl() & 0x10) ? 2 : 0);
        reg = uint8_t((reg & 0xE0) | (r.bl() & 0x1F));
        if (gm && gm->layout == GraphicsLayout::Planar && ega_class(m)) {
          g.paletteRegister[0] = kColourRegisters[r.bl() & 0x0F];
          refresh_attribute_colours(m);
        }
      } else if (r.bh() == 0x01) {
        v.cgaPalette = (v.cgaPalette & 2) | (r.bl() & 1);
        reg = uint8_t((reg & ~0x20) | ((r.bl() & 1) ? 0x20 : 0));
      }
      return true;
    }
    case 0x10:
      switch (r.al()) {
        case 0x00:
          if (!ega_class(m)) return false;
          // BL 11h addresses the border; other values above 0Fh change nothing yet count as
          // handled.
          if (r.bl() < 16) g.paletteRegister[r.bl()] = r.bh() & 0x3F;
          else if (r.bl() == 0x11) g.border = r.bh();
          refresh_attribute_colours(m);
          return true;
        case 0x01:
          if (!ega_class(m)) return false;
          g.border = r.bh();
          return true;
        case 0x02: {
          if (!ega_class(m)) return false;
          // The table is 17 bytes: 16 palette registers, then the border.
          const uint8_t* table = static_cast<const uint8_t*>(r.buffer);
          if (!table) return true;
          for (int i = 0; i < 16; ++i) g.paletteRegister[i] = table[i] & 0x3F;
          g.border = table[16];
          refresh_attribute_colours(m);
          return true;
        }
        case 0x10:
          if (!vga_class(m)) return false;
          // The index is BL; red comes in DH, green in CH and blue in CL.
          g.dac[r.bx & 0xFF][0] = uint8_t((r.dx >> 8) & 0x3F);
          g.dac[r.bx & 0xFF][1] = uint8_t((r.cx >> 8) & 0x3F);
          g.dac[r.bx & 0xFF][2] = uint8_t(r.cx & 0x3F);
          refresh_attribute_colours(m);
          return true;
        case 0x12: {
          if (!vga_class(m)) return false;
          const uint8_t* table = static_cast<const uint8_t*>(r.buffer);
          if (!table) return true;
          int first = r.bx & 0xFF;
          // Clips the block at the end of the DAC: first F0h with CX 100h loads 16 entries.
          int count = std::min<int>(r.cx, 256 - first);
          for (int i = 0; i < count; ++i)
            for (int k = 0; k < 3; ++k) g.dac[first + i][k] = table[i * 3 + k] & 0x3F;
          refresh_attribute_colours(m);
          return true;
        }
        default: return false;
      }
    case 0x1B:
      if (r.al() != 0x00 || !vga_class(m)) return false;
      // The buffer must hold 64 bytes. Without one the call still answers 1Bh in AL, the sign that
      // the function exists.
      if (r.buffer) functionality_state(m, static_cast<uint8_t*>(r.buffer));
      r.set_al(0x1B);
      return true;
    default: return false;
  }
}

}  // namespace pc
