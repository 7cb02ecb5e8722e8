// The DOS side of the emulated PC: drives and their disk sets, open handles,
// find-first searches, the environment. Everything lives in one DosState per
// machine; the helpers below are shared by the dos/*.cpp files only.
#pragma once
#include <spawn.h>
#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos.h"

namespace pc {

struct Machine;
namespace dos {
class Volume;
class VolumeFile;
}  // namespace dos

struct Disk {
  std::string mountPath;  // host directory as given; empty = "no disk"
  std::string root;       // its canonical path, found on first use
  std::string label;      // upper case, at most 11 characters; empty = none (an image's: read from it)
  bool readOnly = false;
  int64_t freeBytes = -1;               // what is left of a free= figure; -1 = ask the host
  int64_t totalBytes = -1;              // the free= figure as mounted
  bool createOnUse = false;             // mountPath is made on first use when missing
  bool rootChecked = false;             // root seen to be a directory since the disk went in
  bool image = false;                   // mountPath is a FAT image file, not a directory
  std::shared_ptr<dos::Volume> volume;  // where the bytes live, made on first use
};

struct Drive {
  bool present = false;     // the letter exists (mounted or --empty)
  std::vector<Disk> disks;  // a floppy's set; one disk for the other drives
  int inserted = -1;        // index into disks, -1 = drive empty
  std::string cwd;          // "DIR\SUB": no drive, no leading backslash
};

enum class HandleKind : uint8_t { Free, File, Null, Console };

struct OpenFile {
  HandleKind kind = HandleKind::Free;
  int access = DOS_OPEN_READ;
  bool diskWritable = true;               // false on a write-protected disk: the file is read-only
  int drive = 0, disk = 0;                // where it was opened, to notice a disk change
  std::unique_ptr<dos::VolumeFile> file;  // for HandleKind::File
};

struct DirEntry {
  char name[13] = {};
  uint8_t attributes = 0;
  uint16_t time = 0, date = 0;
  uint32_t size = 0;
  uint64_t device = 0, inode = 0;
};

// The host names of one directory that fold to a DOS name without being it
// (readme.txt for README.TXT), each list in byte order. Names this layer
// creates are upper case, so its own creates leave the index as it is; it
// stands while the directory's mtime is the one seen last.
struct NameIndex {
  struct timespec mtime {};
  bool trusted = false;  // false: scan the directory again at the next miss
  std::map<std::string, std::vector<std::string>> folded;
};

struct HostEntryCache {
  std::string hostPath;
  struct stat st;
};

struct SearchSlot {
  uint32_t generation = 0;
  std::vector<DirEntry> entries;
};

constexpr int kHandleCount = 20;  // the default handle table of a DOS process
constexpr int kFirstFileHandle = 5;
constexpr int kSearchSlots = 32;

struct DosState {
  DosState() = default;
  DosState(const DosState&) = delete;
  DosState& operator=(const DosState&) = delete;
  ~DosState();  // closes what the program left open

