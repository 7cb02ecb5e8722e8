// The text console and the video BIOS, read back cell by cell from video
// memory.
#include <gtest/gtest.h>

#include "tests/unit/platform/pc/machine_fixture.h"
#include "platform/console.h"
#include "platform/hw.h"
#include "platform/interrupts.h"

namespace {

using harness::MachineTest;

// A cell is a word with the character in the low byte and the attribute in the high byte: 1E41h is
// "A" in attribute 1Eh. Rows and columns count from 1 here.
uint8_t ch(int row, int col) { return uint8_t(console_read_cell(row, col)); }
uint8_t attr(int row, int col) { return uint8_t(console_read_cell(row, col) >> 8); }
// Both end columns are included, so a test can take in one column on either side of a window and
// see that it was left alone.
std::string row_text(int row, int from, int to) {
  std::string s;
  for (int c = from; c <= to; ++c) s += char(ch(row, c));
  return s;
}
void fill_screen(uint16_t cell) {
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) console_write_cell(r, c, cell);
}
// Calls the video BIOS with the function number in the high byte of ax and hands back the
// registers as the call left them. Rows and columns in cx and dx count from 0, one less than in
// the console functions.
Regs int10(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  Regs r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  call_interrupt(0x10, r);
  return r;
}

class Console : public MachineTest {
 protected:
  void SetUp() override {
    desc.traceFile = dir / "trace.txt";
    start();
  }
};

TEST_F(Console, StartsInMode3WithBlankScreenAndBiosDataArea) {
  EXPECT_EQ(console_read_cell(1, 1), 0x0720);
  EXPECT_EQ(console_read_cell(25, 80), 0x0720);
  // These are fields of the BIOS data area in segment 40h: 49h the video mode, 4Ah the number of
  // columns, 63h the CRTC's base port.
  EXPECT_EQ(mem_read8(0x40, 0x49), 0x03);
  EXPECT_EQ(mem_read16(0x40, 0x4A), 80);
  EXPECT_EQ(mem_read16(0x40, 0x63), 0x3D4);
  EXPECT_EQ(console_get_cursor_shape(), 0x0607);
  EXPECT_EQ(trace(), "");  // the start-up mode is not a mode set of the program
}

TEST_F(Console, WindowPositionsAreRelativeAndClamped) {
  console_set_window(5, 10, 10, 30);
  int t, l, b, r;
  console_get_window(&t, &l, &b, &r);
  EXPECT_EQ(t, 5);
  EXPECT_EQ(l, 10);
  EXPECT_EQ(b, 10);
  EXPECT_EQ(r, 30);
  struct Case {
    int row, col, wantRow, wantCol;
  } cases[] = {{1, 1, 1, 1}, {3, 7, 3, 7},   {6, 21, 6, 21}, {100, 100, 6, 21},
               {7, 2, 6, 2}, {2, 22, 2, 21}, {0, -3, 1, 1}};
  // The window spans rows 5 to 10 and columns 10 to 30, which is 6 rows by 21 columns. A position
  // past an edge is moved to that edge, each coordinate for itself: 7,2 becomes 6,2.
  for (const Case& c : cases) {
    console_set_position(c.row, c.col);
    int row, col;
    console_get_position(&row, &col);
    EXPECT_EQ(row, c.wantRow) << c.row << "," << c.col;
    EXPECT_EQ(col, c.wantCol) << c.row << "," << c.col;
    // The hardware cursor stands on the text position.
    EXPECT_EQ(mem_read8(0x40, 0x51), 5 + c.wantRow - 2);
    // The BIOS keeps the cursor counted from 0, column at 50h and row at 51h, while window and
    // position both count from 1, hence the 2 taken off. Column 7 in this window is screen column
    // 16, stored as 15.
    EXPECT_EQ(mem_read8(0x40, 0x50), 10 + c.wantCol - 2);
  }
  console_set_position(2, 3);
  console_put("AB");
  // Position 2,3 in a window that starts at 5,10 is screen row 6, column 12.
  EXPECT_EQ(ch(6, 12), 'A');
  EXPECT_EQ(ch(6, 13), 'B');
  // An impossible window is refused and the old one kept.
  console_set_window(10, 10, 5, 30);
  console_get_window(&t, &l, &b, &r);
  EXPECT_EQ(t, 5);
  EXPECT_EQ(b, 10);
}

