/*
 * Checks the installer's drawing helpers by calling them and reading the emulated text screen back
 * cell by cell. A test first sets the g_state values that a helper reads, such as the fill text,
 * title or border switch, then compares characters through text() and colours through attr(), both
 * addressed by screen column and row. put_text() and the cursor count from the text area of the
 * current window instead, so expected places shift with the window's corner and frame. Calls that
 * wait for a key go through run(), which gives 3 when the key script runs dry and -1 when the call
 * returns.
 */
#include <string.h>

#include "install/base/state.h"
#include "install/ui/ui.h"
#include "platform/console.h"
#include "tests/unit/install/ui/ui_fixture.h"

namespace uitest {
namespace {

using FrameTest = UiTest;

// The step is the reduced value kept in g_state, not the number given in the script: 80 times the
// pattern length, less that number, mod the length. For "abcde" 2 that is 400 - 2 = 398, and 398
// mod 5 = 3.
struct FillCase {
  const char* pattern;
  int16_t step;  // screenFillOffset
};

TEST_F(FrameTest, FillPatternFollowsScreenPositionWithoutSeams) {
  const FillCase cases[] = {
      {"\xB0", 0},
      {"ab", 1},  // SCREENFILLCHAR "ab" 1: (160 - 1) mod 2
      {"abc", 0},
      {"abcde", 3},  // "abcde" 2: (400 - 2) mod 5
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.pattern);
    g_state.screenFillText.assign(c.pattern);
    g_state.screenFillOffset = c.step;
    restore_background(1, 1, 80, 25);
    for (int r = 2; r <= 25; ++r)
      for (int col = 1; col <= 80; ++col) {
        ASSERT_EQ(text(col, r, 1)[0], pattern_at(col, r)) << col << "," << r;
        ASSERT_EQ(attr(col, r), ATTR_SCREEN);
      }
    std::string before = screen();
    // Covering part of the fill and restoring just that rectangle must give the same screen. This
    // holds only while the pattern is counted from the screen's corner; a count begun at column 7,
    // row 5 would shift "abcde".
    draw_window(WINDOW_DOUBLE, 7, 5, 31, 9, 1, 7, "X");
    restore_background(7, 5, 31, 9);
    EXPECT_EQ(screen(), before);
  }
  // With a row step of 1 each row shows the row above one column further
  // right.
  g_state.screenFillText.assign("ab");
  g_state.screenFillOffset = 1;
  restore_background(1, 1, 80, 25);
  EXPECT_EQ(text(2, 3, 20), text(1, 2, 20));
}

TEST_F(FrameTest, TitleLineIsCentredAndCut) {
  // An odd number of free cells puts the extra blank on the right: "Setup" leaves 75, so 37 go
  // before it and 38 after.
  struct Case {
    std::string title;
    std::string row;
  };
  std::string blank(80, ' ');
  std::string longTitle;
  // Neighbouring letters differ, so a title cut at its left end or begun one cell late could not
  // pass for the first 80 of the 85 characters.
  for (int i = 0; i < 85; ++i) longTitle.push_back(char('A' + i % 26));
  const Case cases[] = {
      {"", blank},
      {"Setup", std::string(37, ' ') + "Setup" + std::string(38, ' ')},
      {longTitle, longTitle.substr(0, 80)},
  };
  for (const Case& c : cases) {
    g_state.titleText.assign(c.title.c_str());
    // The console window is given as top, left, bottom, right, whereas the drawing calls take
    // column, row, width, height.
    console_set_window(1, 1, 25, 80);
    draw_title_line();
    EXPECT_EQ(text(1, 1, 80), c.row);
    EXPECT_TRUE(attrs(1, 1, 80, ATTR_TITLE));
  }
  std::string hint = " [Enter] to continue.  [Esc] to quit.";
  EXPECT_EQ(text(1, 25, 80), hint + std::string(80 - hint.size(), ' '));
  EXPECT_TRUE(attrs(1, 25, 80, ATTR_TITLE));
}

TEST_F(FrameTest, BottomLineLeavesWindowPositionAndColoursAlone) {
  console_set_window(5, 6, 10, 30);
  console_set_position(2, 3);
  console_set_background(2);
  console_set_text_color(14);
  draw_bottom_line("Hint");
  int t, l, b, r, row, col;
  console_get_window(&t, &l, &b, &r);
  console_get_position(&row, &col);
  // One number holds the four edges, two decimal digits for each after the top: 5, 6, 10 and 30
  // make 5061030.
  EXPECT_EQ(t * 1000000 + l * 10000 + b * 100 + r, 5061030);
  EXPECT_EQ(row, 2);
  EXPECT_EQ(col, 3);
  EXPECT_EQ(console_get_background(), 2);
  EXPECT_EQ(console_get_text_color(), 14);
  EXPECT_EQ(text(1, 25, 80), "Hint" + std::string(76, ' '));
}

TEST_F(FrameTest, WindowsFramesTitlesAndTextArea) {
  // Each window covers columns 10 to 17 and rows 5 to 8. A title is centred in the 6 inner cells:
  // "AB" leaves 4, so it starts 2 after column 11, at 13. With the border off the frame cells turn
  // blank but still take their space, so text starts at 11; WINDOW_NONE gives that space to the
  // text, which starts at 10.
  struct Case {
    const char* name;
    int style;
    bool borderOff;
    const char* title;
    int width;
    std::string top;     // row 1 of the window
    std::string bottom;  // its last row
    char left;           // first cell of a middle row
    int textColumn;      // where window-relative column 1 lands
    int titleAt;         // first title cell, 0 = none
  };
  const Case cases[] = {
      {"single", WINDOW_SINGLE, false, nullptr, 8, "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xBF",
       "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xD9", '\xB3', 11, 0},
      {"double titled", WINDOW_DOUBLE, false, "AB", 8,
       "\xC9\xCD\xCD"
       "AB"
       "\xCD\xCD\xBB",
       "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xBC", '\xBA', 11, 13},
      {"long title cut", WINDOW_SINGLE, false, "ABCDEFGHIJ", 8,
       "\xDA"
       "ABCDEF"
       "\xBF",
       "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xD9", '\xB3', 11, 11},
      {"border off", WINDOW_DOUBLE, true, "AB", 8, "        ", "        ", ' ', 11, 0},
      {"no frame", WINDOW_NONE, false, nullptr, 8, "        ", "        ", ' ', 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the fill back over the previous case's window, so that its frame cannot satisfy the
    // next check.
    restore_background(1, 2, 80, 23);
    g_state.borderOff = c.borderOff;
    draw_window(c.style, 10, 5, c.width, 4, 1, 7, c.title);
    EXPECT_EQ(text(10, 5, c.width), c.top);
    EXPECT_EQ(text(10, 8, c.width), c.bottom);
    EXPECT_EQ(text(10, 6, 1)[0], c.left);
    if (c.style != WINDOW_NONE && !c.borderOff) {
      EXPECT_EQ(attr(10, 5), ATTR_FRAME);
      EXPECT_EQ(attr(17, 7), ATTR_FRAME);
    }
    // The title stands in the frame's row but has the window's colour, not the frame's.
    if (c.titleAt) {
      EXPECT_EQ(attr(c.titleAt, 5), ATTR_WINDOW);
    }
    put_text(1, 1, "Z");
    EXPECT_EQ(text(c.textColumn, c.style == WINDOW_NONE ? 5 : 6, 1), "Z");
    EXPECT_EQ(attr(c.textColumn, c.style == WINDOW_NONE ? 5 : 6), ATTR_WINDOW);
  }
}

TEST_F(FrameTest, WrappedTextOnTwoLines) {
  // The cursor ends after the text, for 38 characters at 2 + 38 = 40. With 39 or 40 characters it
  // moves on to the start of the second line, although that line is empty.
  struct Case {
    std::string text;
    std::string line1, line2;
    int cursorColumn, cursorRow;  // window-relative
  };
  const std::string s40(40, 'x'), s39(39, 'x'), s38(38, 'x');
  const std::string sentence = "Please enter the name of the directory where the game goes.";
  const std::string noBlank(50, 'y');
  auto pad = [](std::string s) { return s + std::string(40 - s.size(), ' '); };
  const Case cases[] = {
      {s40, s40, pad(""), 2, 3},
      {s39, pad(s39), pad(""), 2, 3},
      {s38, pad(s38), pad(""), 40, 2},
      // Last blank at index 40 or before: after "where".
      {sentence, pad("Please enter the name of the directory"), pad("where the game goes."), 22, 3},
      {noBlank, noBlank.substr(0, 40), pad(std::string(10, 'y')), 12, 3},
  };
  draw_window(WINDOW_SINGLE, 19, 10, 44, 8, 1, 7, "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    put_text(2, 3, std::string(40, '#').c_str());  // line 2 must be erased
    show_wrapped(2, 2, c.text.c_str(), 40);
    EXPECT_EQ(text(21, 12, 40), c.line1);
    EXPECT_EQ(text(21, 13, 40), c.line2);
    int row, col;
    console_get_position(&row, &col);
    EXPECT_EQ(col, c.cursorColumn);
    EXPECT_EQ(row, c.cursorRow);
  }
}

TEST_F(FrameTest, StatusMessageGoesToTheProgressLines) {
  // The message lands on window cell (2, 2), and its 14 characters are padded to 40 so that a
  // longer earlier message leaves no rest.
  draw_window(WINDOW_DOUBLE, 19, 7, 44, 9, 1, 7, "");
  show_status_message("%s %d", "Copying disk", 2);
  EXPECT_EQ(text(21, 9, 40), "Copying disk 2" + std::string(26, ' '));
}

TEST_F(FrameTest, ErrorBoxGeometryKeyAndCleanUp) {
  // The second line starts at half of what its length leaves of 80: 26 characters give column 27,
  // 22 give column 29.
  struct Case {
    bool quitting;
    const char* second;
    int secondColumn;
  };
  const Case cases[] = {
      {false, "Press any key to continue.", 27},
      {true, "Press any key to quit.", 29},
  };
  const char* message = prompt_text(PROMPT_BAD_DRIVE);  // 28 characters
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    // While it waits (the key script has no key) the box is up.
    int beepsBefore = beeps();
    // With no key queued the run ends inside the wait, which leaves the box on the screen for the
    // checks below.
    EXPECT_EQ(run([&] { show_error_box(message, c.quitting); }), 3);
    EXPECT_EQ(beeps(), beepsBefore + 1);
    EXPECT_EQ(console_get_cursor_shape(), 0x2000);
    EXPECT_EQ(text(23, 19, 36), "\xDA" + std::string(34, '\xC4') + "\xBF");
    EXPECT_EQ(text(23, 23, 36), "\xC0" + std::string(34, '\xC4') + "\xD9");
    // The box spans columns 23 to 58, so columns 22 and 59 must still show the fill.
    EXPECT_EQ(text(22, 19, 1)[0], pattern_at(22, 19));
    EXPECT_EQ(text(59, 19, 1)[0], pattern_at(59, 19));
    EXPECT_EQ(text(26, 20, 28), message);
    EXPECT_EQ(text(c.secondColumn, 22, int(strlen(c.second))), c.second);
    EXPECT_EQ(attr(23, 19), ATTR_ALERT_FRAME);
    EXPECT_EQ(attr(26, 20), ATTR_ALERT);

    // Esc is an ordinary key here; afterwards nothing shows that it was up.
    restore_background(1, 1, 80, 25);
    draw_title_line();
    std::string before = screen();
    // Window, cursor place and shape are set to unusual values, so that a box restoring fixed
    // defaults would be noticed.
    console_set_window(3, 4, 12, 40);
    console_set_position(2, 5);
    console_set_cursor_shape(0x0607);
    keys("<Esc>");
    // Even with quitting set the call returns to its caller; it does not end the program itself.
    EXPECT_EQ(run([&] { show_error_box(message, c.quitting); }), -1);
    EXPECT_EQ(screen(), before);
    EXPECT_EQ(console_get_cursor_shape(), 0x0607);
    int t, l, b, r, row, col;
    console_get_window(&t, &l, &b, &r);
    console_get_position(&row, &col);
    EXPECT_EQ(t * 1000000 + l * 10000 + b * 100 + r, 3041240);
    EXPECT_EQ(row * 100 + col, 205);
  }
}

TEST_F(FrameTest, OversizedWindowsStayOnTheScreen) {
  std::string title(100, 'T');
  // Corners before the first cell and sizes beyond 80 x 25 must be cut to the screen for drawing,
  // text and restoring alike. The last column shows whether the final restore still reached the
  // edge in phase.
  draw_window(WINDOW_SINGLE, -5, -3, 120, 40, 1, 7, title.c_str());
  // A short title on a very wide window starts far beyond the screen.
  draw_window(WINDOW_DOUBLE, 1, 2, 1000, 5, 1, 7, "T");
  put_text(200, 200, "edge");
  restore_background(-10, -10, 200, 200);
  for (int r = 2; r <= 25; ++r) ASSERT_EQ(text(80, r, 1)[0], pattern_at(80, r));
}

}  // namespace
}  // namespace uitest
