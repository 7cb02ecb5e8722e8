// The console window for child programs on DOS: the hooks are real-mode
// code (child_window.S) in a block of conventional memory, because DOS and
// the child run in real mode; this side fills in their record and sets and
// puts back the vectors.
#include "platform/dos/pm/child_window.h"

#include <string.h>

#include "platform/child_console.h"
#include "platform/dos/pm/real.h"

extern "C" const uint8_t child_window_code[], child_window_end[];

namespace {

enum { SCREEN_COLUMNS = 80, SCREEN_ROWS = 25 };

uint16_t blockSegment = 0;
bool hooked = false;
uint8_t cursorMode = 0;
// Where output stood when the block was let go.
uint16_t lastCursor = 0;

ChildWindowRecord* record() {
  return blockSegment ? static_cast<ChildWindowRecord*>(dx_real_ptr(blockSegment, 0)) : nullptr;
}

uint32_t* ivt() { return static_cast<uint32_t*>(dx_real_ptr(0, 0)); }

uint8_t clamp(uint8_t v, uint8_t limit) { return v > limit ? limit : v; }

bool allocate() {
  if (blockSegment) return true;
  size_t size = size_t(child_window_end - child_window_code);
  DxRegs r{};
  r.eax = 0x4800;
  r.ebx = uint32_t((size + 15) / 16);
  if (dosx::dos_call(r) != 0) return false;
  blockSegment = uint16_t(r.eax);
  memcpy(dx_real_ptr(blockSegment, 0), child_window_code, size);
  return true;
}

void release() {
  if (!blockSegment) return;
  ChildWindowRecord* w = record();
  lastCursor = uint16_t(w->col << 8 | w->row);
  DxRegs r{};
  r.eax = 0x4900;
  r.es = blockSegment;
  dosx::dos_call(r);
  blockSegment = 0;
}

}  // namespace

namespace dosx {
void child_window_busy(bool busy) {
  if (ChildWindowRecord* w = record()) w->busy = busy ? 1 : 0;
}
}  // namespace dosx

void console_hook(uint8_t attribute, uint8_t left, uint8_t top, uint8_t right, uint8_t bottom) {
  if (!allocate()) return;  // no room: the child writes where it likes
  ChildWindowRecord* w = record();
  w->attribute = attribute;
  w->left = clamp(left, SCREEN_COLUMNS - 1);
  w->top = clamp(top, SCREEN_ROWS - 1);
  w->right = clamp(right, SCREEN_COLUMNS - 1);
  w->bottom = clamp(bottom, SCREEN_ROWS - 1);
  if (w->right < w->left) w->right = w->left;
  if (w->bottom < w->top) w->bottom = w->top;
  w->col = w->left;
  w->row = w->top;
  w->busy = 0;
  w->cursorMode = cursorMode;
  uint32_t entry10 = uint32_t(blockSegment) << 16 | w->int10Entry;
  uint32_t entry21 = uint32_t(blockSegment) << 16 | w->int21Entry;
  // Hooking twice would save our own hooks and lose the real handlers.
  if (!hooked || ivt()[0x10] != entry10 || ivt()[0x21] != entry21) {
    asm volatile("cli" ::: "memory");
    w->saved10 = ivt()[0x10];
    w->saved21 = ivt()[0x21];
    ivt()[0x10] = entry10;
    ivt()[0x21] = entry21;
    asm volatile("sti" ::: "memory");
    hooked = true;
  }
  DxRegs r{};
  r.eax = 0x0200;
  r.edx = uint32_t(w->top << 8 | w->left);
  w->busy = 1;
  dx_int(0x10, &r);
  w->busy = 0;
}

void console_unhook() {
  if (!hooked) return;
  ChildWindowRecord* w = record();
  asm volatile("cli" ::: "memory");
  ivt()[0x10] = w->saved10;
  ivt()[0x21] = w->saved21;
  asm volatile("sti" ::: "memory");
  hooked = false;
  release();
}

void console_set_cursor_mode(int on) {
  cursorMode = on != 0;
  if (ChildWindowRecord* w = record()) w->cursorMode = cursorMode;
}

uint16_t console_cursor() {
  if (ChildWindowRecord* w = record()) return uint16_t(w->col << 8 | w->row);
  return lastCursor;
}

void reset_child_console() {
  console_unhook();
  cursorMode = 0;
  lastCursor = 0;
}
