// RIG.COM's count of a program's DOS calls (the /T: switch): INT 21h calls
// by function, and per read and write the bytes asked for and moved, the
// ones that are no whole number of sectors and the ones that start off a
// sector boundary of their file, also by file; written to a text file
// when it ends.
#pragma once
#include <stdint.h>

extern "C" {
extern uint8_t rig_tally_on;           // the hook counts while it is set
extern uint32_t rig_tally_calls[256];  // by AH, raised by the hook itself
}

// Creates the report file; false when it cannot be made.
bool tally_begin(const char* path);
// A read (3Fh) or write (40h) on its way to DOS (name: the file's full
// name where the rig knows it), and what DOS answered.
void tally_transfer(uint8_t function, uint16_t handle, uint16_t count, const char* name);
void tally_transfer_done(bool failed, uint16_t moved);
// Appends the counts and the time the program ran: BIOS ticks, and steps
// of the timer (1/1,193,182 s), timer channel 2 serving as a fine clock.
void tally_end(uint8_t status);
