// The console window for child programs on DOS. DOS and the child run in
// real mode, so the hooks are real-mode code (real_mode/: the window's
// rules of platform/child_window.h built with g++ -m16), copied into a
// block of conventional memory while a child runs. This side fills in the
// block's head, sets and puts back the vectors, and has the extender put
// them back should the program end while they are set.
#include "platform/child_console.h"

#include <string.h>

#include "platform/dos/pm/child_window.h"
#include "platform/dos/pm/real.h"

// The block's bytes, as the linker made them (CMake: child_window.bin).
extern "C" const uint8_t _binary_child_window_bin_start[], _binary_child_window_bin_end[];

namespace {

uint16_t blockSegment = 0;
bool hooked = false;
// The record while no block holds it: cursor mode and the last position
// survive between children.
ChildWindow g_window = kChildWindowStart;

ChildWindowBlock* block() {
  return blockSegment ? static_cast<ChildWindowBlock*>(dx_real_ptr(blockSegment, 0)) : nullptr;
}

ChildWindow& window() { return blockSegment ? block()->window : g_window; }

uint32_t* ivt() { return static_cast<uint32_t*>(dx_real_ptr(0, 0)); }

bool allocate() {
  if (blockSegment) return true;
  const uint8_t* code = _binary_child_window_bin_start;
  size_t bytes = size_t(_binary_child_window_bin_end - code);
  uint16_t size;
  memcpy(&size, code + CWB_SIZE, 2);
  DxRegs r{};
  r.eax = 0x4800;
  r.ebx = uint32_t((size + 15) / 16);
  if (dosx::dos_call(r) != 0) return false;
  blockSegment = uint16_t(r.eax);
  uint8_t* at = static_cast<uint8_t*>(dx_real_ptr(blockSegment, 0));
  memcpy(at, code, bytes);
  memset(at + bytes, 0, size - bytes);  // its data and stack
  block()->window = g_window;
  return true;
}

void release() {
  if (!blockSegment) return;
  g_window = block()->window;
  DxRegs r{};
  r.eax = 0x4900;
  r.es = blockSegment;
  dosx::dos_call(r);
  blockSegment = 0;
}

}  // namespace

namespace dosx {
void child_window_busy(bool busy) {
  if (ChildWindowBlock* b = block()) b->window.busy = busy ? 1 : 0;
}
}  // namespace dosx

void console_hook(uint8_t attribute, uint8_t left, uint8_t top, uint8_t right, uint8_t bottom) {
  if (!allocate()) return;  // no room: the child writes where it likes
  ChildWindowBlock* b = block();
  child_window_open(b->window, attribute, left, top, right, bottom);
  uint32_t entry10 = uint32_t(blockSegment) << 16 | b->int10Entry;
  uint32_t entry21 = uint32_t(blockSegment) << 16 | b->int21Entry;
  // Hooking twice would save our own hooks and lose the real handlers.
  if (!hooked || ivt()[0x10] != entry10 || ivt()[0x21] != entry21) {
    asm volatile("cli" ::: "memory");
    b->saved10 = ivt()[0x10];
    b->saved21 = ivt()[0x21];
    ivt()[0x10] = entry10;
    ivt()[0x21] = entry21;
    asm volatile("sti" ::: "memory");
    dosx::restore_vector_at_end(0x10, b->saved10);
    dosx::restore_vector_at_end(0x21, b->saved21);
    hooked = true;
  }
  // Through the video hook, as a child's request would go.
  DxRegs r{};
  r.eax = 0x0200;
  r.edx = uint32_t(b->window.windowTop << 8 | b->window.windowLeft);
  dx_int(0x10, &r);
}

void console_unhook() {
  if (!hooked) return;
  ChildWindowBlock* b = block();
  asm volatile("cli" ::: "memory");
  ivt()[0x10] = b->saved10;
  ivt()[0x21] = b->saved21;
  asm volatile("sti" ::: "memory");
  dosx::forget_vector(0x10);
  dosx::forget_vector(0x21);
  hooked = false;
  b->window.busy = 0;
  release();
}

void console_set_cursor_mode(int on) { window().cursorMode = on != 0; }

uint16_t console_cursor() { return child_window_cursor(window()); }

void reset_child_console() {
  console_unhook();
  g_window = kChildWindowStart;
}
