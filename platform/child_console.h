// The confined console window for child programs (archivers): while a child
// runs, its character output through INT 21h and INT 10h is caught and drawn
// inside a window of the installer's screen, with its own cursor, line
// breaks, tab stops and scrolling. Everything else passes on unchanged.
// The rules are platform/child_window.h; the hooks are C++ handlers in the
// emulated PC's vector table (platform/pc/child_console.cpp) or real-mode
// code on DOS (platform/dos/rm86/child_hooks.cpp, interrupts.s).
#pragma once
#include <stdint.h>

// Stores the attribute and the window (zero-based screen cells, corners
// inclusive), starts output at its top-left cell and points INT 21h and
// INT 10h at the hooks, keeping the vectors in place before. A window that
// does not lie on the 80 x 25 screen is cut to it.
void console_hook(uint8_t attribute, uint8_t left, uint8_t top, uint8_t right, uint8_t bottom);
// Puts the saved INT 21h and INT 10h vectors back. Harmless when nothing is
// hooked.
void console_unhook();
// Unhooked, and the record as at program start.
void reset_child_console();
// On: a child's requests to place the cursor become line breaks (column 0)
// or are ignored.
void console_set_cursor_mode(int on);
// The output position: column in the high byte, row in the low byte.
uint16_t console_cursor();
