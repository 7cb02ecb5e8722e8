// Until the interrupt pieces land: no handlers of our own, no child
// window, a plain EXEC.
#include <dos86.h>
#include <stdlib.h>
#include <string.h>

#include "platform/bios.h"
#include "platform/child_console.h"
#include "platform/dos.h"
#include "platform/dos/rm86/rm86.h"

// Stands in for the interrupt side with calls that do nothing, so the rest of the back end can
// make them in its usual order. Only dos_run_command does real work: it builds the EXEC parameter
// block in static data, frees the far buffers, runs the shell and fetches its exit code.
void rm86_interrupts_start() {}
void rm86_interrupts_end() {}
void rm86_deliver_critical_errors() {}
void rm86_drop_critical_errors() {}
void rm86_deliver_break() {}
void rm86_child_window_busy(bool) {}

uint32_t cpu_read_eflags() { return cpu_read_flags(); }
// The upper half is dropped both ways: 0x00200000 is written as 0, and bits 16 to 31 read back as
// 0.
uint32_t cpu_write_read_eflags(uint32_t value) { return cpu_write_read_flags(uint16_t(value)); }

void console_hook(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t) {}
void console_unhook() {}
void reset_child_console() {}
void console_set_cursor_mode(int) {}
uint16_t console_cursor() { return 0; }

int dos_run_command(const char* commandLine) {
  const char* shell = getenv("COMSPEC");
  if (!shell || !*shell) shell = "\\COMMAND.COM";
  const char* line = commandLine ? commandLine : "";
  static char tail[128];
  static uint8_t fcb[2][37];
  static uint16_t block[7];
  size_t n = strlen(line);
  // At n = 122 the count byte is 126 and the CR lands in tail[127], the last byte.
  if (n > 126 - 4) n = 126 - 4;
  memcpy(tail + 1, " /C ", 4);
  memcpy(tail + 5, line, n);
  tail[0] = char(n + 4);
  tail[5 + n] = '\r';
  memset(fcb, 0, sizeof fcb);
  memset(fcb[0] + 1, ' ', 11);
  memset(fcb[1] + 1, ' ', 11);
  unsigned ds = __cc86_ds();
  block[0] = 0;
  block[1] = uint16_t(uintptr_t(tail)), block[2] = uint16_t(ds);
  block[3] = uint16_t(uintptr_t(fcb[0])), block[4] = uint16_t(ds);
  block[5] = uint16_t(uintptr_t(fcb[1])), block[6] = uint16_t(ds);
  // Must come before EXEC, which gives the child only memory that is free by then.
  rm86::release_far_buffers();
  cc86_regs r = {};
  r.ax = 0x4B00;
  r.dx = unsigned(uintptr_t(shell));
  r.es = ds;
  r.bx = unsigned(uintptr_t(block));
  if (__cc86_int21(&r)) return -1;
  r = cc86_regs{};
  r.ax = 0x4D00;
  __cc86_int21(&r);
  // AL is the child's exit code; AH, how it ended, is dropped.
  return int(r.ax & 0xFF);
}
