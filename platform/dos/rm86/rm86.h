// Helpers of the real-mode back end: the interrupt calls of calls.s and
// bios.s, and INT 21h with the program's critical-error and Ctrl-Break
// handling after each call.
#pragma once
#include <dos86.h>
#include <stdint.h>

#include "platform/dos/rm86/interrupts.h"

extern "C" {
int rm86_int10(cc86_regs* r);
int rm86_int12(cc86_regs* r);
int rm86_int15(cc86_regs* r);
int rm86_int16(cc86_regs* r);
int rm86_int1a(cc86_regs* r);
int rm86_int2f(cc86_regs* r);
int rm86_int67(cc86_regs* r);
int rm86_int21_ds(cc86_regs* r, unsigned ds);
void rm86_far_call(unsigned segment, unsigned offset, cc86_regs* r);
}

namespace rm86 {

constexpr unsigned kCarry = 1;

// INT 21h: 0, or the DOS error code when the carry comes back set. A
// critical error during the call reaches the program's INT 24h handler,
// a Ctrl-Break its INT 23h handler.
int dos_call(cc86_regs& r);
// The same with DS = ds during the call, for a buffer in far memory.
int dos_call_ds(cc86_regs& r, uint16_t ds);
// INT 10h past a child window's hook, when one is in place.
void video(cc86_regs& r);
// One short step of idling: INT 2Fh 1680h where the host offers it, else
// a BIOS wait of a millisecond (INT 15h 86h), else nothing.
void give_time_back();
// A word of far memory.
uint16_t peek16(uint16_t segment, uint16_t offset);
void poke16(uint16_t segment, uint16_t offset, uint16_t value);
// The far blocks the back end holds (the held copy's buffer) go back to
// DOS, so that a child program gets them; they come again when needed.
void release_far_buffers();
// Called once by platform_main before the program's DOS main.
void console_start();

}  // namespace rm86
