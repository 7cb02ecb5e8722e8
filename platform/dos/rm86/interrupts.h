// The interrupt side of the real-mode back end (16-bit toolchain, any PC
// from the 8086 on): Ctrl-Break, DOS critical errors, the console window of
// a child program and the start of a child through the command
// interpreter. The handlers are 8086 code in interrupts.s; what they see
// reaches the program's own handlers (set_vector 23h and 24h of
// platform/interrupts.h, vectors.cpp) once the DOS call is back, never
// inside DOS.
//
// Here too: the child window of platform/child_console.h (child_hooks.cpp),
// dos_run_command of platform/dos.h (exec.cpp), the cpu_* FLAGS functions
// of platform/bios.h (cpu_flags.cpp) and the vector table of
// platform/interrupts.h (vectors.cpp).
//
// What the rest of the back end does with it:
// - rm86_interrupts_start() once at start-up, before the program's first
//   DOS call; rm86_interrupts_end() on every way out before INT 21h 4Ch.
// - After every INT 21h, and after each key read through INT 16h (where
//   the BIOS's Ctrl-Break shows), rm86_deliver_critical_errors() and then
//   rm86_deliver_break().
// - The console sets rm86_child_window_busy(true) around its own video
//   BIOS calls, so that while a child window is hooked they are not taken
//   for the child's.
// - Far buffers that stay while a child runs come from
//   rm86_far_alloc_high(); those that may go are let go and taken back in
//   the rm86_set_exec_hooks() calls.
#pragma once

// INT 23h, 24h and 1Bh to our handlers.
void rm86_interrupts_start();
// INT 1Bh as it was and the child window unhooked (DOS puts 23h and 24h
// back itself when the program ends).
void rm86_interrupts_end();

// Runs the program's INT 24h handler for a critical error recorded since
// the last call, with AX and DI as DOS gave them. Its answer is not used:
// DOS was told to fail the call, and the failed call's caller decides.
void rm86_deliver_critical_errors();
// Forgets the critical errors recorded so far (a child's).
void rm86_drop_critical_errors();
// Runs the program's INT 23h handler once when Ctrl-Break came since the
// last call; without one the program ends with status 1.
void rm86_deliver_break();

// While the console draws in a hooked child window, its own video calls
// pass the hook.
void rm86_child_window_busy(bool busy);

// Far memory for buffers that stay while a child runs: taken from the top
// of conventional memory (DOS's last fit), so that the child finds one
// free block below it. Its segment, or 0 when DOS has no such block.
// far_free of dos86.h gives it back.
unsigned rm86_far_alloc_high(unsigned paragraphs);
// Called before each child starts (release what it may have) and after it
// ended (take it back); either may be null.
void rm86_set_exec_hooks(void (*before)(), void (*after)());
