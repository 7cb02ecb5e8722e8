// The install loop: every selected FILE row installed in script order,
// with the disk prompts of INSERTDISK rows, the overwrite rules and the
// "Installing file:" display of the progress window.
#pragma once
#include <stdint.h>

#include "install/base/text.h"

// Row of the files table being processed; the disk prompts move it on
// when a package continues on the next disk.
extern int16_t installIndex;
// INSERTDISK row of the disk asked for or in the drive; -1 before the
// first one.
extern int16_t currentDiskRow;

// The loop itself: runs once, after the destination is current.
void install_files();
// Installs the FILE row `row`: every source file matching filePart, into
// targetDirectory. Asks for the disk again while nothing matches.
void install_entry(int row, const char* filePart, const char* targetDirectory);
// Plain copy of one file, with the source's date and time and exactly
// `attributes`; the FILE line goes to the log once the file is complete.
// mode (0 new, 1 replace, 2 newer) changes nothing in the copy. Returns 0;
// every failure ends the program.
int copy_file(const char* destination, const char* source, int mode, uint16_t attributes,
              int noDisplay);
// The source path of a file of row `row`: the source directory, the row's
// SOURCE= name, then fileName (when given). Static buffer, overwritten by
// the next call; empty when the path does not fit.
const char* source_path(int row, const char* fileName);
// 1 and the file's DOS date (high 16 bits) and time (low 16 bits) in
// *stamp, or 0 with *stamp 0 when it cannot be opened. throughReader opens
// it as a source (a store member counts).
int file_stamp(const char* path, uint32_t* stamp, bool throughReader);
// "File exists. Overwrite (y/n)?": 1 for the yes key, 0 for the no key.
int ask_overwrite(const char* fileName);
// Shows fileName and moves the progress on as if the file had been
// installed; in byte mode by the length of `measured` (the installed file
// the skip leaves in place), when it can be opened.
void skip_file(const char* fileName, const char* measured);
// Directory part (up to and including the last backslash; "" without one)
// and file part of a FILE row's name.
void split_file_spec(const char* spec, Text<120>* directoryPart, Text<120>* filePart);
// 1 when the row names no group or one of its groups' items is selected.
int entry_selected(int row);
// Rows 2 and 3 of the progress window: the label and the path (shortened
// from 39 characters on). An empty path shows the last one again.
void show_installing_file(const char* path);
// Closes the handle of a file left incomplete and removes the file: it is
// truncated first, and removed only when that write works, so that a file
// of that name on another disk in the same drive stays.
void discard_partial_file(int16_t handle, const char* path);
// "C:\APPS\TOOLS\LARGE.DAT" -> "C:\...\LARGE.DAT".
void shorten_path(const char* path, Text<120>* out);
// Waits on the BIOS tick counter.
void wait_ms(int32_t milliseconds);
uint32_t read_tick_count();

// Back to the start-up state of this module (remembered path, rows, the
// copy in progress); for a new run.
void reset_install_loop_state();
