#include <stdlib.h>

#include <string>
#include <vector>

#include "install/base/state.h"
#include "install/ui/ui.h"
#include "platform/console.h"
#include "tests/unit/install/ui/ui_fixture.h"

namespace uitest {
namespace {

class ProgressTest : public UiTest {
 protected:
  // The install loop's start: the window, 0 out of 100, nothing done.
  void start() {
    request_progress_redraw();
    draw_progress(0, 100);
    g_state.progressDone = 0;
  }
  // Percentage text and full cells of the window at its row.
  std::string percent(int top = 7) { return text(37, top + 5, 4); }
  int full_cells(int top = 7) {
    int n = 0;
    while (n < 40 && text(21 + n, top + 6, 1)[0] == '\xDB') ++n;
    for (int i = n; i < 40; ++i)
      if (text(21 + i, top + 6, 1)[0] != '\xB2') return -1;
    return n;
  }
  void add_pop(int id, int lines, int width) {
    PopMessage& p = g_state.popMessages[g_state.popMessageCount++];
    p.popId = int16_t(id);
    p.lineCount = int16_t(lines);
    p.maxWidth = int16_t(width);
    p.text.resize(TEXT_BLOCK_LINES);
    for (int i = 0; i < lines && i < TEXT_BLOCK_LINES; ++i) {
      LineText line;
      line.assign(("Message " + std::to_string(id) + " line " + std::to_string(i)).c_str());
      p.text.put(i, line);
    }
  }
};

TEST_F(ProgressTest, WindowAndBar) {
  struct Case {
    const char* name;
    int32_t total;  // progressTotal; 0 counts files
    int16_t fileCount;
    std::vector<int32_t> adds;
    const char* percent;
    int full;
  };
  const Case cases[] = {
      {"start", 1000, 0, {}, "  0%", 0},
      {"three of eight files", 0, 8, {1, 1, 1}, " 37%", 15},
      {"file mode counts any amount as one", 0, 8, {5000, 0, 7}, " 25%", 10},
      {"bytes", 1000, 0, {250, 250}, " 50%", 20},
      {"more than announced", 2000000, 0, {3000000}, "100%", 40},
      {"large totals are scaled", 5000000, 0, {2500000}, " 49%", 19},
      {"all files", 0, 4, {1, 1, 1, 1}, "100%", 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restore_background(1, 1, 80, 25);
    g_state.progressTotal = c.total;
    g_state.fileCount = c.fileCount;
    start();
    for (int32_t n : c.adds) progress_add(n);
    EXPECT_EQ(percent(), c.percent);
    EXPECT_EQ(full_cells(), c.full);
  }
  // Geometry and colours of the last one.
  EXPECT_EQ(text(19, 7, 44), "\xC9" + std::string(42, '\xCD') + "\xBB");
  EXPECT_EQ(text(19, 15, 1), "\xC8");
  EXPECT_EQ(attr(21, 13), 0x1F);  // full cells in colour 15
  EXPECT_EQ(attr(37, 12), ATTR_WINDOW);
  EXPECT_EQ(text(1, 25, 80), std::string(80, ' '));
  // The install loop writes its lines into the window's text area.
  show_status_message("Installing file:");
  EXPECT_EQ(text(21, 9, 16), "Installing file:");
}

TEST_F(ProgressTest, EmptyBarKeepsTheWindowColour) {
  g_state.progressTotal = 100;
  start();
  EXPECT_EQ(full_cells(), 0);
  EXPECT_EQ(attr(21, 13), ATTR_WINDOW);
  EXPECT_EQ(attr(60, 13), ATTR_WINDOW);
}

TEST_F(ProgressTest, PopUpsMoveTheProgressWindowDown) {
  struct Case {
    int lines;
    int width;
    int popTop, popBottom, popColumn;
    int progressTop;
  };
  const Case cases[] = {
      {5, 20, 5, 11, 30, 13},
      {12, 30, 1, 14, 25, 16},
      {1, 10, 7, 9, 35, 11},
      {20, 30, 1, 14, 25, 16},  // cut to 12 lines: the progress window stays above row 25
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    reset_ui_state();
    restore_background(1, 1, 80, 25);
    g_state.progressTotal = 1000;
    start();
    progress_add(500);
    g_state.popMessageCount = 0;
    add_pop(3, c.lines, c.width);
    show_pop_message(3);
    EXPECT_EQ(text(c.popColumn, c.popTop, 1), "\xDA");
    EXPECT_EQ(text(c.popColumn, c.popBottom, 1), "\xC0");
    EXPECT_EQ(text(c.popColumn + 1, c.popTop + 1, 8), "Message ");
    EXPECT_EQ(text(19, c.progressTop, 1), "\xC9");
    EXPECT_EQ(text(19, c.progressTop + 8, 1), "\xC8");
    EXPECT_EQ(percent(c.progressTop), " 50%");
    // The old place of the progress window is background again.
    if (c.progressTop > 7 + 8) {
      EXPECT_EQ(text(19, 7 + 8, 1)[0], pattern_at(19, 15));
    }
    for (int r = 1; r <= 25; ++r) {
      if (r >= c.popTop && r <= c.popBottom) continue;
      if (r >= c.progressTop && r <= c.progressTop + 8) continue;
      if (r == 1 || r == 25) continue;
      ASSERT_EQ(text(19, r, 1)[0], pattern_at(19, r)) << r;
    }
    remove_progress_window();
    EXPECT_EQ(text(19, c.progressTop, 1)[0], pattern_at(19, c.progressTop));
    EXPECT_EQ(text(c.popColumn, c.popTop, 1), "\xDA");  // a pop-up stays
  }
}

TEST_F(ProgressTest, EachPopUpReplacesTheOneBefore) {
  g_state.progressTotal = 1000;
  start();
  add_pop(1, 5, 40);
  add_pop(2, 1, 10);
  show_pop_message(1);
  std::string once = screen();
  show_pop_message(1);
  EXPECT_EQ(screen(), once);
  show_pop_message(2);
  // The five-line window (column 20, rows 5 to 11) is gone; the new one
  // stands at column 35, rows 7 to 9, the progress window from row 11.
  EXPECT_EQ(text(20, 5, 1)[0], pattern_at(20, 5));
  EXPECT_EQ(text(35, 7, 1), "\xDA");
  EXPECT_EQ(text(19, 11, 1), "\xC9");
  EXPECT_EQ(text(19, 10, 1)[0], pattern_at(19, 10));
  // Unknown id: nothing happens.
  std::string now = screen();
  show_pop_message(9);
  EXPECT_EQ(screen(), now);
}

}  // namespace
}  // namespace uitest
