// The child console: output through INT 21h and INT 10h drawn in its
// window, everything else passed on to the handlers that were there.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/child_console.h"
#include "platform/console.h"
#include "platform/interrupts.h"
#include "tests/unit/platform/pc/machine_fixture.h"

namespace {

// Window columns 10..19, rows 5..7 (zero-based), attribute 1Eh.
constexpr uint8_t kLeft = 10, kTop = 5, kRight = 19, kBottom = 7, kAttr = 0x1E;

std::vector<uint8_t> g_passed;  // AH of each call the previous INT 21h handler saw
InterruptHandler g_dos = nullptr;

void recording_dos(Regs& r) {
  g_passed.push_back(r.ah());
  g_dos(r);
}

class ChildConsole : public harness::MachineTest {
 protected:
  void SetUp() override {
    start();
    reset_child_console();
    g_passed.clear();
    g_dos = get_vector(0x21);
    set_vector(0x21, recording_dos);
    // A screen of dots to see what the window leaves alone.
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) console_write_cell(r, c, 0x0700 | '.');
    console_set_cursor_mode(0);
    console_hook(kAttr, kLeft, kTop, kRight, kBottom);
  }
  void TearDown() override {
    console_unhook();
    console_set_cursor_mode(0);
    MachineTest::TearDown();
  }
  Regs write(const std::string& text, uint16_t handle = 1) {
    Regs r;
    r.ax = 0x4000;
    r.bx = handle;
    r.cx = uint16_t(text.size());
    r.buffer = const_cast<char*>(text.data());
    r.flags = 1;
    call_interrupt(0x21, r);
    return r;
  }
  // Glyphs of a window row (zero-based screen row).
  std::string window_row(int row) {
    std::string s;
    for (int c = kLeft; c <= kRight; ++c) s.push_back(char(console_read_cell(row + 1, c + 1) & 0xFF));
    return s;
  }
  // Glyphs of a screen row (1-based).
  std::string row_text(int row) {
    std::string s;
    for (int c = 1; c <= 80; ++c) s.push_back(char(console_read_cell(row, c) & 0xFF));
    return s;
  }
  uint8_t cell_attr(int row, int col) { return uint8_t(console_read_cell(row + 1, col + 1) >> 8); }
  int cursor_column() { return console_cursor() >> 8; }
  int cursor_row() { return console_cursor() & 0xFF; }
};

TEST_F(ChildConsole, TabStopsCountFromTheWindowEdge) {
  Regs r = write("ABC\tD");
  EXPECT_EQ(r.ax, 5);
  EXPECT_EQ(r.flags & 1, 0);
  EXPECT_EQ(window_row(kTop), "ABC     D.");
  EXPECT_EQ(cell_attr(kTop, kLeft + 8), kAttr);
  EXPECT_EQ(cell_attr(kTop, kLeft + 9), 0x07);
  EXPECT_EQ(cursor_column(), kLeft + 9);
  EXPECT_TRUE(g_passed.empty());
}

TEST_F(ChildConsole, LastColumnWrapsAndTheBottomRowScrollsOnlyTheWindow) {
  write("0123456789abc");
  EXPECT_EQ(window_row(kTop), "0123456789");
  EXPECT_EQ(window_row(kTop + 1).substr(0, 3), "abc");
  EXPECT_EQ(cursor_row(), kTop + 1);
  EXPECT_EQ(cursor_column(), kLeft + 3);
  write("\r\nline3\r\nline4");
  EXPECT_EQ(window_row(kTop), "abc.......");
  EXPECT_EQ(window_row(kTop + 1), "line3.....");
  EXPECT_EQ(window_row(kBottom), "line4     ");
  EXPECT_EQ(cursor_row(), kBottom);
  // Around the window nothing moved.
  for (int row : {kTop - 1, kBottom + 1}) EXPECT_EQ(row_text(row + 1), std::string(80, '.')) << row;
  EXPECT_EQ(char(console_read_cell(kTop + 1, kLeft) & 0xFF), '.');
  EXPECT_EQ(char(console_read_cell(kTop + 1, kRight + 2) & 0xFF), '.');
  // A character in the bottom right corner scrolls too.
  write("\r56789ABCDEF");
  EXPECT_EQ(window_row(kBottom - 1), "56789ABCDE");
  EXPECT_EQ(window_row(kBottom), "F         ");
}

