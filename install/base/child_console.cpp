// The console window for child programs. The hooks keep all their state in
// one record of their own; the console's own BIOS calls are marked busy so
// that they reach the BIOS instead of coming back into the video hook.
#include "install/base/child_console.h"

#include "platform/interrupts.h"

namespace {

// Column and row numbers count from 0, so the last valid ones are 79 and 24.
enum { SCREEN_COLUMNS = 80, SCREEN_ROWS = 25 };

// The cursor and the window edges are screen coordinates, and the right and bottom edges belong to
// the window. The drawing code relies on left <= right and top <= bottom, which console_hook
// enforces.
struct ChildConsole {
  InterruptHandler savedVideoVector;
  InterruptHandler savedDosVector;
  uint8_t cursorColumn, cursorRow;
  uint8_t windowLeft, windowTop;
  uint8_t windowRight, windowBottom;
  uint8_t attribute;
  // Set while console_put runs, so that video_hook lets the console's own interrupt 0x10 calls
  // through.
  bool busy;
  // When set, a child's request to move the cursor is not carried out; a move to column 0 counts
  // as a new line.
  bool cursorMode;
  bool hooked;
};

// The window starts as the full screen, with no saved handlers; pass_video and pass_dos do nothing
// while those are null.
const ChildConsole kStartConsole = {nullptr, nullptr, 0, 0, 0, 0, SCREEN_COLUMNS - 1, SCREEN_ROWS - 1,
                                    0x07, false, false, false};
ChildConsole g_console = kStartConsole;

void pass_video(Regs& r) {
  if (g_console.savedVideoVector) g_console.savedVideoVector(r);
}

void pass_dos(Regs& r) {
  if (g_console.savedDosVector) g_console.savedDosVector(r);
}

// The console's own requests to the video BIOS.
void bios_set_cursor(uint8_t column, uint8_t row) {
  Regs r;
  r.ax = 0x0200;
  r.bx = 0;  // page 0
  r.dx = uint16_t(row << 8 | column);
  call_interrupt(0x10, r);
}

// Function 9 writes character and attribute but leaves the cursor where it is, so callers must
// advance it themselves.
void bios_write(uint8_t character) {
  Regs r;
  r.ax = uint16_t(0x0900 | character);
  r.bx = g_console.attribute;  // page 0
  r.cx = 1;
  call_interrupt(0x10, r);
}

// Scrolls only the window up by one row; BH gives the attribute of the blank row that appears at
// the bottom. Corners are packed with the row in the high byte.
void scroll_window() {
  Regs r;
  r.ax = 0x0601;
  r.bx = uint16_t(g_console.attribute << 8);
  r.cx = uint16_t(g_console.windowTop << 8 | g_console.windowLeft);
  r.dx = uint16_t(g_console.windowBottom << 8 | g_console.windowRight);
  call_interrupt(0x10, r);
}

void follow() { bios_set_cursor(g_console.cursorColumn, g_console.cursorRow); }

// Keeps the column: returning to the left edge is the job of the carriage return. On the bottom
// row the text moves up instead of the cursor.
void line_feed() {
  ChildConsole& c = g_console;
  if (c.cursorRow < c.windowBottom) {
    ++c.cursorRow;
    follow();
  } else {
    scroll_window();
  }
}

void draw_character(uint8_t character) {
  ChildConsole& c = g_console;
  // Drawn at the output position even when something else moved the
  // hardware cursor, so nothing lands outside the window.
  follow();
  bios_write(character);
  // Wraps as soon as the last column is filled, so a character in the bottom right cell scrolls
  // the window at once.
  if (c.cursorColumn < c.windowRight) {
    ++c.cursorColumn;
  } else {
    c.cursorColumn = c.windowLeft;
    if (c.cursorRow < c.windowBottom)
      ++c.cursorRow;
    else
      scroll_window();
  }
  follow();
}

void console_put(uint8_t character) {
  ChildConsole& c = g_console;
  c.busy = true;
  switch (character) {
    // The bell is swallowed: no sound and no cursor movement.
    case 0x07:
      break;
    // Erases the character to the left and stays on its cell. At the left edge nothing happens; it
    // does not climb to the row above.
    case 0x08:
      if (c.cursorColumn > c.windowLeft) {
        --c.cursorColumn;
        follow();
        bios_write(' ');
      }
      break;
    case 0x09: {
      // Tab stops lie every 8 columns from the window's left edge, not the screen's. With the
      // window at 10 and the cursor at 13: (3 + 8) & 0xF8 is 8, plus 10 less 13 gives 5 blanks,
      // ending at column 18.
      int n = ((c.cursorColumn - c.windowLeft + 8) & 0xF8) + c.windowLeft - c.cursorColumn;
      for (int i = 0; i < n; ++i) draw_character(' ');
      break;
    }
    case 0x0A:
      line_feed();
      break;
    case 0x0D:
      c.cursorColumn = c.windowLeft;
      follow();
      break;
    default:
      draw_character(character);
  }
  c.busy = false;
}

void video_hook(Regs& r) {
  if (g_console.busy) {
    pass_video(r);
    return;
  }
  switch (r.ah()) {
    case 0x02:
      if (!g_console.cursorMode) {
        pass_video(r);
      } else if (uint8_t(r.dx) == 0) {
        console_put(0x0A);
        console_put(0x0D);
      }
      return;
    // Both functions carry the character in AL; it is drawn in the window's attribute, whatever
    // colour the child asked for.
    case 0x0E:
    case 0x09:
      console_put(r.al());
      return;
    default:
      pass_video(r);
  }
}

void dos_hook(Regs& r) {
  switch (r.ah()) {
    case 0x06:
      // Function 6 with DL = 0xFF asks for keyboard input, which only DOS can answer; other values
      // are characters to print.
      if (uint8_t(r.dx) == 0xFF) {
        pass_dos(r);
        return;
      }
      [[fallthrough]];
    case 0x02: {
      uint16_t ax = r.ax;
      console_put(uint8_t(r.dx));
      r.ax = ax;
      break;
    }
    case 0x09: {
      // A string without its '$' ends at the end of its segment.
      const uint8_t* p = static_cast<const uint8_t*>(r.buffer);
      for (uint32_t i = 0; p && i < 0xFFFF && p[i] != '$'; ++i) console_put(p[i]);
      break;
    }
    case 0x40:
      // Handles 1 and 2 are standard output and standard error; writes to other handles are file
      // or device output and go to DOS.
      if (r.bx != 1 && r.bx != 2) {
        pass_dos(r);
        return;
      }
      if (const uint8_t* p = static_cast<const uint8_t*>(r.buffer))
        for (uint16_t i = 0; i < r.cx; ++i) console_put(p[i]);
      // Reports the full count as written, as the child would take a smaller one for a full disk.
      r.ax = r.buffer ? r.cx : 0;
      break;
    default:
      pass_dos(r);
      return;
  }
  // Clears the carry flag, by which DOS reports errors. Calls passed on have returned before this,
  // so DOS's own answer stands.
  r.flags &= uint16_t(~1);
}

uint8_t clamp(uint8_t v, uint8_t limit) { return v > limit ? limit : v; }

}  // namespace