TEST_F(Console, WrapOffDropsAtTheRightEdgeAndNeverScrolls) {
  fill_screen(0x0100 | '.');
  console_set_wrap(false);
  console_set_window(24, 10, 25, 14);
  console_set_position(2, 1);
  // The window is five columns wide, so F and G are dropped and the cursor stays past the right
  // edge. The "xy" that follows is dropped for the same reason.
  console_put("ABCDEFG");
  EXPECT_EQ(row_text(25, 9, 15), ".ABCDE.");
  EXPECT_EQ(row_text(24, 9, 15), ".......");
  console_put("\nxy");  // bottom row: the line feed does not scroll
  EXPECT_EQ(row_text(25, 9, 15), ".ABCDE.");
  EXPECT_EQ(row_text(24, 10, 14), ".....");
  // The carriage return brings the cursor back into the window, and output shows again: 1 and 2
  // replace A and B, which leaves the cursor at column 3.
  console_put("\r12");
  EXPECT_EQ(row_text(25, 9, 15), ".12CDE.");
  int row, col;
  console_get_position(&row, &col);
  EXPECT_EQ(row, 2);
  EXPECT_EQ(col, 3);
}

TEST_F(Console, WrapOnWrapsAndScrollsInsideTheWindow) {
  fill_screen(0x0100 | '.');
  console_set_wrap(true);
  console_set_window(2, 2, 4, 5);
  console_set_text_color(14);
  console_set_background(1);
  // The window holds 3 rows of 4. The twelfth letter, L, fills its last cell and scrolls ABCD out
  // at the top, and M and N start the new bottom row.
  console_put("ABCDEFGHIJKLMN");
  EXPECT_EQ(row_text(2, 1, 6), ".EFGH.");
  EXPECT_EQ(row_text(3, 1, 6), ".IJKL.");
  EXPECT_EQ(row_text(4, 1, 6), ".MN  .");
  EXPECT_EQ(attr(4, 4), 0x1E);  // the new row is blank in the current colours
  EXPECT_EQ(row_text(1, 1, 6), "......");
  EXPECT_EQ(row_text(5, 1, 6), "......");
  int row, col;
  console_get_position(&row, &col);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(col, 3);
}

// Colours from 16 up are colour minus 16 with the blink bit, bit 7, set. Colour 20 on background 3
// gives 80h + 30h + 4 = B4h. The getters must still return the numbers that were set.
TEST_F(Console, ColoursMakeTheAttribute) {
  struct Case {
    int color, background;
    uint8_t attr;
  } cases[] = {{7, 0, 0x07}, {15, 1, 0x1F}, {16, 0, 0x80}, {20, 3, 0xB4}, {31, 7, 0xFF}, {1, 7, 0x71}};
  for (const Case& c : cases) {
    console_set_text_color(c.color);
    console_set_background(c.background);
    EXPECT_EQ(console_get_text_color(), c.color);
    EXPECT_EQ(console_get_background(), c.background);
    // Each output moves the cursor on, so it has to go back before the next round.
    console_set_position(1, 1);
    console_put_char('x');
    EXPECT_EQ(console_read_cell(1, 1), (c.attr << 8) | 'x') << c.color << "/" << c.background;
  }
}

