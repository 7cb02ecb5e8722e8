// Expansion of compressed files: the installer's own packages (members
// imploded with the data compression library, possibly spread over several
// disks) and archives handed to an external archiver.
#pragma once
#include <stdint.h>

// 1 when path is the first part of a package that goes on in further
// parts, else 0 (also for a file that cannot be opened).
int is_spanning_package(const char* path);

// Opens the package at source for expand_package: true when the file
// starts with a package's first part; false, with nothing left open, for
// any other file (the caller copies it) and one that cannot be opened.
bool open_package(const char* source);

// Expands every member of the package open_package opened into the
// directory of destination. overwrite is the row's policy (0 NO, 1 YES,
// 2 ASK, 3 NEW), attributes its ATTRIBUTE= bits (0: each member's own),
// noDisplay its NODISPLAY flag. loopRow is the install loop's row: a
// package that goes on over later disks moves it past their rows (nullptr:
// a row of its own from 0). Each member is expanded under a temporary name
// and replaces the old file only when complete. A damaged package (bad
// data, a missing entry or part, a member name that would leave the
// destination directory) ends the program with its message, no partial
// member left behind. EXPAND_INCOMPLETE when a skipped member's data could
// not be passed over: the members after it are left.
enum ExpandResult { EXPAND_COMPLETE = 0, EXPAND_INCOMPLETE = -1 };
ExpandResult expand_package(const char* destination, int overwrite, uint16_t attributes, int noDisplay,
                            int16_t* loopRow = nullptr);

struct FileEntry;

// Runs the archiver (COMPRESSED) or the file itself (SELF-EXTRACT) for the
// archive at source, fileName of the FILE row `row`, into targetDirectory,
// with the child's output in a window of its own. A file the archive lists
// that is not there afterwards ends the program with a message naming the
// archive.
void run_archiver(const FileEntry& row, const char* source, const char* fileName, const char* targetDirectory);

// The command line run_archiver runs, into line (capacity bytes with the
// NUL); 0, or -1 when it does not fit.
int archiver_command_line(const FileEntry& row, const char* source, const char* targetDirectory, char* line,
                          int capacity);

// 1 when name (ignoring the case of A-Z) is a next-part name that a
// package spanning disks has already consumed in this run; the install
// loop skips FILE rows naming such parts.
int is_continuation_name(const char* name);

// Forgets the consumed part names; for a new run.
void reset_expand_state();

// Drive and directory of path without a trailing backslash
// (C:\APP\SUB\X.DAT gives C:\APP\SUB; C:\X.DAT gives C:).
void directory_of(const char* path, char* out, int capacity);
