/*
 * Drives the group selection dialog with scripted keys and checks both the screen and the choices
 * it leaves in g_state. make_group() builds a group table row by hand, and select_group() then
 * shows it and stores the ticks in itemSelected. Items of all groups share one running index, so
 * groups have to be made in order, before the dialog runs. A run that ends with 3 stopped while
 * waiting for a key, with the window still up for checking; -1 means that the dialog returned and
 * 1 that the user quit.
 */
#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "install/base/state.h"
#include "install/ui/ui.h"
#include "platform/console.h"
#include "tests/unit/install/ui/ui_fixture.h"

namespace uitest {
namespace {

// Fills row g of the group table as the script reader does.
void make_group(int g, const std::vector<std::string>& lines, bool exclusive = false) {
  GroupEntry& e = g_state.groups[g];
  // The text block needs its full number of lines before put() can fill them by index.
  e.text.resize(TEXT_BLOCK_LINES);
  e.lineCount = int16_t(lines.size());
  e.maxWidth = 0;
  e.exclusive = exclusive;
  e.parentNumber = -1;
  // Items are numbered on across groups: this group owns the indexes from firstItem up to, but not
  // including, endItem.
  e.firstItem = g_state.itemCount;
  e.itemCount = 0;
  for (size_t j = 0; j < lines.size(); ++j) {
    const std::string& line = lines[j];
    LineText row;
    row.assign(line.c_str());
    e.text.put(int(j), row);
    if (int(line.size()) > e.maxWidth) e.maxWidth = int16_t(line.size());
    // Only lines that start with a digit are items. An empty line is fine here, since line[0] of
    // an empty std::string is the null character.
    if (!isdigit(static_cast<unsigned char>(line[0]))) continue;
    // An item line must contain one of the two boxes, because the column below is worked out from
    // the place found.
    size_t box = line.find("[ ]");
    if (box == std::string::npos) box = line.find("[X]");
    e.itemLine[e.itemCount] = int16_t(j);
    // This is the window column of the mark. The mark is at box + 1 in the line, the first three
    // characters are not shown, and columns count from 1: in "01 [X]" the box is at 3, so the mark
    // is in column 2.
    e.itemColumn[e.itemCount] = int16_t(box - 1);
    // Numbers have one or two digits: "01" gives 1, and that number then leads to the item's
    // running index.
    int number = isdigit(static_cast<unsigned char>(line[1])) ? (line[0] - '0') * 10 + line[1] - '0' : line[0] - '0';
    g_state.itemOfGroupNumber[number] = g_state.itemCount++;
    ++e.itemCount;
  }
  e.endItem = g_state.itemCount;
  if (g_state.groupCount <= g) g_state.groupCount = int16_t(g + 1);
}

const std::vector<std::string> kLines = {
    "   Choose what to install:", "", "01 [X] Program files", "02 [ ] Documentation", "03 [ ] Examples",
};
// 26 columns wide, 7 rows high: the window stands at column 28, row 10;
// item i's mark is on screen column 30, row 13 + i.
const int kMarkColumn = 30, kFirstMarkRow = 13;

using GroupTest = UiTest;

TEST_F(GroupTest, WindowMarksHintAndCursor) {
  make_group(0, kLines);
  EXPECT_EQ(run([] { select_group(0); }), 3);
  EXPECT_EQ(text(28, 10, 26), "\xDA" + std::string(24, '\xC4') + "\xBF");
  EXPECT_EQ(text(28, 16, 1), "\xC0");
  EXPECT_EQ(text(29, 11, 23), "Choose what to install:");
  EXPECT_EQ(text(29, 13, 17), "[X] Program files");
  EXPECT_EQ(text(29, 14, 17), "[ ] Documentation");
  std::string hint = " [Space] to toggle.  [F2] or [Enter] to continue.  [Esc] to quit.";
  EXPECT_EQ(text(1, 25, int(hint.size())), hint);
  EXPECT_EQ(console_get_cursor_shape(), 0x0007);
  int row, col;
  console_get_position(&row, &col);
  // Row 3, column 2 of the window: the first item is the third line, and the cursor sits on its
  // mark.
  EXPECT_EQ(row * 100 + col, 302);
}

struct SelectCase {
  const char* name;
  bool exclusive;
  const char* keys;
  std::vector<int> selected;
};

// Each case starts with the first item ticked and the cursor on it, plays its keys up to the
// confirming one and compares the three ticks.
class SelectTest : public UiTest, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(SelectTest, KeysDecideTheItems) {
  const SelectCase& c = GetParam();
  make_group(0, kLines, c.exclusive);
  keys(c.keys);
  ASSERT_EQ(run([] { select_group(0); }), -1);
  std::vector<int> selected(g_state.itemSelected, g_state.itemSelected + 3);
  EXPECT_EQ(selected, c.selected);
  // The window is gone, the hint is back.
  for (int r = 10; r <= 16; ++r) EXPECT_EQ(text(28, r, 1)[0], pattern_at(28, r));
  EXPECT_EQ(text(1, 25, 8), " [Enter]");
  EXPECT_EQ(console_get_cursor_shape(), 0x2000);
}

// In "right and left" the keys tick item 2, go back to item 1, wrap to item 3 and tick that. In
// "none ticked asks again" the Esc merely closes the message, so the dialog goes on and Down
// reaches item 2. An exclusive group does not let a second Space clear its one tick.
INSTANTIATE_TEST_SUITE_P(
    Groups, SelectTest,
    ::testing::Values(
        SelectCase{"defaults", false, "<Enter>", {1, 0, 0}}, SelectCase{"f2 confirms", false, "<F2>", {1, 0, 0}},
        SelectCase{"tick the second", false, "<Down><Space><Enter>", {1, 1, 0}},
        SelectCase{"up from the first is the last", false, "<Up><Space><Enter>", {1, 0, 1}},
        SelectCase{"down from the last is the first", false, "<Down><Down><Down><Space><Space><Enter>", {1, 0, 0}},
        SelectCase{"tab and shift tab", false, "<Tab><Space><ShiftTab><Space><Enter>", {0, 1, 0}},
        SelectCase{"right and left", false, "<Right><Space><Left><Left><Space><Enter>", {1, 1, 1}},
        SelectCase{"other keys ignored", false, "a<PgDn><Home><Space><Space><Enter>", {1, 0, 0}},
        SelectCase{"none ticked asks again", false, "<Space><Enter><Esc><Down><Space><Enter>", {0, 1, 0}},
        SelectCase{"exclusive keeps one", true, "<Down><Space><Enter>", {0, 1, 0}},
        SelectCase{"exclusive space twice", true, "<Down><Space><Space><Enter>", {0, 1, 0}},
        SelectCase{"exclusive defaults", true, "<Enter>", {1, 0, 0}},
        SelectCase{"declined quit", false, "<Down><Space><Esc>n<Enter>", {1, 1, 0}}),
    [](const ::testing::TestParamInfo<SelectCase>& info) {
      // Test names may not contain blanks, so "tick the second" becomes "tick_the_second"; the
      // names must stay different after this change.
      std::string n = info.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST_F(GroupTest, ExclusiveSpaceClearsTheOtherMarksOnScreen) {
  make_group(0, kLines, true);
  // The third item takes the tick, and the mark that the text gave the first one has to vanish
  // from the screen too, not just from the state.
  keys("<Down><Down><Space>");
  EXPECT_EQ(run([] { select_group(0); }), 3);
  EXPECT_EQ(text(kMarkColumn, kFirstMarkRow, 1), " ");
  EXPECT_EQ(text(kMarkColumn, kFirstMarkRow + 1, 1), " ");
  EXPECT_EQ(text(kMarkColumn, kFirstMarkRow + 2, 1), "X");
}

TEST_F(GroupTest, NoGroupMessage) {
  make_group(0, kLines);
  keys("<Space><Enter>");
  EXPECT_EQ(run([] { select_group(0); }), 3);
  // 21 characters: a 25-cell box at column 28, rows 21 to 23.
  EXPECT_EQ(text(29, 22, 21), "No group is selected.");
  EXPECT_EQ(attr(29, 22), ATTR_PROMPT);
  EXPECT_TRUE(backgrounds(28, 21, 25, 3));
  // The column left of the message box still shows the fill, so the box does not start earlier
  // than column 28.
  EXPECT_EQ(text(27, 22, 1)[0], pattern_at(27, 22));
  EXPECT_EQ(g_state.itemSelected[0], 0);
}

TEST_F(GroupTest, DeclinedQuitRedrawsWithCurrentTicks) {
  make_group(0, kLines);
  keys("<Down><Space><Esc>n");
  EXPECT_EQ(run([] { select_group(0); }), 3);
  EXPECT_EQ(text(kMarkColumn, kFirstMarkRow, 1), "X");
  EXPECT_EQ(text(kMarkColumn, kFirstMarkRow + 1, 1), "X");
  EXPECT_EQ(text(1, 25, 8), " [Space]");
  int row, col;
  console_get_position(&row, &col);
  // The cursor comes back to row 4, the second item, where it was before Esc, and not to the
  // first.
  EXPECT_EQ(row * 100 + col, 402);

  keys("<Esc>y");
  EXPECT_EQ(run([] { select_group(0); }), 1);
}

TEST_F(GroupTest, TallGroupStartsOnTheFirstRow) {
  // 23 lines and two frame rows make exactly the 25 rows of the screen, the tallest window that
  // fits.
  std::vector<std::string> lines = {"01 [ ] Only item"};
  while (lines.size() < 23) lines.push_back("   more text");
  make_group(0, lines);
  EXPECT_EQ(run([] { select_group(0); }), 3);
  // 16 columns (maxWidth 16), 25 rows: column 33, rows 1 to 25.
  // The hint line is drawn after it, over its bottom edge.
  EXPECT_EQ(text(33, 1, 1), "\xDA");
  EXPECT_EQ(text(33, 2, 1), "\xB3");
  EXPECT_EQ(text(34, 2, 13), "[ ] Only item");
  EXPECT_EQ(text(34, 24, 9), "more text");
  EXPECT_EQ(text(1, 25, 8), " [Space]");
}

TEST_F(GroupTest, BoxAfterAnotherBracketKeepsTheLineText) {
  // The first bracket is not a box. The tick must go to index 17, inside the last pair, and leave
  // "[beta]" as it is.
  make_group(0, {"04 [beta] tools [ ]"});
  // The redraw after a declined quit puts the tick into the text.
  keys("<Space><Esc>n");
  EXPECT_EQ(run([] { select_group(0); }), 3);
  EXPECT_STREQ(g_state.groups[0].text.get(0).c_str(), "04 [beta] tools [X]");
  EXPECT_EQ(text(33, 13, 16), "[beta] tools [X]");
}

TEST_F(GroupTest, SubGroupItemsCountFromItsFirstItem) {
  make_group(0, kLines);
  make_group(1, {"   Extras:", "05 [ ] Sounds", "06 [X] Music"});
  g_state.groups[1].parentNumber = 2;
  keys("<Space><Enter>");
  ASSERT_EQ(run([] { select_group(1); }), -1);
  // The first group holds indexes 0 to 2, so the two sub group items are 3 and 4: one ticked by
  // Space, the other by the [X] in its line.
  EXPECT_EQ(g_state.itemSelected[3], 1);
  EXPECT_EQ(g_state.itemSelected[4], 1);
  // The [X] of the first group has no effect yet, because that group was never shown.
  EXPECT_EQ(g_state.itemSelected[0], 0);
}

}  // namespace
}  // namespace uitest