TEST_F(Console, ClearAndScrollFillWithBlanksInsideTheWindowOnly) {
  fill_screen(0x0700 | '.');
  console_set_wrap(false);  // else the last cell of the window scrolls it
  console_set_window(3, 3, 6, 6);
  console_set_text_color(17);
  console_set_background(2);
  // Fills the window's rows, screen rows 3 to 6, with 1111 to 4444, so every row can be recognized
  // after a scroll.
  for (int r = 1; r <= 4; ++r) {
    console_set_position(r, 1);
    console_put(std::string(4, char('0' + r)).c_str());
  }
  console_scroll(1);
  EXPECT_EQ(row_text(3, 2, 7), ".2222.");
  EXPECT_EQ(row_text(5, 2, 7), ".4444.");
  EXPECT_EQ(row_text(6, 2, 7), ".    .");
  EXPECT_EQ(attr(6, 3), 0xA1);
  // A negative count scrolls down. The window held 2222, 3333, 4444 and a blank row; two blank
  // rows come in at the top, and 4444 and the old blank row fall out at the bottom.
  console_scroll(-2);
  EXPECT_EQ(row_text(3, 2, 7), ".    .");
  EXPECT_EQ(row_text(4, 2, 7), ".    .");
  EXPECT_EQ(row_text(5, 2, 7), ".2222.");
  EXPECT_EQ(row_text(6, 2, 7), ".3333.");
  console_clear_window();
  for (int r = 3; r <= 6; ++r) EXPECT_EQ(row_text(r, 2, 7), ".    .");
  // Colour 17 on background 2 is 80h + 20h + 1, so the blanks carry the blink bit as well.
  EXPECT_EQ(attr(4, 4), 0xA1);
  EXPECT_EQ(row_text(2, 2, 7), "......");
  EXPECT_EQ(row_text(7, 2, 7), "......");
  EXPECT_EQ(mem_read8(0x40, 0x51), 2);  // home
  EXPECT_EQ(mem_read8(0x40, 0x50), 2);
}

TEST_F(Console, ControlCharactersActAsOnADosConsole) {
  console_set_window(1, 11, 25, 80);
  console_put("ABC\tD");
  EXPECT_EQ(ch(1, 11 + 8), 'D');  // the tab stop counts from the window's edge
  EXPECT_EQ(row_text(1, 14, 18), "     ");
  // The backspace steps back onto the D, and E overwrites it in column 19.
  console_put("\bE");
  EXPECT_EQ(ch(1, 19), 'E');
  console_put("\nF");
  EXPECT_EQ(ch(2, 20), 'F');  // line feed keeps the column
  console_put("\rG\a");
  EXPECT_EQ(ch(2, 11), 'G');
  console_set_position(3, 1);
  console_put("\b\b");  // nothing left of the edge
  console_put("H");
  EXPECT_EQ(ch(3, 11), 'H');
  EXPECT_EQ(trace(), "beep\n");
}

TEST_F(Console, FollowsTheHardwareCursorMovedByOthers) {
  console_set_window(5, 5, 20, 60);
  // The cursor moves without the console being told. Screen position 10,20 seen from a window that
  // starts at 5,5 is row 6, column 16.
  int10(0x0200, 0, 0, (9 << 8) | 19);  // row 10, column 20 on the screen
  int row, col;
  console_get_position(&row, &col);
  EXPECT_EQ(row, 6);
  EXPECT_EQ(col, 16);
  console_put("x");
  EXPECT_EQ(ch(10, 20), 'x');
  pc::video_cls(*machine);
  EXPECT_EQ(console_read_cell(10, 20), 0x0720);
  // Clearing the screen left the hardware cursor outside the window, so the next output first
  // pulls it in to the nearest cell, the top left one.
  console_put("y");
  EXPECT_EQ(ch(5, 5), 'y');  // clamped into the window
}

TEST_F(Console, CursorShapeBlinkAndModes) {
  console_set_cursor_shape(0x2000);
  EXPECT_EQ(console_get_cursor_shape(), 0x2000);
  EXPECT_EQ(mem_read16(0x40, 0x60), 0x2000);
  // BIOS function 03h returns the cursor shape in cx, so the console, the BIOS data area and the
  // BIOS call must agree on it.
  EXPECT_EQ(int10(0x0300).cx, 0x2000);
  console_set_blink(false);
  // Bit 5 of the byte at 65h tells whether attribute bit 7 blinks. Function 1003h with 1 in bl
  // turns it on again.
  EXPECT_EQ(mem_read8(0x40, 0x65) & 0x20, 0);
  int10(0x1003, 1);
  EXPECT_EQ(mem_read8(0x40, 0x65) & 0x20, 0x20);

  console_write_cell(3, 3, 0x1E41);
  EXPECT_EQ(console_set_mode(0x08), -1);  // a mode no adapter of this PC shows
  EXPECT_EQ(console_read_cell(3, 3), 0x1E41);
  // A successful mode set clears the screen and brings back the default cursor shape; the refused
  // one above left the marked cell alone.
  EXPECT_EQ(console_set_mode(0x03), 0);
  EXPECT_EQ(console_read_cell(3, 3), 0x0720);
  EXPECT_EQ(console_get_cursor_shape(), 0x0607);
  console_write_cell(3, 3, 0x1E41);
  int10(0x0083);  // bit 7: keep the memory
  EXPECT_EQ(console_read_cell(3, 3), 0x1E41);
  console_restore_mode();
  Regs r = int10(0x0F00);
  EXPECT_EQ(r.al(), 0x03);
  EXPECT_EQ(r.ah(), 80);
  // One line each for the set to 03h, the set that keeps the memory and the restore. The refused
  // mode 08h leaves no line.
  EXPECT_EQ(trace(), "mode 03\nmode 03\nmode 03\n");
}

