// Find first / find next. The matches are gathered at find-first into one
// of a few search slots; the caller's DosFind only says which slot and how
// far it got, so copies of it and abandoned searches stay harmless.
#include <cstring>

#include "platform/dos.h"
#include "platform/pc/dos/dos_state.h"
#include "platform/pc/dos/volume.h"
#include "platform/pc/machine.h"

using namespace pc::dos;

namespace {

// Marks a DosFind that a successful find-first has filled in; dos_find_next refuses a block
// without it.
constexpr uint8_t kMagic = 'F';

// Numbers are stored byte by byte, lowest first, because they sit at odd offsets in the reserved
// area where a direct 32-bit store could be misaligned.
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint32_t get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void put64(uint8_t* p, uint64_t v) {
  put32(p, uint32_t(v));
  put32(p + 4, uint32_t(v >> 32));
}
uint64_t get64(const uint8_t* p) { return uint64_t(get32(p)) | uint64_t(get32(p + 4)) << 32; }

// The mark is at 0, the slot at 1, the generation at 5 and the next position at 9. Device and
// inode take 8 bytes each from 16, so the area must hold at least 32.
constexpr size_t kIdentityAt = 16;  // after the slot, generation and position

// Writes nothing below the identity, so the search state in front of it survives each step.
void fill(DosFind* f, const pc::DirEntry& e) {
  f->attributes = e.attributes;
  f->time = e.time;
  f->date = e.date;
  f->size = e.size;
  std::memcpy(f->name, e.name, sizeof f->name);
  put64(f->reserved + kIdentityAt, e.device);
  put64(f->reserved + kIdentityAt + 8, e.inode);
}

pc::DirEntry make_entry(const VolumeEntry& v) {
  pc::DirEntry d;
  // Twelve characters are the longest 8.3 name: eight, the dot and three.
  std::memcpy(d.name, v.name.data(), v.name.size() < 12 ? v.name.size() : 12);
  d.attributes = v.attributes;
  d.date = v.date;
  d.time = v.time;
  d.size = v.size;
  d.device = v.device;
  d.inode = v.inode;
  return d;
}

int find_first(const char* pattern, uint16_t attributes, DosFind* find, bool directoriesOnly) {
  pc::Machine& m = pc::current();
  pc::DosState& s = *m.dos;
  if (!find) return 1;
  // Clears the mark first, so after a failed find-first a find-next on the same block ends with 18
  // and does not continue an older search.
  std::memset(find->reserved, 0, sizeof find->reserved);
  DosPath p;
  int err = parse_path(s, pattern, true, p);
  if (err) return err;
  pc::Disk* disk = nullptr;
  err = drive_ready(m, p.drive, false, &disk);
  if (err) return err;
  Volume* volume = volume_of(s, *disk);
  if (!volume->ready()) return 21;
  if (p.parts.empty() || p.trailingSeparator) return 18;
  char pf[11];
  pattern_to_fcb(p.parts.back(), pf);
  std::vector<VolumeEntry> entries;
  if (volume->list(p, pf, directoriesOnly, entries) != 0) return 3;

  std::vector<pc::DirEntry> found;
  // An entry is found when each of its hidden, system and directory bits
  // is asked for; read-only and archive never matter.
  const uint8_t special = DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_DIRECTORY;
  for (const VolumeEntry& e : entries) {
    if (e.attributes & DOS_ATTR_VOLUME) {
      if (attributes & DOS_ATTR_VOLUME) found.push_back(make_entry(e));
      continue;
    }
    // Asking for exactly the volume attribute returns labels and nothing else.
    if (attributes == DOS_ATTR_VOLUME) continue;
    // The dot entries depend on the directory bit alone; their other attributes are not looked at.
    if (e.name == "." || e.name == "..") {
      if (attributes & DOS_ATTR_DIRECTORY) found.push_back(make_entry(e));
      continue;
    }
    if (directoriesOnly && !(e.attributes & DOS_ATTR_DIRECTORY)) continue;
    // A file that is both hidden and system, searched with only hidden asked for, still has its
    // system bit left over here and is skipped.
    if (e.attributes & special & ~attributes) continue;
    found.push_back(make_entry(e));
  }
  // An empty result takes no slot, so it pushes out no earlier search.
  if (found.empty()) return 18;

  // Slots are used in turn, so a new search overwrites the oldest one. The first search from a
  // counter of 0 gets slot 0 and generation 1.
  uint32_t slot = s.searchCounter % pc::kSearchSlots;
  uint32_t generation = ++s.searchCounter;
  // Generation 0 is skipped when the counter wraps, as dos_find_next treats it as invalid.
  if (generation == 0) generation = ++s.searchCounter;
  s.searches[slot].generation = generation;
  s.searches[slot].entries = std::move(found);
  find->reserved[0] = kMagic;
  put32(find->reserved + 1, slot);
  put32(find->reserved + 5, generation);
  // The next position starts at 1 because entry 0 is returned right here.
  put32(find->reserved + 9, 1);
  fill(find, s.searches[slot].entries[0]);
  return 0;
}

}  // namespace

int dos_find_first(const char* pattern, uint16_t attributes, DosFind* find) {
  return find_first(pattern, attributes, find, false);
}

int dos_find_subdirectories(const char* pattern, uint16_t attributes, DosFind* find) {
  // The added directory bit lets directories through the attribute filter; hidden or system ones
  // must still be asked for.
  return find_first(pattern, attributes | DOS_ATTR_DIRECTORY, find, true);
}

int dos_find_next(DosFind* find) {
  pc::DosState& s = *pc::current().dos;
  if (!find || find->reserved[0] != kMagic) return 18;
  uint32_t slot = get32(find->reserved + 1);
  uint32_t generation = get32(find->reserved + 5);
  uint32_t next = get32(find->reserved + 9);
  // The slot number comes from the caller's memory, so it is checked before it is used as an
  // index.
  if (slot >= uint32_t(pc::kSearchSlots) || generation == 0) return 18;
  pc::SearchSlot& ss = s.searches[slot];
  // A different generation means a newer search has taken the slot. At the end the position is not
  // moved, so further calls keep returning 18.
  if (ss.generation != generation || next >= ss.entries.size()) return 18;
  fill(find, ss.entries[next]);
  put32(find->reserved + 9, next + 1);
  return 0;
}

void dos_find_identity(const DosFind* find, uint64_t* device, uint64_t* inode) {
  uint64_t dev = 0, ino = 0;
  // Reads only the caller's block, not the search slot, so the identity of the last match is still
  // there after the slot has been reused. Without the mark both numbers are 0.
  if (find && find->reserved[0] == kMagic) {
    dev = get64(find->reserved + kIdentityAt);
    ino = get64(find->reserved + kIdentityAt + 8);
  }
  if (device) *device = dev;
  if (inode) *inode = ino;
}
