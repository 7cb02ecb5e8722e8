// The graphics modes of the emulated PC: which adapter sets which mode, the
// planes behind the map mask and the graphics controller, the CGA banks and
// palettes, the DAC, the BIOS functions and what snapshots and the terminal
// show of a graphics screen.
#include <gtest/gtest.h>

#include <set>

#include "platform/console.h"
#include "platform/hw.h"
#include "platform/interrupts.h"
#include "platform/pc/video/graphics/graphics.h"
#include "platform/pc/video/video_state.h"
#include "tests/unit/install/ui/picture_fixture.h"

namespace {

using pictest::Image;
using pictest::PicturePc;
using pictest::Rgb;

// Tries the same nine modes on each adapter and expects 0 or -1 from console_set_mode(). The trace
// must list the accepted modes alone, in the order they were set, so a refused mode may not leave
// a line there.
TEST(GraphicsModes, WhichAdapterSetsWhichMode) {
  struct Case {
    const char* adapter;
    bool mono;
    std::set<int> modes;
  } cases[] = {
      {"mda", false, {}},
      {"hercules", false, {}},
      {"cga", false, {0x04, 0x06}},
      {"ega", false, {0x04, 0x06, 0x0D, 0x0E, 0x0F, 0x10}},
      {"ega", true, {0x0F}},
      {"mcga", false, {0x04, 0x06, 0x11, 0x13}},
      {"vga", false, {0x04, 0x06, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13}},
      {"vga", true, {0x04, 0x06, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.adapter) + (c.mono ? " mono" : ""));
    // A new machine for each case keeps modes and trace lines of one adapter out of the next.
    PicturePc pc(c.adapter, c.mono);
    std::string want;
    for (int mode : {0x04, 0x06, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13}) {
      bool can = c.modes.count(mode) > 0;
      EXPECT_EQ(console_set_mode(mode), can ? 0 : -1) << std::hex << mode;
      if (can) {
        EXPECT_EQ(pc.machine->video->mode, mode);
        char line[16];
        std::snprintf(line, sizeof line, "mode %02X\n", mode);
        want += line;
      }
    }
    // INT 10h 00h takes the same way.
    Regs r;
    // AH 0 sets the mode in AL. On an MCGA the trace therefore ends with "mode 13" twice, once
    // from the loop and once from here; an EGA adds nothing.
    r.ax = 0x0013;
    call_interrupt(0x10, r);
    if (c.modes.count(0x13)) want += "mode 13\n";
    EXPECT_EQ(pc.trace(), want);
  }
}

// Map mask, then a write through the bit mask over the latches, in each
// place the registers live: the VGA card model, or an EGA's own.
TEST(GraphicsModes, PlanesBehindTheMapMaskAndBitMask) {
  for (const char* svga : {"vga", "none"}) {
    for (const char* adapter : {"ega", "vga"}) {
      SCOPED_TRACE(std::string(adapter) + " svga=" + svga);
      PicturePc pc(adapter, false, svga);
      ASSERT_EQ(console_set_mode(0x10), 0);
      // Index 2 of the sequencer is the map mask, and 05h opens planes 0 and 2, so F0h reaches
      // just those two. The index stays selected, which is why the next write to 3C5h needs no new
      // one.
      port_out(0x3C4, 2);
      port_out(0x3C5, 0x05);
      mem_write8(0xA000, 0, 0xF0);
      port_out(0x3C5, 0x0F);
      // Index 8 of the graphics controller is the bit mask: bits set in 3Ch come from the written
      // byte, the others from the latches. Without the read before it, the write would mix in
      // stale latches. Plane 0 gets 3Ch from FFh plus C0h from its old F0h, together FCh; plane 1
      // held 0 and gets 3Ch.
      port_out(0x3CE, 8);
      port_out(0x3CF, 0x3C);
      mem_read8(0xA000, 0);  // loads the latches
      mem_write8(0xA000, 0, 0xFF);
      const auto& planes = pc.machine->video->graphics->planes;
      EXPECT_EQ(planes[0][0], 0xFC);
      EXPECT_EQ(planes[1][0], 0x3C);
      EXPECT_EQ(planes[2][0], 0xFC);
      EXPECT_EQ(planes[3][0], 0x3C);
      // A read returns one plane, chosen by index 4; plane 3 holds 3Ch while plane 0 would give
      // FCh.
      port_out(0x3CE, 4);
      port_out(0x3CF, 3);
      EXPECT_EQ(mem_read8(0xA000, 0), 0x3C) << "read map select";
      EXPECT_EQ(pc.machine->memory[0xA0000], 0) << "plain memory is not written";
      Image png;
      ASSERT_TRUE(pc.snapshot_png(&png));
      ASSERT_EQ(png.width, 640);
      ASSERT_EQ(png.height, 350);
      // Bit 7 is the leftmost pixel. FCh in planes 0 and 2 covers pixels 0 to 5, 3Ch in planes 1
      // and 3 covers 2 to 5, so the colours run 5, 5, then 15 four times, then 0.
      EXPECT_EQ(png.at(0, 0), (Rgb{170, 0, 170}));  // planes 0 and 2: magenta
      EXPECT_EQ(png.at(1, 0), (Rgb{170, 0, 170}));
      EXPECT_EQ(png.at(2, 0), (Rgb{255, 255, 255}));  // all four
      EXPECT_EQ(png.at(5, 0), (Rgb{255, 255, 255}));
      EXPECT_EQ(png.at(6, 0), (Rgb{0, 0, 0}));
    }
  }
}

TEST(GraphicsModes, CgaBanksBackgroundAndPalettes) {
  PicturePc pc("cga");
  ASSERT_EQ(console_set_mode(0x04), 0);
  // Odd lines live in the bank at 2000h, and each byte holds four pixels of two bits, the leftmost
  // on top: 1Bh is 00 01 10 11.
  mem_write8(0xB800, 0x2000, 0x1B);  // line 1: values 0, 1, 2, 3
  Image png;
  ASSERT_TRUE(pc.snapshot_png(&png));
  ASSERT_EQ(png.width, 320);
  // The BIOS starts with cyan, magenta and white, bright.
  EXPECT_EQ(png.at(0, 1), (Rgb{0, 0, 0}));
  EXPECT_EQ(png.at(1, 1), (Rgb{85, 255, 255}));
  EXPECT_EQ(png.at(2, 1), (Rgb{255, 85, 255}));
  EXPECT_EQ(png.at(3, 1), (Rgb{255, 255, 255}));
  EXPECT_EQ(png.at(1, 0), (Rgb{0, 0, 0})) << "line 0 is in the other bank";
  Regs r;
  r.ax = 0x0B00;
  r.bx = 0x0001;  // background blue, no intensity
  call_interrupt(0x10, r);
  // The palette call comes after the background call and must leave it alone: value 0 is still
  // blue below, while values 1 to 3 turn green, red and brown.
  console_set_cga_palette(0);
  ASSERT_TRUE(pc.snapshot_png(&png));
  EXPECT_EQ(png.at(0, 1), (Rgb{0, 0, 170}));
  EXPECT_EQ(png.at(1, 1), (Rgb{0, 170, 0}));
  EXPECT_EQ(png.at(2, 1), (Rgb{170, 0, 0}));
  EXPECT_EQ(png.at(3, 1), (Rgb{170, 85, 0}));
  // The background belongs to value 0 everywhere, so the untouched even line turns blue as well.
  EXPECT_EQ(png.at(0, 0), (Rgb{0, 0, 170}));
}

TEST(GraphicsModes, LinearModeThroughTheDac) {
  PicturePc pc("mcga");
  ASSERT_EQ(console_set_mode(0x13), 0);
  Regs r;
  // Sets one DAC register: BX is its number, DH red, CH green, CL blue, each from 0 to 63.
  r.ax = 0x1010;
  r.bx = 7;
  r.dx = 0x3F00;  // red 63
  r.cx = 0x0020;  // green 0, blue 32
  call_interrupt(0x10, r);
  mem_write8(0xA000, 2 * 320 + 5, 7);
  Image png;
  ASSERT_TRUE(pc.snapshot_png(&png));
  ASSERT_EQ(png.width, 320);
  ASSERT_EQ(png.height, 200);
  // Levels are scaled by 255 / 63 and cut to a whole number: 63 gives 255, and 32 gives 129.5, so
  // 129.
  EXPECT_EQ(png.at(5, 2), (Rgb{255, 0, 129}));
  EXPECT_EQ(png.at(4, 2), (Rgb{0, 0, 0}));
}

TEST(GraphicsModes, FunctionalityStateOnlyFromAVgaClassBios) {
  // Both conditions must hold for an answer: a VGA or MCGA adapter, and a card BIOS that is not
  // switched off with "none".
  struct Case {
    const char* adapter;
    const char* svga;
    bool answers;
  } cases[] = {{"vga", "vga", true},
               {"mcga", "vga", true},
               {"vga", "none", false},
               {"ega", "vga", false},
               {"cga", "vga", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.adapter) + " svga=" + c.svga);
    PicturePc pc(c.adapter, false, c.svga);
    uint8_t state[64] = {};
    Regs r;
    // AL goes in as 0, so 1Bh in it afterwards can only come from a handler that knows the
    // function.
    r.ax = 0x1B00;
    r.buffer = state;
    call_interrupt(0x10, r);
    EXPECT_EQ(r.al() == 0x1B, c.answers);
    if (c.answers) {
      EXPECT_EQ(state[4], 0x03) << "current mode";
    }
  }
}