// One adapter and monitor with the answers expected from it. The mode is the one it starts in, and
// crtc is the base port the BIOS data area must hold.
struct AdapterCase {
  const char* adapter;
  bool mono;
  uint8_t kind, monitor;
  uint8_t combination;  // 00h: no read-display-combination service
  uint8_t mode;
  uint16_t crtc;
};

class Adapters : public ::testing::TestWithParam<AdapterCase> {};

TEST_P(Adapters, ConfigQueryDisplayCodeAndStartMode) {
  const AdapterCase& c = GetParam();
  pc::Description d;
  d.adapter = c.adapter;
  d.mono = c.mono;
  pc::Machine m(d);
  pc::set_current(&m);
  // Neither start value occurs in the table, so a query that left one of them untouched would
  // fail.
  uint8_t kind = 0, monitor = 9;
  console_video_config(&kind, &monitor);
  EXPECT_EQ(kind, c.kind);
  EXPECT_EQ(monitor, c.monitor);
  Regs r = int10(0x1A00);
  // Function 1A00h answers with 1Ah in al where the service exists, and only then does bl hold a
  // display code worth checking.
  EXPECT_EQ(r.al(), c.combination ? 0x1A : 0x00);
  if (c.combination) {
    EXPECT_EQ(r.bl(), c.combination);
  }
  EXPECT_EQ(int10(0x0F00).al(), c.mode);
  EXPECT_EQ(mem_read16(0x40, 0x63), c.crtc);
  // The other kind of text mode is there only on an EGA or VGA.
  std::string a = c.adapter;
  // Asks for mode 3 from an adapter that started in 7, and for 7 from the others. A monochrome
  // MCGA starts in mode 3, so it is asked for 7 and refuses.
  EXPECT_EQ(console_set_mode(c.mode == 7 ? 3 : 7), a == "ega" || a == "vga" ? 0 : -1);
  pc::set_current(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, Adapters,
                         ::testing::Values(AdapterCase{"mda", false, 0x01, 1, 0x00, 0x07, 0x3B4},
                                           AdapterCase{"hercules", false, 0x20, 1, 0x00, 0x07, 0x3B4},
                                           AdapterCase{"cga", false, 0x02, 0, 0x00, 0x03, 0x3D4},
                                           AdapterCase{"ega", false, 0x04, 0, 0x00, 0x03, 0x3D4},
                                           AdapterCase{"ega", true, 0x04, 1, 0x00, 0x07, 0x3B4},
                                           AdapterCase{"vga", false, 0x08, 0, 0x08, 0x03, 0x3D4},
                                           AdapterCase{"vga", true, 0x08, 1, 0x07, 0x07, 0x3B4},
                                           AdapterCase{"mcga", false, 0x10, 0, 0x0C, 0x03, 0x3D4},
                                           AdapterCase{"mcga", true, 0x10, 1, 0x0B, 0x03, 0x3D4}),
                         [](const ::testing::TestParamInfo<AdapterCase>& info) {
                           // Test names in a suite must differ, and some adapters appear with both
                           // monitors, so the monitor is part of the name.
                           return std::string(info.param.adapter) + (info.param.mono ? "_mono" : "");
                         });

TEST_F(Console, TeletypeWritesWrapsAndScrollsTheScreen) {
  console_write_cell(1, 1, 0x0700 | 'T');
  console_write_cell(25, 80, 0x1F20);
  // Row 24, column 77 counted from 0 is the third cell from the end of the bottom row, so "abc"
  // ends exactly in the last cell.
  int10(0x0200, 0, 0, (24 << 8) | 77);
  for (char c : std::string("abc")) int10(uint16_t(0x0E00 | uint8_t(c)));
  // "c" went into the last column and the screen scrolled up one row.
  EXPECT_EQ(ch(24, 78), 'a');
  EXPECT_EQ(ch(24, 80), 'c');
  EXPECT_EQ(attr(24, 80), 0x1F);  // the attribute of the cell stays
  EXPECT_EQ(console_read_cell(25, 1), 0x0720);
  EXPECT_NE(ch(1, 1), 'T');
  EXPECT_EQ(mem_read8(0x40, 0x51), 24);
  EXPECT_EQ(mem_read8(0x40, 0x50), 0);
  // The backspace lets z replace y. The line feed on the bottom row scrolls "xz" up to row 24, w
  // starts row 25, and the bell prints nothing.
  for (char c : std::string("xy\bz\r\nw\a")) int10(uint16_t(0x0E00 | uint8_t(c)));
  EXPECT_EQ(row_text(24, 1, 3), "xz ");
  EXPECT_EQ(ch(25, 1), 'w');
  EXPECT_EQ(trace(), "beep\n");
}

TEST_F(Console, BiosWritesReadsAndScrollsWindows) {
  int10(0x0200, 0, 0, (2 << 8) | 78);
  // Function 09h does not move the cursor, so the 0Ah call below writes to the same cell, 3,79. It
  // changes the character and leaves attribute 4Eh in place.
  int10(0x0941, 0x004E, 4);  // "A" in 4Eh four times: runs on into the next row
  EXPECT_EQ(console_read_cell(3, 79), 0x4E41);
  EXPECT_EQ(console_read_cell(3, 80), 0x4E41);
  EXPECT_EQ(console_read_cell(4, 1), 0x4E41);
  EXPECT_EQ(console_read_cell(4, 2), 0x4E41);
  EXPECT_EQ(console_read_cell(4, 3), 0x0720);
  int10(0x0A42, 0, 1);  // character only
  EXPECT_EQ(console_read_cell(3, 79), 0x4E42);
  EXPECT_EQ(int10(0x0800).ax, 0x4E42);
  int10(0x0200, 0, 0, (24 << 8) | 79);
  // The cursor is on the last cell, so one of the 500 fits and the rest must not run past the
  // page.
  int10(0x0943, 0x0007, 500);  // stops at the end of the page
  EXPECT_EQ(console_read_cell(25, 80), 0x0743);

  for (int r = 1; r <= 5; ++r) console_write_cell(r, 10, uint16_t(0x0700 | ('0' + r)));
  // The low byte of ax is the number of lines, the high byte of bx the attribute of the blank
  // rows, and cx and dx are the top left and bottom right corners.
  int10(0x0601, 0x3000, (1 << 8) | 9, (3 << 8) | 9);  // rows 2-4, column 10 up one
  EXPECT_EQ(ch(1, 10), '1');
  EXPECT_EQ(ch(2, 10), '3');
  EXPECT_EQ(ch(3, 10), '4');
  EXPECT_EQ(console_read_cell(4, 10), 0x3020);
  EXPECT_EQ(ch(5, 10), '5');
  // Function 07h scrolls down. Column 10 held 1, 3, 4, a blank and 5; the 5 drops out, and the
  // blank from row 4 ends up in row 5.
  int10(0x0701, 0x1700, (0 << 8) | 9, (4 << 8) | 9);
  EXPECT_EQ(console_read_cell(1, 10), 0x1720);
  EXPECT_EQ(ch(2, 10), '1');
  EXPECT_EQ(ch(5, 10), ' ');
  int10(0x0600, 0x0700, 0, (24 << 8) | 79);  // AL 0: the whole rectangle
  EXPECT_EQ(console_read_cell(2, 10), 0x0720);
  // Corners off the screen are cut to it.
  int10(0x0600, 0x2000, (20 << 8) | 70, (200 << 8) | 200);
  // The corner at 200,200 is brought back to the last cell, which gets the fill attribute 20h.
  EXPECT_EQ(console_read_cell(25, 80), 0x2020);
}

}  // namespace
