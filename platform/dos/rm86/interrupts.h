// The interrupt side of the real-mode back end (16-bit toolchain, any PC
// from the 8086 on): Ctrl-Break, DOS critical errors, the console window of
// a child program and the start of a child through the command
// interpreter. The handlers are 8086 code in interrupts.s; what they see
// reaches the program's own handlers (set_vector 23h and 24h of
// platform/interrupts.h) once the DOS call is back, never inside DOS.
//
// What the rest of the back end does with it:
// - interrupts_start() once at start-up, before the program's first DOS
//   call; interrupts_end() on every way out before INT 21h 4Ch (it takes
//   the child window's hooks off too).
// - Every INT 21h through dos_call(), or after_dos_call() after a call
//   made another way (the C library's read and write) and after each key
//   read through INT 16h, where the BIOS's Ctrl-Break shows.
// - The console sets child_window_busy(true) around its own video BIOS
//   calls while a child window is hooked (console_hook), so that they are
//   not taken for the child's.
// - dos_run_command (platform/dos.h) is here (exec.cpp); set_exec_hooks()
//   lets far buffers go before a child starts and come back after it.
#pragma once
#include <dos86.h>
#include <stdint.h>

namespace rm86 {

// INT 23h, 24h and 1Bh to our handlers.
void interrupts_start();
// INT 1Bh as it was and the child window unhooked (DOS puts 23h and 24h
// back itself when the program ends).
void interrupts_end();

// INT 21h with the registers of r (our data segment as DS), then
// after_dos_call(). 0, or the DOS error code when the carry came back set.
int dos_call(cc86_regs& r);
// Runs the program's INT 24h handler for a critical error recorded since
// the last call (with AX and DI as DOS gave them; its answer is not used:
// the failed call's caller decides), then its INT 23h handler for a
// Ctrl-Break since then. Without an INT 23h handler the program ends
// with status 1.
void after_dos_call();
// Forgets the critical errors and Ctrl-Breaks recorded so far (a child's).
void drop_recorded();

// While the console draws in a hooked child window, its own video calls
// pass the hook.
void child_window_busy(bool busy);

// Far memory for buffers that stay while a child runs: taken from the top
// of conventional memory (DOS's last fit), so that the child finds one
// free block below it. Its segment, or 0 when DOS has no such block.
// far_free of dos86.h gives it back.
unsigned far_alloc_high(unsigned paragraphs);
// Called before each child starts (release what it may have) and after it
// ended (take it back); either may be null.
void set_exec_hooks(void (*before)(), void (*after)());

}  // namespace rm86
