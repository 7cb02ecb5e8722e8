// Group selection: one window per group, items ticked with Space.
#include <string.h>

#include "install/base/state.h"
#include "install/ui/ui.h"
#include "install/ui/ui_internal.h"
#include "platform/console.h"

namespace {

// Lets the user tick items in one group's window and records the choice in g_state.itemSelected.
// select_group takes the starting ticks from the stored text, draw_group writes the ticks into
// that text and paints it, and the key loop then changes a local array and single cells on the
// screen. The stored text catches up only when draw_group runs again. The loop itself ends only on
// Enter or F2 with at least one item ticked.
const uint16_t kCursorHidden = 0x2000;
const uint16_t kCursorBlock = 0x0007;

// The first three characters of a group line (its number and a blank) are
// not shown.
enum { HIDDEN_PREFIX = 3 };

struct Rect {
  int column, row, width, height;
};

// Rounding the width down to an even number makes the centring exact: maxWidth 45 gives width 44
// and column 19. select_group calls this again to close the window, so the group's sizes must not
// change while it is open.
Rect group_rect(const GroupEntry& g) {
  Rect r;
  r.width = (g.maxWidth / 2) * 2;
  r.height = g.lineCount + 2;
  r.column = (80 - r.width) / 2 + 1;
  r.row = (25 - r.height) / 2 + 1;
  // A window taller or wider than the screen is cut at its edges.
  fit_window(&r.column, &r.row, &r.width, &r.height);
  return r;
}

int line_count(const GroupEntry& g) {
  if (g.text.empty() || g.lineCount <= 0) return 0;
  return g.lineCount < TEXT_BLOCK_LINES ? int(g.lineCount) : int(TEXT_BLOCK_LINES);
}

int item_count(const GroupEntry& g) {
  if (line_count(g) == 0 || g.itemCount <= 0) return 0;
  return g.itemCount < MAX_GROUP_ITEMS ? int(g.itemCount) : int(MAX_GROUP_ITEMS);
}

// Sets the mark between the brackets of item i's box, where it has one.
void set_item_mark(GroupEntry& g, int i, char mark) {
  int line = g.itemLine[i];
  if (line < 0 || line >= line_count(g)) return;
  LineText text = g.text.get(line);
  // Text index k appears in window column k - 2, because three characters are dropped and the rest
  // starts at column 1. An itemColumn of 2 therefore means index 4 here and column 2 in show_mark.
  int index = g.itemColumn[i] + 2;
  if (g.itemColumn[i] < 0 || index >= int(text.size())) return;
  text[size_t(index)] = mark;
  g.text.put(line, text);
}

void place_on_item(const GroupEntry& g, int i) { console_set_position(g.itemLine[i] + 1, g.itemColumn[i]); }

void show_mark(const GroupEntry& g, int i, char mark) { put_char_at(g.itemColumn[i], g.itemLine[i] + 1, mark); }

}  // namespace

void draw_group(const bool* ticked, int group) {
  GroupEntry& g = g_state.groups[group];
  int items = item_count(g);
  for (int i = 0; i < items; ++i) {
    // The box the reader found, so that a "[" earlier in the line keeps
    // its text.
    set_item_mark(g, i, ticked[i] ? 'X' : ' ');
  }
  Rect r = group_rect(g);
  draw_window(WINDOW_SINGLE, r.column, r.row, r.width, r.height, g_state.colors.windowBg, g_state.colors.windowFg, "");
  int lines = line_count(g);
  if (lines > r.height - 2) lines = r.height - 2;
  for (int j = 0; j < lines; ++j) {
    LineText text = g.text.get(j);
    if (text.size() > HIDDEN_PREFIX) put_text(1, j + 1, text.c_str() + HIDDEN_PREFIX);
  }
  draw_bottom_line(prompt_text(PROMPT_F2_KEY));
}

void show_no_group_message() {
  save_console();
  MessageStrip strip =
      draw_message_strip(prompt_text(PROMPT_NO_GROUP), 21, g_state.colors.promptBg, g_state.colors.promptFg);
  read_raw_key();
  restore_background(strip.column, 21, strip.width, 3);
  restore_console();
}

void select_group(int group) {
  if (group < 0 || group >= g_state.groupCount || group >= MAX_GROUPS) return;
  GroupEntry& g = g_state.groups[group];
  int items = item_count(g);
  // Nothing could ever be ticked: the dialog would never let go.
  if (items == 0) return;

  bool ticked[MAX_GROUP_ITEMS] = {};
  for (int i = 0; i < items; ++i) {
    int line = g.itemLine[i];
    ticked[i] = line >= 0 && line < line_count(g) && strstr(g.text.get(line).c_str(), "[X]") != nullptr;
  }
  draw_group(ticked, group);
  console_set_cursor_shape(kCursorBlock);
  int current = 0;
  place_on_item(g, current);

  for (;;) {
    int key = read_key(true);
    // The quit question was shown and declined, so the window is rebuilt from ticked; key is 0
    // then and no branch below acts on it.
    if (quitShown) {
      draw_group(ticked, group);
      place_on_item(g, current);
    }
    if (key == KEY_TAB || key == KEY_RIGHT || key == KEY_DOWN) {
      current = (current + 1) % items;
    } else if (key == KEY_SHIFT_TAB || key == KEY_LEFT || key == KEY_UP) {
      // Adding items first keeps the left operand from going negative: with 3 items, stepping back
      // from 0 gives 2.
      current = (current + items - 1) % items;
    } else if (key == KEY_SPACE) {
      // The current item is cleared too, so the toggle below always sets it: Space cannot untick
      // an exclusive choice.
      if (g.exclusive) {
        for (int i = 0; i < items; ++i) {
          show_mark(g, i, ' ');
          ticked[i] = false;
        }
      }
      ticked[current] = !ticked[current];
      show_mark(g, current, ticked[current] ? 'X' : ' ');
    } else if (key == KEY_ENTER || key == KEY_F2) {
      bool any = false;
      for (int i = 0; i < items; ++i) {
        if (!ticked[i]) continue;
        any = true;
        int item = g.firstItem + i;
        // Only ticked items are written; a flag already set for an unticked item stays set.
        if (item >= 0 && item < MAX_ITEMS) g_state.itemSelected[item] = 1;
      }
      if (any) break;
      show_no_group_message();
    }
    place_on_item(g, current);
  }

  console_set_cursor_shape(kCursorHidden);
  Rect r = group_rect(g);
  restore_background(r.column, r.row, r.width, r.height);
  draw_bottom_line(prompt_text(PROMPT_ENTER_KEY));
}
