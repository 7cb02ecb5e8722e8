// Asking for the distribution disks: the prompt of an INSERTDISK row, the
// check of the disk's volume label, and the move to the next disk when a
// package goes on there.
#pragma once
#include <stdint.h>

// Asks for the disk of the INSERTDISK row `row` (or "the next disk" when
// the row is none) and returns once a key was pressed and, if the row
// names a label, a disk with that label is in the source drive. With
// missingFile the prompt also names the file that was not found. 0, or -1
// when it asked for "the next disk". The first call switches the store off.
int prompt_for_disk(int row, const char* missingFile);

// For a package part on a later disk, with the install loop at `row`.
// movingOn: the loop moves on to the next INSERTDISK row and that disk is
// asked for; else the disk in use is asked for again. Returns the row the
// loop stands at then.
int16_t advance_to_next_disk(int16_t row, bool movingOn);
