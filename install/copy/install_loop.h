// The install loop: every selected FILE row installed in script order,
// with the disk prompts of INSERTDISK rows, the overwrite rules and the
// "Installing file:" display of the progress window.
#pragma once
#include <stdint.h>

#include "install/base/text.h"

// Row of the files table being processed; a package that goes on over
// later disks moves it past their rows.
extern int16_t installIndex;

// The loop itself: runs once, after the destination is current.
void install_files();
struct FileEntry;

// Installs the FILE row `row`: every source file matching filePart, into
// targetDirectory. Asks for the disk again while nothing matches.
void install_entry(FileEntry& row, const char* filePart, const char* targetDirectory);
// 1 and the file's DOS date (high 16 bits) and time (low 16 bits) in
// *stamp, or 0 with *stamp 0 when it cannot be opened. throughReader opens
// it as a source (a store member counts).
int file_stamp(const char* path, uint32_t* stamp, bool throughReader);
// Shows fileName and moves the progress on as if the file had been
// installed; in byte mode by the length of `measured` (the installed file
// the skip leaves in place), when it can be opened.
void skip_file(const char* fileName, const char* measured);
// Directory part (up to and including the last backslash; "" without one)
// and file part of a FILE row's name.
void split_file_spec(const char* spec, Text<120>* directoryPart, Text<120>* filePart);
// 1 when the row names no group or one of its groups' items is selected.
int entry_selected(int row);
// Waits on the BIOS tick counter.
void wait_ms(int32_t milliseconds);
uint32_t read_tick_count();

// Back to the start-up state of this module (remembered path, rows, the
// copy in progress); for a new run.
void reset_install_loop_state();
