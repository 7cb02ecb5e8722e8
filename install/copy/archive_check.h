// Whether an external archiver really expanded its archive: the archive's
// own directory (a .zip central directory or the .lzh headers, also behind
// the program of a self-extracting archive) read through the source reader,
// and each file it lists looked for in the target directory.
#pragma once

enum { ARCHIVE_UNREADABLE = -1, ARCHIVE_INCOMPLETE = 0, ARCHIVE_COMPLETE = 1 };

// ARCHIVE_COMPLETE when every file the archive lists exists below
// targetDirectory; ARCHIVE_INCOMPLETE when one is missing or its name
// would lie outside it; ARCHIVE_UNREADABLE when no directory can be read.
int archive_members_present(const char* archivePath, const char* targetDirectory);