TEST(GraphicsModes, SnapshotTextAndModeQueryInAGraphicsMode) {
  PicturePc pc("vga");
  ASSERT_EQ(console_set_mode(0x13), 0);
  mem_write8(0xA000, 0, 0x41);  // 'A' in a text cell's place
  Regs r;
  r.ax = 0x0F00;
  call_interrupt(0x10, r);
  EXPECT_EQ(r.al(), 0x13);
  EXPECT_EQ(r.ah(), 40) << "columns";
  std::string text = pc::snapshot_text(*pc.machine, 1, "key-wait");
  // The text snapshot keeps its usual layout in a graphics mode, but its cells are blank and its
  // attributes are 80 times 00, so the 41h in video memory must not appear as a letter.
  EXPECT_EQ(text.substr(0, text.find('\n')), "=== screen 1 key-wait cursor=1,1 shape=0607 mode=13");
  std::string blank(80, ' ');
  EXPECT_EQ(text.substr(text.find('\n') + 1, 81), blank + "\n");
  EXPECT_NE(text.find("--- attributes\n" + std::string(160, '0') + "\n"), std::string::npos);
}

TEST(GraphicsModes, TerminalShowsHalfBlocksScaledToFit) {
  PicturePc pc("vga");
  ASSERT_EQ(console_set_mode(0x13), 0);
  for (uint16_t i = 0; i < 64000; ++i) mem_write8(0xA000, i, 4);  // all red
  std::string frame = pc::graphics_terminal_frame(*pc.machine, 25, 80, pc::TerminalColours::True, true);
  // 25 rows of 50 half-rows hold a 4:3 picture 66 columns wide.
  size_t blocks = 0;
  // The three bytes are the UTF-8 form of the upper half block. Its foreground paints the upper
  // half-row and its background the lower, so an all-red picture sets both to the same colour.
  for (size_t at = frame.find("\xe2\x96\x80"); at != std::string::npos; at = frame.find("\xe2\x96\x80", at + 1))
    ++blocks;
  EXPECT_EQ(blocks, 66u * 25u);
  EXPECT_NE(frame.find("\x1b[38;2;170;0;0m\x1b[48;2;170;0;0m"), std::string::npos);
  // 66 of 80 columns leave 14, so the picture starts after 7 blanks, in column 8.
  EXPECT_NE(frame.find("\x1b[1;8H"), std::string::npos) << "centred";
  // The frame just made is what later calls compare with: the same picture at the same size is no
  // change, one altered pixel is.
  EXPECT_FALSE(pc::graphics_frame_changed(*pc.machine, 25, 80));
  mem_write8(0xA000, 100, 1);
  EXPECT_TRUE(pc::graphics_frame_changed(*pc.machine, 25, 80));
  EXPECT_TRUE(pc::graphics_frame_changed(*pc.machine, 30, 100)) << "a new terminal size";
}

}  // namespace
