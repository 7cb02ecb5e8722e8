// What the install loop, the package expansion and the disk prompts share:
// which disk is in the drive, the source path of a row, the overwrite question, the "Installing file:"
// display and the removal of a partial file.
#pragma once
#include <stdint.h>

#include "install/base/text.h"

// INSERTDISK row of the disk asked for or in the drive; -1 before the
// first one.
extern int16_t currentDiskRow;

struct FileEntry;

// The source path of a file of the FILE row `row`: the source directory,
// the row's SOURCE= name (its variables substituted in place), then
// fileName (when given). Static buffer, overwritten by the next call;
// empty when the path does not fit.
const char* source_path(FileEntry& row, const char* fileName);
// "File exists. Overwrite (y/n)?": 1 for the yes key, 0 for the no key.
int ask_overwrite(const char* fileName);
// Rows 2 and 3 of the progress window: the label and the path (shortened
// from 39 characters on). An empty path shows the last one again.
void show_installing_file(const char* path);
// "C:\APPS\TOOLS\LARGE.DAT" -> "C:\...\LARGE.DAT".
void shorten_path(const char* path, Text<120>* out);
// Closes the handle of a file left incomplete and removes the file: it is
// truncated first, and removed only when that write works, so that a file
// of that name on another disk in the same drive stays.
void discard_partial_file(int16_t handle, const char* path);
// True when text ends with a backslash.
bool ends_with_backslash(const char* text);
// The name after the last backslash or colon.
const char* base_name(const char* path);

// The disk row and the last name shown as at program start; for a new run.
void reset_copy_common();
