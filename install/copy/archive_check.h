// Whether an external archiver really expanded its archive: the archive's
// own directory (a .zip central directory or the .lzh headers, also behind
// the program of a self-extracting archive) read through the source reader,
// and each file it lists looked for in the target directory.
#pragma once

enum { ARCHIVE_UNREADABLE = -1, ARCHIVE_INCOMPLETE = 0, ARCHIVE_COMPLETE = 1 };

// ARCHIVE_COMPLETE when every file the archive lists under a name DOS can
// hold (8.3 parts, below the target) exists below targetDirectory;
// ARCHIVE_INCOMPLETE when one of those is missing; ARCHIVE_UNREADABLE when
// no directory can be read (no archive, or one of another kind).
int archive_members_present(const char* archivePath, const char* targetDirectory);