  Drive drives[26];
  uint8_t currentDrive = 0;
  std::vector<std::pair<std::string, std::string>> env;
  uint16_t psp = 0x1000;
  OpenFile handles[kHandleCount];
  SearchSlot searches[kSearchSlots];
  uint32_t searchCounter = 0;
  // Attribute bits kept here when the host refuses extended attributes.
  std::map<std::pair<uint64_t, uint64_t>, uint8_t> attrFallback;
  bool xattrDisabled = false;  // behave as on a host without xattrs (tests)
  // Name indexes by host directory; forgotten at a disk change and after a
  // child program, which may have changed anything.
  std::map<std::string, NameIndex> nameIndexes;
  // Directories already walked to, by drive and DOS path ("C:APP\BIN"):
  // the walk is done again only after a disk change, a child program or
  // this layer's own removal or renaming of a directory.
  std::map<std::string, HostEntryCache> resolved;
  // The DOS names of the directory read last, as its mtime then was.
  struct ListedName {
    std::string dosName, hostName;
    unsigned char type;  // the kernel's d_type, DT_UNKNOWN when it does not say
  };
  struct Listing {
    std::string dir;
    struct timespec mtime {};
    bool settled = false;  // the mtime was old enough to stand for the names
    std::vector<ListedName> names;
    int fd = -1;  // the directory, kept open to be looked at again cheaply
  } listing;
  int batchDepth = 0;
  // The keyboard as the command interpreter sees it while a child runs
  // (the PC's own, from bios.h); tests put their own here.
  bool (*keyWaiting)() = nullptr;
  int (*readKey)() = nullptr;
};

namespace dos {

// A DOS path taken apart: drive (0 = A) and the canonical components from
// the root, "." and ".." already applied, names upper case and cut to 8.3.
struct DosPath {
  int drive = 0;
  std::vector<std::string> parts;
  bool trailingSeparator = false;
};

// Names (dos_names.cpp).
bool valid_name_char(unsigned char c);
// Normalises one component as DOS does (upper case, base and extension cut
// to 8 and 3). Returns 0 or a DOS error (3 for forbidden characters, 2 for
// wildcards when they are not allowed).
int normalize_component(const std::string& in, bool allowWildcards, std::string& out);
// A host directory entry's DOS name: upper-cased; false when the host name
// is not already a valid 8.3 name (such entries are invisible).
bool host_name_to_dos(const char* hostName, std::string& out);
// 11-character blank-padded forms and DOS wildcard matching.
void name_to_fcb(const std::string& name, char fcb[11]);
void pattern_to_fcb(const std::string& pattern, char fcb[11]);
// A volume label as find-first reports it: more than 8 characters come back
// as name and extension. fcb gets its 11-character form.
std::string label_as_name(const std::string& label, char fcb[11]);
bool fcb_match(const char pattern[11], const char name[11]);
// Splits and canonicalises a path against the drive's current directory.
// The last component may hold wildcards when allowWildcards is set.
int parse_path(const DosState& s, const char* path, bool allowWildcards, DosPath& out);
std::string join_parts(const std::vector<std::string>& parts, size_t count);
std::string upper(std::string s);

// Host side (dos_host.cpp).
struct HostEntry {
  std::string dosName;
  std::string entryPath;  // the entry in its host directory (a symlink stays one)
  std::string hostPath;   // what it names, canonical, inside the drive
  struct stat st;         // of hostPath
  int attrBits = -1;      // get_attr_bits of it when already read, else -1
};
// The canonical root of the inserted disk, or nullptr when none is usable.
const std::string* disk_root(Disk& d);
bool inside_root(const std::string& root, const std::string& path);
// Visible entries of a host directory, one per DOS name, sorted by name.
// Visible entries of a host directory whose DOS names the pattern (11
// characters, as pattern_to_fcb makes) takes, one per DOS name, sorted.
// With directoriesOnly, a name the kernel says is a plain file is left out
// unlooked-at (a tree walk needs only the directories).
std::vector<HostEntry> list_directory(DosState& s, const std::string& root, const std::string& dir,
                                      const char pattern[11], bool directoriesOnly = false);
// Finds the visible entry with this DOS name; false when there is none.
bool lookup(DosState& s, const std::string& root, const std::string& dir, const std::string& dosName, HostEntry& out);
// This layer changed the directory itself: by an upper-case name only
// (the index stands), or otherwise (it is built again when next needed).
void noted_own_change(DosState& s, const std::string& dir, bool upperCaseOnly);
// A directory this layer has just made: empty, its index complete.
void noted_new_directory(DosState& s, const std::string& dir);
// Walks parts[0..count) from the root; each must be a visible directory
// except possibly the last. Returns 0, 3 (a directory missing) or 2 (the
// last is missing).
int resolve(DosState& s, const std::string& root, const DosPath& p, size_t count, HostEntry& out);
// A directory found by its DOS path ("C:APP\BIN") without the walk, as a
// listing of its parent found it.
void remember_directory(DosState& s, const std::string& key, const HostEntry& e);
// Forgets what was learnt of the host's directories.
void forget_host_state(DosState& s);
// Attribute bits 02h, 04h and 20h of a host entry.
uint8_t get_attr_bits(DosState& s, const std::string& path, const struct stat& st);
bool set_attr_bits(DosState& s, const std::string& path, const struct stat& st, uint8_t bits);
void forget_attr_bits(DosState& s, const struct stat& st);
// The DOS attribute byte of an entry (read-only from the host write bits).
uint8_t dos_attributes(DosState& s, const HostEntry& e);
void pack_time(int64_t seconds, uint16_t* date, uint16_t* time);
int64_t unpack_time(uint16_t date, uint16_t time);
int errno_to_dos(int err);

// Media (dos_files.cpp): checks that the drive exists and has a disk, and
// for a write that the disk is writable, raising INT 24h as DOS does.
// Returns 0 or the DOS error; *disk is the inserted disk.
int drive_ready(Machine& m, int drive, bool write, Disk** disk);
// Host path of an existing DOS path, resolving through the mounts (for a
// file on an image, a host copy of it); "" when the path does not name a
// visible entry on an inserted disk.
std::string host_path(Machine& m, const char* dosPath);
// Host path for a command argument: the existing part resolved, the rest
// appended as DOS names. "" when it is not a usable DOS path.
std::string host_path_for_argument(Machine& m, const char* dosPath);
// The write of INT 21h function 40h itself, below the vector.
int write_handle(Machine& m, int16_t handle, const void* buffer, uint16_t count, uint16_t* done);
// Writes bytes to handle 1 through the INT 21h vector, as a program does.
void write_console(const void* data, size_t count);

// Keyboard hooks for child programs (command.cpp).
void init_keyboard_hooks(DosState& s);
// A host child starts clean: default signal handling, nothing blocked, a
// session of its own (command.cpp).
void spawn_in_own_session(posix_spawnattr_t& attr);

}  // namespace dos
}  // namespace pc
