// MS-DOS services. Every call that can fail returns 0 for success or the DOS
// error code (2 file not found, 3 path not found, 4 too many open files,
// 5 access denied, 6 invalid handle, 15 invalid drive, 16 current directory,
// 18 no more files, 19 write-protected, 21 drive not ready, ...).
// Paths are DOS paths (drive letter optional, backslashes, 8.3 names).
#pragma once
#include <stdint.h>
#include <stddef.h>

enum : uint16_t {
  DOS_ATTR_READONLY = 0x01,
  DOS_ATTR_HIDDEN = 0x02,
  DOS_ATTR_SYSTEM = 0x04,
  DOS_ATTR_VOLUME = 0x08,
  DOS_ATTR_DIRECTORY = 0x10,
  DOS_ATTR_ARCHIVE = 0x20,
};

enum { DOS_SEEK_SET = 0, DOS_SEEK_CUR = 1, DOS_SEEK_END = 2 };
enum { DOS_OPEN_READ = 0, DOS_OPEN_WRITE = 1, DOS_OPEN_READWRITE = 2 };

// File handles (INT 21h 3Dh, 3Ch, 3Fh, 40h, 42h, 3Eh).
int dos_open(const char* path, int access, int16_t* handle);
int dos_create(const char* path, uint16_t attributes, int16_t* handle);
int dos_read(int16_t handle, void* buffer, uint16_t count, uint16_t* done);
int dos_write(int16_t handle, const void* buffer, uint16_t count, uint16_t* done);
int dos_seek(int16_t handle, int32_t offset, int origin, int32_t* position);
// A plain copy without the data coming up to the program: dos_read_held
// leaves what it read (at most dos_held_room() bytes; 0: no such buffer
// now) in the DOS side's own buffer, a block of far memory on DOS, and
// dos_write_held writes it from there. Nothing else may read or write
// between the two.
uint16_t dos_held_room();
int dos_read_held(int16_t handle, uint16_t count, uint16_t* done);
int dos_write_held(int16_t handle, uint16_t count, uint16_t* done);
int dos_close(int16_t handle);
// Writes what DOS holds of the file to the disk (INT 21h 68h), so that a
// crash after a later rename finds the whole file.
int dos_commit(int16_t handle);

// Attributes by path (4300h, 4301h); date and time of a handle (5700h, 5701h).
int dos_get_attributes(const char* path, uint16_t* attributes);
int dos_set_attributes(const char* path, uint16_t attributes);
int dos_get_file_time(int16_t handle, uint16_t* date, uint16_t* time);
int dos_set_file_time(int16_t handle, uint16_t date, uint16_t time);

// Find first / find next (4Eh, 4Fh). `reserved` is the search state.
struct DosFind {
  uint8_t reserved[64];
  uint8_t attributes;
  uint16_t time;
  uint16_t date;
  uint32_t size;
  char name[13];  // bare 8.3 name, upper case
};
int dos_find_first(const char* pattern, uint16_t attributes, DosFind* find);
int dos_find_next(DosFind* find);
// A find first for a walk of the tree: what DOS_ATTR_DIRECTORY added to
// attributes finds, where a machine that knows a file from a directory
// without looking at it may leave the files out. The caller still checks
// each entry's attributes; dos_find_next goes on with it.
int dos_find_subdirectories(const char* pattern, uint16_t attributes, DosFind* find);
// Who the entry last found is on the host (device and inode), so that a walk
// of the tree knows a directory it has already been in through some other
// link. Both 0 where the file system has no links.
void dos_find_identity(const DosFind* find, uint64_t* device, uint64_t* inode);

int dos_delete(const char* path);
int dos_rename(const char* from, const char* to);
// Puts the file `from` in the place of the file `to` (or gives it that
// name when there is none). With keepAs the old `to` stays under that free
// name, else it goes. Here the name `to` is never missing on the way; DOS
// itself has no such call, and does it as two renames (56h), between which
// `to` is missing while both files stand beside it.
int dos_replace(const char* from, const char* to, const char* keepAs);
int dos_mkdir(const char* path);
int dos_rmdir(const char* path);
int dos_chdir(const char* path);
// Current directory of drive (0 = default, 1 = A, ...), without drive and
// leading backslash, as INT 21h 47h (64 bytes are enough).
int dos_getcwd(uint8_t drive, char* buffer);
// Current drive, 0 = A.
uint8_t dos_get_drive();
// Selects drive (0 = A); returns the number of logical drives. Selecting a
// missing drive leaves the current drive unchanged.
uint8_t dos_set_drive(uint8_t drive);
// Free space (36h) of drive (0 = default, 1 = A): returns 0 or an error.
int dos_free_space(uint8_t drive, uint16_t* sectorsPerCluster, uint16_t* freeClusters, uint16_t* bytesPerSector,
                   uint16_t* totalClusters);

void dos_version(uint8_t* major, uint8_t* minor);

// Environment block; nullptr when the variable is not set.
const char* dos_getenv(const char* name);

// Runs a command line through the command interpreter and waits.
int dos_run_command(const char* commandLine);

// Segment of the program's own prefix (PSP).
uint16_t dos_psp_segment();

// Text streams over handles: CR LF on disk, LF in memory. Modes "r", "w",
// "a+", "rb", "wb".
struct DosFile;
DosFile* dos_fopen(const char* path, const char* mode);
char* dos_fgets(char* buffer, int capacity, DosFile* file);  // line break kept
int dos_fputs(const char* text, DosFile* file);              // 0 or -1
int dos_fclose(DosFile* file);                               // 0 or -1
