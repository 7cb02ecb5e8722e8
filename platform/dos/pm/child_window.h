// The block of conventional memory that holds the real-mode hooks of a
// child window (real_mode/, built with g++ -m16 and linked at offset 0):
// a short head the 32-bit image reads and fills in, then the code. The
// offsets are for the assembler; the struct is the same head for C++.
#pragma once

#define CWB_INT10_ENTRY 0  // word: offsets of the hooks in the block
#define CWB_INT21_ENTRY 2
#define CWB_SIZE 4         // word: bytes the block needs, its stack included
#define CWB_SAVED10 8      // far pointers: the vectors in place before
#define CWB_SAVED21 12
#define CWB_WINDOW 16      // the ChildWindow record
#define CWB_BUSY (CWB_WINDOW + 7)
#define CWB_HEAD_SIZE 28

#ifndef __ASSEMBLER__
#include <stddef.h>
#include <stdint.h>

#include "platform/child_window.h"

struct ChildWindowBlock {
  uint16_t int10Entry, int21Entry;
  uint16_t size, pad;
  uint32_t saved10, saved21;  // segment:offset
  ChildWindow window;
};
static_assert(offsetof(ChildWindowBlock, size) == CWB_SIZE);
static_assert(offsetof(ChildWindowBlock, saved10) == CWB_SAVED10);
static_assert(offsetof(ChildWindowBlock, saved21) == CWB_SAVED21);
static_assert(offsetof(ChildWindowBlock, window) == CWB_WINDOW);
static_assert(offsetof(ChildWindowBlock, window) + offsetof(ChildWindow, busy) == CWB_BUSY);
static_assert(sizeof(ChildWindowBlock) <= CWB_HEAD_SIZE);

namespace dosx {
// The console's own video BIOS calls while a child window is hooked must
// reach the BIOS, not the hook.
void child_window_busy(bool busy);
}  // namespace dosx
#endif
