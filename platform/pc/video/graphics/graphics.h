// Graphics video memory of the emulated PC: the BIOS graphics modes of the
// CGA, EGA, MCGA and VGA. B800h holds the CGA modes (two interleaved banks
// of scan lines), A000h the planar EGA/VGA modes (four planes behind the
// sequencer map mask and the graphics controller) and mode 13h (one byte
// per pixel). Colours come from the CGA palette and background, the 16
// palette registers and the DAC.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/interrupts.h"

namespace pc {

struct Machine;

enum class GraphicsLayout { Cga2, Cga1, Planar, Linear };

struct GraphicsMode {
  int number;
  int width, height;
  GraphicsLayout layout;
  int bytesPerLine;     // of one plane or bank
  uint8_t planesShown;  // colour plane enable of the planar modes
  int columns;          // text columns the BIOS reports
};

// The mode's geometry, or nullptr for a text mode (or no mode at all).
const GraphicsMode* graphics_mode(int mode);
// Whether the machine's adapter can show the mode, as the real adapters do:
// MDA and Hercules none, CGA 04h and 06h, EGA those and 0Dh-10h (only 0Fh
// on a monochrome monitor), MCGA 04h, 06h, 11h and 13h, VGA all of them.
bool graphics_mode_available(const Machine& m, int mode);
// The mode in force is a graphics mode.
bool graphics_active(const Machine& m);

struct GraphicsRegisters;

struct GraphicsState {
  GraphicsState();
  ~GraphicsState();
  uint8_t planes[4][0x10000] = {};
  uint8_t latch[4] = {};
  uint8_t paletteRegister[16] = {};
  uint8_t border = 0;
  uint8_t dac[256][3] = {};   // 6-bit red, green, blue
  uint8_t cgaBackground = 0;  // colour of pixel value 0 in 04h and 06h
  // The sequencer and graphics controller of an EGA-class adapter when no
  // VGA card model decodes their ports.
  std::unique_ptr<GraphicsRegisters> registers;
  // The frame last shown in the terminal.
  std::vector<uint8_t> shownFrame;
  int shownRows = 0, shownCols = 0;
};

// Start-up (from init_video): the state and the port device.
void init_graphics(Machine& m);
// The BIOS part of a mode set, after the text state is set: clears the
// mode's memory (unless keepMemory), programs the sequencer and graphics
// controller, loads the mode's palette and the BIOS data area fields.
void graphics_mode_set(Machine& m, int mode, bool keepMemory);
// Processor access to A0000h-BFFFFh in a graphics mode that does not map
// plain memory there (the planar modes). False: plain memory.
bool graphics_memory_write(Machine& m, uint32_t linear, uint8_t value);
bool graphics_memory_read(Machine& m, uint32_t linear, uint8_t* value);
// The video BIOS functions of the graphics modes: 0Bh (CGA background and
// palette), 10h (palette registers, border, DAC; not 1003h) and 1B00h
// (functionality state, VGA and MCGA). False when the call is not one of
// them or the adapter has no such function.
bool graphics_bios(Machine& m, Regs& r);
// The colour of attribute (pixel value) 0-15 as 6-bit red, green, blue:
// its palette register, through the DAC on VGA-class adapters.
void graphics_attribute_colour(const Machine& m, int index, uint8_t rgb[3]);
// The console's palette remap: the 16 attributes take these 6-bit colours
// (on a VGA or MCGA register i selects DAC entry i, which is loaded; on an
// EGA each register gets the nearest of its 64 colours).
void graphics_remap_palette(Machine& m, const uint8_t rgb[48]);

// The graphics screen at its real resolution as 8-bit RGB rows; false in a
// text mode.
bool graphics_frame(Machine& m, std::vector<uint8_t>& rgb, int* width, int* height);

enum class TerminalColours { True, Indexed256, Basic16 };
// True when the screen differs from what graphics_terminal_frame last
// drew for this terminal size.
bool graphics_frame_changed(Machine& m, int rows, int cols);
// Escape sequences that draw the screen in a terminal of rows x cols cells
// as upper half blocks (two pixels a cell), scaled to fit with its 4:3
// shape kept and centred; the rest of the terminal is left as it is.
std::string graphics_terminal_frame(Machine& m, int rows, int cols, TerminalColours colours, bool utf8);

}  // namespace pc
