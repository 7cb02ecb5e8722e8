// A FAT12 or FAT16 disk image (a diskette from 360 KB to 2.88 MB, or a
// hard disk, with a partition table (its first FAT partition) or without),
// read and written in place.
// The image is checked when it is opened: a boot sector that does not
// describe a FAT volume, a file shorter than its volume, and directory
// chains that loop, leave the volume or share clusters are refused there,
// with a message. Later faults (a file's chain broken by another writer)
// come back as DOS errors. Every change is written to the image file before
// the call that made it returns.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pc::fat {

// Where a directory entry lives: its directory (0 = the root) and slot.
struct EntryRef {
  uint32_t dirCluster = 0;
  uint32_t slot = 0;
};

struct Entry {
  std::string name;  // "NAME.EXT" as DOS shows it
  uint8_t attributes = 0;
  uint16_t date = 0, time = 0;
  uint32_t size = 0;
  uint32_t firstCluster = 0;  // 0: no clusters yet
  EntryRef ref;
};

class Image {
 public:
  // Opens the image; nullptr with a reason in `error` when it is not a
  // usable FAT volume. A read-only image is never written.
  static std::unique_ptr<Image> open(const std::string& path, bool readOnly, std::string& error);
  // Reads the file again (another process may have changed it).
  bool reload(std::string& error);

  const std::string& path() const { return path_; }
  int fat_bits() const { return fatBits_; }
  // The volume label from the root directory (else the boot sector's).
  std::string label() const;
  uint32_t cluster_bytes() const { return clusterBytes_; }
  uint32_t cluster_count() const { return clusterCount_; }
  uint32_t free_clusters() const;
  uint32_t bytes_per_sector() const { return bytesPerSector_; }
  uint32_t sectors_per_cluster() const { return sectorsPerCluster_; }

  // Directory operations; `dir` is a directory's first cluster, 0 for the
  // root. Results are 0 or a DOS error code.
  int list(uint32_t dir, std::vector<Entry>& out) const;
  int find(uint32_t dir, const std::string& name, Entry& out) const;
  // A new entry (file of size 0 or, with the directory bit, a directory
  // with its "." and ".."). 5 when the directory cannot take one more entry
  // (a full root) and 39 when the disk is full.
  int create(uint32_t dir, const std::string& name, uint8_t attributes, uint16_t date, uint16_t time, Entry& out);
  // Writes the entry's name, attributes, date, time, size and first cluster.
  int update(const Entry& e);
  // Frees the entry's clusters and marks it deleted.
  int remove(const Entry& e);
  // Moves the entry to another name or directory (a directory's ".." is set
  // to its new parent).
  int rename(Entry& e, uint32_t newDir, const std::string& newName);

  // File contents. `done` is what was moved; a write that meets a full disk
  // writes what fits. The entry's size and first cluster follow the write.
  int read(const Entry& e, uint32_t offset, void* buffer, uint32_t count, uint32_t& done) const;
  int write(Entry& e, uint32_t offset, const void* buffer, uint32_t count, uint32_t& done);
  int truncate(Entry& e, uint32_t size);

  // Everything changed so far goes to the image file (each call above
  // already does this).
  int flush();

 private:
  Image() = default;
  bool load(std::string& error);
  uint32_t next(uint32_t cluster) const;
  void set_next(uint32_t cluster, uint32_t value);
  bool is_end(uint32_t value) const { return value >= endMark_; }
  bool valid_cluster(uint32_t c) const { return c >= 2 && c < clusterCount_ + 2; }
  // The clusters of a chain; false when it is broken or loops.
  bool chain(uint32_t first, std::vector<uint32_t>& out) const;
  uint8_t* cluster_data(uint32_t c) { return &data_[clusterOffset(c)]; }
  const uint8_t* cluster_data(uint32_t c) const { return &data_[clusterOffset(c)]; }
  size_t clusterOffset(uint32_t c) const { return dataStart_ + size_t(c - 2) * clusterBytes_; }
  // The byte offsets of a directory's 32-byte slots.
  bool dir_slots(uint32_t dir, std::vector<size_t>& out) const;
  size_t slot_offset(const EntryRef& r) const;
  uint32_t allocate(uint32_t after);  // 0 when the disk is full
  void mark(size_t offset, size_t length);
  bool check_tree(std::string& error) const;
  bool grow_directory(uint32_t dir);

  std::string path_;
  bool readOnly_ = false;
  std::vector<uint8_t> data_;
  std::vector<uint8_t> dirty_;  // per sector
  int fatBits_ = 12;
  uint32_t bytesPerSector_ = 512, sectorsPerCluster_ = 1, reservedSectors_ = 1, fatCount_ = 2;
  uint32_t rootEntries_ = 224, sectorsPerFat_ = 9, totalSectors_ = 2880;
  uint32_t clusterBytes_ = 512, clusterCount_ = 0, endMark_ = 0xFF8;
  size_t base_ = 0;  // where the volume starts: its partition's first byte
  size_t fatStart_ = 0, rootStart_ = 0, dataStart_ = 0;
  mutable uint32_t allocHint_ = 2;
};

// The 11-byte blank-padded form of a DOS name ("README.TXT" ->
// "README  TXT") and back.
void to_83(const std::string& name, uint8_t out[11]);
std::string from_83(const uint8_t in[11]);

}  // namespace pc::fat
