// The record at the start of the real-mode child-window block
// (child_window.S), as the 32-bit image fills it in.
#pragma once
#include <stdint.h>

struct ChildWindowRecord {
  uint32_t saved10, saved21;  // the vectors in place before, segment:offset
  uint8_t col, row, left, top, right, bottom;
  uint8_t attribute, busy, cursorMode, pad;
  uint16_t int10Entry, int21Entry;  // offsets of the hooks in the block
};
static_assert(sizeof(ChildWindowRecord) == 24);

namespace dosx {
// The console's own video BIOS calls while a child window is hooked must
// reach the BIOS, not the hook.
void child_window_busy(bool busy);
}  // namespace dosx
