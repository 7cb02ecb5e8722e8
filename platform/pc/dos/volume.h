// Where a disk's bytes live. The DOS layer (dos_files.cpp, dos_find.cpp)
// parses paths, keeps the handle table, answers for the devices and raises
// the critical errors of the drive; a Volume only stores: a host directory
// (HostVolume) or a FAT image file (FatVolume). Paths come parsed, as the
// components from the root; results are 0 or a DOS error code.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/pc/dos/dos_state.h"

namespace pc::dos {

struct VolumeEntry {
  std::string name;  // bare 8.3 name
  uint8_t attributes = 0;
  uint16_t date = 0, time = 0;
  uint32_t size = 0;
  uint64_t device = 0, inode = 0;  // who it is, to know a directory met twice; 0 when no links exist
};

// An open file; positions are the file's own.
class VolumeFile {
 public:
  virtual ~VolumeFile() = default;
  virtual int read(void* buffer, uint16_t count, uint16_t* done) = 0;
  // A write of nothing sets the end of the file at the position. A full
  // disk writes what fits and reports that much.
  virtual int write(const void* buffer, uint16_t count, uint16_t* done) = 0;
  virtual int seek(int32_t offset, int origin, int32_t* position) = 0;
  virtual int get_time(uint16_t* date, uint16_t* time) = 0;
  virtual int set_time(uint16_t date, uint16_t time) = 0;
  virtual int commit() = 0;
  virtual int close() = 0;
};

class Volume {
 public:
  virtual ~Volume() = default;
  // The disk can be used now (a host directory is there, an image loaded).
  virtual bool ready() = 0;
  // What is known of the disk may be stale: the disk went out and in, or a
  // child program ran.
  virtual void forget() = 0;
  virtual std::string label() = 0;
  virtual int free_space(int64_t& freeBytes, int64_t& totalBytes, uint32_t& clusterBytes) = 0;

  // parts[0..count) name an existing directory: 0, else 3.
  virtual int find_directory(const DosPath& p, size_t count) = 0;
  // The entry the whole path names (the root is a directory).
  virtual int stat(const DosPath& p, VolumeEntry& out) = 0;
  // The entries of the directory parts[0..size-1) that the pattern (11
  // characters) takes: the volume label first (attribute 08h, in the root
  // only), "." and ".." in a subdirectory, then the rest sorted by name;
  // with directoriesOnly the plain files may be left out. 3 when the
  // directory is not there.
  virtual int list(const DosPath& p, const char pattern[11], bool directoriesOnly, std::vector<VolumeEntry>& out) = 0;

  virtual int open(const DosPath& p, int access, bool diskWritable, std::unique_ptr<VolumeFile>& out) = 0;
  virtual int create(const DosPath& p, uint16_t attributes, std::unique_ptr<VolumeFile>& out) = 0;
  virtual int set_attributes(const DosPath& p, uint16_t attributes) = 0;
  virtual int remove(const DosPath& p) = 0;
  virtual int rename(const DosPath& from, const DosPath& to) = 0;
  // `to` takes `from`'s file in one step; the old `to` is kept as keepAs
  // (when given and `to` existed) or dropped.
  virtual int replace(const DosPath& from, const DosPath& to, const DosPath* keepAs) = 0;
  virtual int make_directory(const DosPath& p) = 0;
  virtual int remove_directory(const DosPath& p) = 0;

  // A host file with the entry's contents for a host program (an archiver,
  // a child program): the file itself, or a copy; "" when there is none.
  virtual std::string host_file(const DosPath& p) = 0;
};

// The disk's volume, made on first use.
Volume* volume_of(DosState& s, Disk& d);
// What the volumes know may be stale (a child program ran).
void forget_volumes(DosState& s);
std::unique_ptr<Volume> make_host_volume(DosState& s, Disk& d);
std::unique_ptr<Volume> make_fat_volume(DosState& s, Disk& d);

}  // namespace pc::dos
