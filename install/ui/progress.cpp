// The progress window of the install loop and the pop-up messages above it.
#include <stdio.h>
#include <string.h>

#include "install/base/state.h"
#include "install/ui/ui.h"
#include "install/ui/ui_internal.h"
#include "platform/console.h"

namespace {

// A pop-up message of more lines would push the progress window onto the
// bottom line or over itself.
enum { POP_MAX_LINES = 12, BAR_CELLS = 40 };

// Remembers where the progress window and the latest pop-up stand, so that each can be erased from
// the place it was drawn. show_pop_window moves both, and draw_progress paints the progress window
// there when redraw is set. Rows count from 1, which leaves popRow 0 free to mean no pop-up.
struct ProgressWindow {
  int offset = 0;                                              // rows the window is moved down
  bool redraw = false;                                         // draw it before the next update
  int popColumn = 0, popRow = 0, popWidth = 0, popHeight = 0;  // popRow 0: none
};

ProgressWindow progress;

}  // namespace

void request_progress_redraw() { progress.redraw = true; }

// Erases at the current offset, so it must run before show_pop_window stores a new one.
void remove_progress_window() { restore_background(19, 7 + progress.offset, 44, 9); }

void draw_progress(int32_t doneValue, int32_t totalValue) {
  if (progress.redraw) {
    draw_bottom_line("");
    draw_window(WINDOW_DOUBLE, 19, 7 + progress.offset, 44, 9, g_state.colors.windowBg, g_state.colors.windowFg, "");
    progress.redraw = false;
  }
  int color = console_get_text_color();
  uint32_t done = uint32_t(doneValue);
  uint32_t total = uint32_t(totalValue);
  // Keeps done x 100 within 32 bits.
  if ((done >> 16) > 15 && (total >> 16) > 15) {
    // For example, 3,145,728 of 4,194,304 becomes 12288 of 16384, which gives 75 percent and 30 of
    // the 40 cells.
    done >>= 8;
    total >>= 8;
  }
  // Also brings down a large done value beside a small total, a pair the shift above leaves alone.
  if (done > total) done = total;
  // Nothing to do counts as all done.
  uint32_t percent = total ? done * 100 / total : 100;
  uint32_t bar = total ? done * BAR_CELLS / total : uint32_t(BAR_CELLS);
  if (percent > 100) percent = 100;
  if (bar > BAR_CELLS) bar = BAR_CELLS;

  char text[16];
  snprintf(text, sizeof text, "%3ld%%", long(percent));
  put_text(18, 5, text);
  char cells[BAR_CELLS + 1];
  memset(cells, 0xDB, size_t(bar));
  cells[bar] = '\0';
  console_set_text_color(15);
  put_text(2, 6, cells);
  memset(cells, 0xB2, size_t(BAR_CELLS - bar));
  cells[BAR_CELLS - bar] = '\0';
  // The rest of the bar continues from the cursor in the colour found on entry, which also
  // restores that colour for the caller.
  console_set_text_color(color);
  console_put(cells);
}

// With a progressTotal of 0, progress is counted in calls against fileCount: any nonzero n adds 1,
// so 5 such calls for 20 files show 25%. An n of 0 only repaints.
void progress_add(int32_t n) {
  int32_t total = g_state.progressTotal;
  if (total == 0) {
    total = g_state.fileCount;
    n = n != 0 ? 1 : 0;
  }
  g_state.progressDone = int32_t(uint32_t(g_state.progressDone) + uint32_t(n));
  draw_progress(g_state.progressDone, total);
}

void show_pop_window(const TextRows& text, int lineCount, int widest) {
  progress.redraw = true;
  remove_progress_window();
  if (progress.popRow != 0)
    restore_background(progress.popColumn, progress.popRow, progress.popWidth, progress.popHeight);

  if (lineCount < 0) lineCount = 0;
  if (lineCount > POP_MAX_LINES) lineCount = POP_MAX_LINES;
  int w = ((widest + 3) / 2) * 2;
  int h = lineCount + 2;
  int column = (80 - w) / 2 + 1;
  int row = (15 - h) / 2 + 1;
  fit_window(&column, &row, &w, &h);
  progress.popColumn = column;
  progress.popRow = row;
  progress.popWidth = w;
  progress.popHeight = h;
  // Keeps the progress window below the pop-up. If fit_window changes nothing, h = 5 fills rows 6
  // to 10 and progress starts at row 12; the tallest, h = 14, fills rows 1 to 14 and progress ends
  // at row 24.
  progress.offset = (h + 1) / 2 + 2;

  draw_window(WINDOW_SINGLE, column, row, w, h, g_state.colors.windowBg, g_state.colors.windowFg, "");
  if (lineCount > text.size()) lineCount = text.size();
  for (int i = 0; i < lineCount; ++i) put_text(1, i + 1, text.get(i).c_str());
  // Adds nothing to the count, but with redraw set it paints the progress window at its new
  // offset.
  progress_add(0);
}

// Pop-ups that share the id replace one another without a wait, so the last match stays on the
// screen.
void show_pop_message(int id) {
  int count = g_state.popMessageCount < MAX_POP_MESSAGES ? int(g_state.popMessageCount) : int(MAX_POP_MESSAGES);
  for (int i = 0; i < count; ++i) {
    const PopMessage& m = g_state.popMessages[i];
    if (m.popId == id) show_pop_window(m.text, m.lineCount, m.maxWidth);
  }
}

namespace ui_detail {
// Forgets the positions without erasing anything from the screen.
void reset_progress() { progress = ProgressWindow{}; }
}  // namespace ui_detail