// The window is set up before the vectors change, because output can arrive through the hooks from
// then on. cursorMode is left as it was.
void console_hook(uint8_t attribute, uint8_t left, uint8_t top, uint8_t right, uint8_t bottom) {
  ChildConsole& c = g_console;
  c.attribute = attribute;
  c.windowLeft = clamp(left, SCREEN_COLUMNS - 1);
  c.windowTop = clamp(top, SCREEN_ROWS - 1);
  c.windowRight = clamp(right, SCREEN_COLUMNS - 1);
  c.windowBottom = clamp(bottom, SCREEN_ROWS - 1);
  // A reversed window shrinks to one column: left 60 with right 40 becomes 60 to 60.
  if (c.windowRight < c.windowLeft) c.windowRight = c.windowLeft;
  if (c.windowBottom < c.windowTop) c.windowBottom = c.windowTop;
  c.cursorColumn = c.windowLeft;
  c.cursorRow = c.windowTop;
  c.busy = false;
  // Hooking twice would save our own hooks and lose the real handlers.
  if (!c.hooked || get_vector(0x21) != dos_hook || get_vector(0x10) != video_hook) {
    c.savedDosVector = get_vector(0x21);
    c.savedVideoVector = get_vector(0x10);
    set_vector(0x21, dos_hook);
    set_vector(0x10, video_hook);
    c.hooked = true;
  }
  Regs r;
  r.ax = 0x0200;
  r.bx = 0;
  r.dx = uint16_t(c.windowTop << 8 | c.windowLeft);
  call_interrupt(0x10, r);
}

void console_unhook() {
  ChildConsole& c = g_console;
  // Without this check a call before any hooking would install null vectors.
  if (!c.hooked) return;
  set_vector(0x21, c.savedDosVector);
  set_vector(0x10, c.savedVideoVector);
  c.hooked = false;
  c.busy = false;
}

void console_set_cursor_mode(int on) { g_console.cursorMode = on != 0; }

// Column in the high byte and row in the low one, the reverse of the order the BIOS takes in DX.
uint16_t console_cursor() { return uint16_t(g_console.cursorColumn << 8 | g_console.cursorRow); }

void reset_child_console() {
  // Must come first: the assignment below wipes the saved vectors.
  console_unhook();
  g_console = kStartConsole;
}
