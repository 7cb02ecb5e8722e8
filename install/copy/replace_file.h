// Writing a file over an old one: the new one goes under a temporary name
// beside it and takes the old one's place only when it is complete, so the
// old one survives a failure. Where the two do not fit side by side, the
// new one is written in place over the old one, reusing its space.
#pragma once
#include <stddef.h>
#include <stdint.h>

// Temporary names are "~PKGnnnn.TMP".
enum { TEMPORARY_PATH_SIZE = 256 };

// Whether path names an existing file (not a directory).
bool file_exists(const char* path);
// Creates the first free temporary name in path's directory that is not
// path's own name; true with the name in temp and the handle open.
bool create_beside(const char* path, char* temp, size_t capacity, int16_t* handle);
// Creates path over whatever file has that name (a read-only one too),
// offering Retry on a disk error; true with the handle open. Without
// mayExist the caller knows there is none: no attributes to clear first.
bool create_in_place(const char* path, int16_t* handle, bool mayExist = true);
// The complete temporary file takes path's place (a read-only old file
// too). False when it cannot; the temporary file is then gone.
bool put_in_place(const char* temp, const char* path);
// Whether size bytes written over the file at path fit in its space and
// the disk's free space (true when the disk cannot say).
bool fits_in_place(const char* path, uint32_t size);
// Whether a write that did not fail wrote less than it was given: the disk
// is full.
inline bool write_cut_short(int error, uint16_t done, uint16_t count) { return error == 0 && done < count; }