TEST_F(ChildConsole, BackspaceBellAndCarriageReturn) {
  write("\bAB\x07\b");
  EXPECT_EQ(window_row(kTop), "A ........");
  EXPECT_EQ(cursor_column(), kLeft + 1);
  write("\rZ");
  EXPECT_EQ(window_row(kTop), "Z ........");
}

TEST_F(ChildConsole, CharacterFunctionsAreCaughtAndTheRestPassesOn) {
  Regs r;
  r.ax = 0x0200;
  r.dx = 'X';
  call_interrupt(0x21, r);
  EXPECT_EQ(r.ax, 0x0200);
  r.ax = 0x0600;
  r.dx = 'Y';
  call_interrupt(0x21, r);
  const char dollar[] = "S$T";
  r.ax = 0x0900;
  r.buffer = const_cast<char*>(dollar);
  call_interrupt(0x21, r);
  r.ax = 0x0E00 | 'V';  // teletype through the video BIOS
  call_interrupt(0x10, r);
  r.ax = 0x0900 | 'W';  // write character: once, whatever the count
  r.cx = 5;
  call_interrupt(0x10, r);
  write("E", 2);
  EXPECT_EQ(window_row(kTop), "XYSVWE....");
  EXPECT_TRUE(g_passed.empty());

  // Keyboard input, other handles and other functions reach DOS.
  r = Regs();
  r.ax = 0x0600;
  r.dx = 0xFF;
  call_interrupt(0x21, r);
  write("to nul", 3);
  r.ax = 0x3000;
  call_interrupt(0x21, r);
  EXPECT_EQ(g_passed, (std::vector<uint8_t>{0x06, 0x40, 0x30}));
  EXPECT_EQ(window_row(kTop), "XYSVWE....");
}

TEST_F(ChildConsole, CursorModeTurnsColumnZeroIntoANewLine) {
  Regs r;
  console_set_cursor_mode(1);
  write("A");
  r.ax = 0x0200;
  r.dx = 0x0300;  // row 3, column 0
  call_interrupt(0x10, r);
  write("B");
  r.dx = 0x0004;  // any other column: ignored
  call_interrupt(0x10, r);
  write("C");
  EXPECT_EQ(window_row(kTop), "A.........");
  EXPECT_EQ(window_row(kTop + 1), "BC........");
  // Off: the request reaches the BIOS and moves the hardware cursor.
  console_set_cursor_mode(0);
  r.dx = 0x0102;
  call_interrupt(0x10, r);
  int row = 0, col = 0;
  r = Regs();
  r.ax = 0x0300;
  call_interrupt(0x10, r);
  row = r.dx >> 8;
  col = r.dx & 0xFF;
  EXPECT_EQ(row, 1);
  EXPECT_EQ(col, 2);
}

TEST_F(ChildConsole, UnhookPutsTheVectorsBack) {
  InterruptHandler video = get_vector(0x10);
  console_unhook();
  EXPECT_EQ(get_vector(0x21), recording_dos);
  EXPECT_NE(get_vector(0x10), video);
  write("Q");
  EXPECT_EQ(g_passed, std::vector<uint8_t>{0x40});
  console_unhook();  // harmless twice
  EXPECT_EQ(get_vector(0x21), recording_dos);
  // A new hook starts at the window's top-left cell again.
  console_hook(kAttr, kLeft, kTop, kRight, kBottom);
  EXPECT_EQ(console_cursor(), (kLeft << 8) | kTop);
}

}  // namespace
