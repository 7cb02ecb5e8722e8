// The rules of the console window for child programs, written once for
// both machines: which INT 10h and INT 21h calls are a child's character
// output, and how each character moves the window's cursor. The emulated
// PC's hooks call it with their registers; on DOS the same code is
// compiled into the real-mode hooks. Header-only and freestanding (no
// library, no globals), so that it builds for either.
//
// The functions take the window record and a `bios` object, the few
// services they need:
//   void set_cursor(uint8_t column, uint8_t row);   // INT 10h 02h, page 0
//   void write(uint8_t character, uint8_t attribute);  // INT 10h 09h, page 0, count 1
//   void scroll_up(const ChildWindow& w);   // INT 10h 06h: the window one line up
//   bool fetch(uint16_t offset, uint8_t& byte);  // the caller's DS:DX + offset
// The BIOS calls must reach the video BIOS, not the hooks again (or come
// back while `busy` is set). `fetch` is false when there is no buffer.
#pragma once
#include <stdint.h>

struct ChildWindow {
  uint8_t cursorColumn, cursorRow;  // output position, zero-based screen cells
  uint8_t windowLeft, windowTop;
  uint8_t windowRight, windowBottom;  // inclusive
  uint8_t attribute;
  uint8_t busy;        // set while the window draws: its own video calls pass
  uint8_t cursorMode;  // set: the child's cursor placing becomes line breaks
};

enum { CHILD_WINDOW_COLUMNS = 80, CHILD_WINDOW_ROWS = 25 };

// The whole screen in grey on black, output at the top-left cell.
constexpr ChildWindow kChildWindowStart = {0, 0, 0, 0, CHILD_WINDOW_COLUMNS - 1, CHILD_WINDOW_ROWS - 1, 0x07, 0, 0};

// Stores the attribute and the window, cut to the screen, and starts output
// at its top-left cell.
inline void child_window_open(ChildWindow& w, uint8_t attribute, uint8_t left, uint8_t top, uint8_t right,
                              uint8_t bottom) {
  auto clamp = [](uint8_t v, uint8_t limit) { return v > limit ? limit : v; };
  w.attribute = attribute;
  w.windowLeft = clamp(left, CHILD_WINDOW_COLUMNS - 1);
  w.windowTop = clamp(top, CHILD_WINDOW_ROWS - 1);
  w.windowRight = clamp(right, CHILD_WINDOW_COLUMNS - 1);
  w.windowBottom = clamp(bottom, CHILD_WINDOW_ROWS - 1);
  if (w.windowRight < w.windowLeft) w.windowRight = w.windowLeft;
  if (w.windowBottom < w.windowTop) w.windowBottom = w.windowTop;
  w.cursorColumn = w.windowLeft;
  w.cursorRow = w.windowTop;
  w.busy = 0;
}

// Column in the high byte, row in the low byte.
inline uint16_t child_window_cursor(const ChildWindow& w) { return uint16_t(w.cursorColumn << 8 | w.cursorRow); }

namespace child_window_detail {

template <class Bios>
void follow(ChildWindow& w, Bios& bios) {
  bios.set_cursor(w.cursorColumn, w.cursorRow);
}

template <class Bios>
void line_feed(ChildWindow& w, Bios& bios) {
  if (w.cursorRow < w.windowBottom) {
    ++w.cursorRow;
    follow(w, bios);
  } else {
    bios.scroll_up(w);
  }
}

template <class Bios>
void draw(ChildWindow& w, Bios& bios, uint8_t character) {
  // Drawn at the output position even when something else moved the
  // hardware cursor, so nothing lands outside the window.
  follow(w, bios);
  bios.write(character, w.attribute);
  if (w.cursorColumn < w.windowRight) {
    ++w.cursorColumn;
  } else {
    w.cursorColumn = w.windowLeft;
    if (w.cursorRow < w.windowBottom) ++w.cursorRow;
    else bios.scroll_up(w);
  }
  follow(w, bios);
}

}  // namespace child_window_detail

// One character of the child's output.
template <class Bios>
void child_window_put(ChildWindow& w, Bios& bios, uint8_t character) {
  using namespace child_window_detail;
  w.busy = 1;
  switch (character) {
    case 0x07: break;
    case 0x08:
      if (w.cursorColumn > w.windowLeft) {
        --w.cursorColumn;
        follow(w, bios);
        bios.write(' ', w.attribute);
      }
      break;
    case 0x09: {
      int n = ((w.cursorColumn - w.windowLeft + 8) & 0xF8) + w.windowLeft - w.cursorColumn;
      for (int i = 0; i < n; ++i) draw(w, bios, ' ');
      break;
    }
    case 0x0A: line_feed(w, bios); break;
    case 0x0D:
      w.cursorColumn = w.windowLeft;
      follow(w, bios);
      break;
    default: draw(w, bios, character);
  }
  w.busy = 0;
}

// An INT 10h call (r has uint16_t ax, bx, cx, dx, flags): true when the
// window took it, false when it passes on to the handler before the hook.
template <class Bios, class R>
bool child_window_video(ChildWindow& w, Bios& bios, R& r) {
  if (w.busy) return false;
  switch (uint8_t(r.ax >> 8)) {
    case 0x02:
      if (!w.cursorMode) return false;
      if (uint8_t(r.dx) == 0) {
        child_window_put(w, bios, 0x0A);
        child_window_put(w, bios, 0x0D);
      }
      return true;
    case 0x0E:
    case 0x09:
      child_window_put(w, bios, uint8_t(r.ax));  // once, whatever the count
      return true;
    default: return false;
  }
}

// An INT 21h call, as child_window_video. What the window takes returns
// with the carry clear.
template <class Bios, class R>
bool child_window_dos(ChildWindow& w, Bios& bios, R& r) {
  uint8_t byte;
  switch (uint8_t(r.ax >> 8)) {
    case 0x06:
      if (uint8_t(r.dx) == 0xFF) return false;  // input, not output
      [[fallthrough]];
    case 0x02: child_window_put(w, bios, uint8_t(r.dx)); break;
    case 0x09:
      // A string without its '$' ends at the end of its segment.
      for (uint16_t i = 0; i < 0xFFFF && bios.fetch(i, byte) && byte != '$'; ++i) child_window_put(w, bios, byte);
      break;
    case 0x40: {
      if (r.bx != 1 && r.bx != 2) return false;
      uint16_t n = 0;
      while (n < r.cx && bios.fetch(n, byte)) {
        child_window_put(w, bios, byte);
        ++n;
      }
      r.ax = n;
      break;
    }
    default: return false;
  }
  r.flags &= uint16_t(~1u);
  return true;
}
