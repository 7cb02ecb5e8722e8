// FAT12/FAT16 images: boot sector checks, the allocation table, directories
// and file contents, kept in memory and written back sector by sector.
#include "platform/pc/dos/fat_image.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace pc::fat {

namespace {

constexpr size_t kMaxImage = size_t(256) << 20;  // FAT16's largest volume with room to spare
constexpr uint8_t kDeleted = 0xE5;
constexpr uint8_t kLongName = 0x0F;
constexpr uint8_t kVolume = 0x08;
constexpr uint8_t kDirectory = 0x10;
constexpr int kBroken = 5;  // a chain that is not one: access denied, as DOS says of a bad FAT
constexpr int kDiskFull = 39;

uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t get32(const uint8_t* p) { return uint32_t(get16(p)) | uint32_t(get16(p + 2)) << 16; }
void put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}
bool power_of_two(uint32_t v) { return v && !(v & (v - 1)); }

std::string trim_blanks(const std::string& s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

}  // namespace

void to_83(const std::string& name, uint8_t out[11]) {
  std::memset(out, ' ', 11);
  if (name == "." || name == "..") {
    std::memcpy(out, name.data(), name.size());
    return;
  }
  size_t dot = name.find('.');
  std::string base = name.substr(0, dot), ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  std::memcpy(out, base.data(), base.size() < 8 ? base.size() : 8);
  std::memcpy(out + 8, ext.data(), ext.size() < 3 ? ext.size() : 3);
  if (out[0] == kDeleted) out[0] = 0x05;
}

std::string from_83(const uint8_t in[11]) {
  std::string base = trim_blanks(std::string(reinterpret_cast<const char*>(in), 8));
  std::string ext = trim_blanks(std::string(reinterpret_cast<const char*>(in) + 8, 3));
  if (!base.empty() && uint8_t(base[0]) == 0x05) base[0] = char(kDeleted);
  return ext.empty() ? base : base + "." + ext;
}

std::unique_ptr<Image> Image::open(const std::string& path, bool readOnly, std::string& error) {
  std::unique_ptr<Image> img(new Image());
  img->path_ = path;
  img->readOnly_ = readOnly;
  if (!img->load(error)) return nullptr;
  return img;
}

bool Image::reload(std::string& error) { return load(error); }

bool Image::load(std::string& error) {
  int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = path_ + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = path_ + ": not a disk image file";
    return false;
  }
  if (size_t(st.st_size) > kMaxImage) {
    ::close(fd);
    error = path_ + ": larger than a FAT16 volume";
    return false;
  }
  std::vector<uint8_t> bytes(size_t(st.st_size));
  size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += size_t(n);
  }
  ::close(fd);
  if (got != bytes.size()) {
    error = path_ + ": cannot be read";
    return false;
  }
  if (bytes.size() < 512) {
    error = path_ + ": too short for a boot sector (" + std::to_string(bytes.size()) + " bytes)";
    return false;
  }
  auto plausible = [](const uint8_t* p) {
    uint32_t bps = get16(p + 11);
    return bps >= 512 && bps <= 4096 && power_of_two(bps) && power_of_two(p[13]) && p[16] >= 1 && p[16] <= 2;
  };
  // A hard disk with a partition table: its first FAT12/FAT16 partition.
  size_t base = 0;
  if (!plausible(bytes.data()) && bytes[510] == 0x55 && bytes[511] == 0xAA) {
    // A table has status bytes 00h or 80h and some partition in it (a
    // diskette's boot sector may hold one for itself, from sector 0).
    bool table = true, any = false, fat = false;
    for (int i = 0; i < 4; ++i) {
      const uint8_t* part = bytes.data() + 446 + 16 * i;
      table = table && (part[0] == 0x00 || part[0] == 0x80);
      any = any || part[4] != 0;
      if (!fat && (part[4] == 0x01 || part[4] == 0x04 || part[4] == 0x06 || part[4] == 0x0E)) {
        fat = true;
        base = size_t(get32(part + 8)) * 512;
      }
    }
    if (!table) base = 0;
    if (table && any && (!fat || base + 512 > bytes.size())) {
      error = path_ + ": a partition table without a FAT12/FAT16 partition inside the file";
      return false;
    }
  }
  const uint8_t* b = bytes.data() + base;
  uint32_t bps = get16(b + 11), spc = b[13], reserved = get16(b + 14), fats = b[16];
  uint32_t rootEntries = get16(b + 17), total = get16(b + 19), perFat = get16(b + 22);
  if (total == 0) total = get32(b + 32);
  auto bad = [&](const std::string& why) {
    error = path_ + ": not a FAT12/FAT16 boot sector (" + why + ")";
    return false;
  };
  if (bps < 512 || bps > 4096 || !power_of_two(bps)) return bad("bytes per sector " + std::to_string(bps));
  if (!power_of_two(spc) || spc > 128) return bad("sectors per cluster " + std::to_string(spc));
  if (reserved == 0) return bad("no reserved sector");
  if (fats < 1 || fats > 2) return bad(std::to_string(fats) + " FAT copies");
  if (perFat == 0) return bad("no sectors per FAT (FAT32 is not supported)");
  if (rootEntries == 0 || rootEntries * 32 % bps != 0)
    return bad("root directory of " + std::to_string(rootEntries) + " entries");
  uint32_t rootSectors = rootEntries * 32 / bps;
  uint32_t meta = reserved + fats * perFat + rootSectors;
  if (total <= meta) return bad("volume of " + std::to_string(total) + " sectors");
  uint32_t clusters = (total - meta) / spc;
  if (clusters < 1) return bad("no data clusters");
  if (clusters >= 65525) return bad("FAT32 is not supported");
  int bits = clusters < 4085 ? 12 : 16;
  // The table must have an entry for every cluster.
  if (uint64_t(perFat) * bps * 8 / uint32_t(bits) < clusters + 2) return bad("FAT too small for its clusters");
  if (base + uint64_t(total) * bps > bytes.size()) {
    error = path_ + ": truncated: the volume has " + std::to_string(uint64_t(total) * bps) + " bytes, the file " +
            std::to_string(bytes.size() - base) + (base ? " after its partition's start" : "");
    return false;
  }
  data_ = std::move(bytes);
  dirty_.assign(data_.size() / bps + 1, 0);
  bytesPerSector_ = bps;
  sectorsPerCluster_ = spc;
  reservedSectors_ = reserved;
  fatCount_ = fats;
  rootEntries_ = rootEntries;
  sectorsPerFat_ = perFat;
  totalSectors_ = total;
  clusterBytes_ = bps * spc;
  clusterCount_ = clusters;
  fatBits_ = bits;
  endMark_ = bits == 12 ? 0xFF8 : 0xFFF8;
  base_ = base;
  fatStart_ = base + size_t(reserved) * bps;
  rootStart_ = fatStart_ + size_t(fats) * perFat * bps;
  dataStart_ = rootStart_ + size_t(rootSectors) * bps;
  allocHint_ = 2;
  return check_tree(error);
}

uint32_t Image::next(uint32_t c) const {
  const uint8_t* fat = &data_[fatStart_];
  if (fatBits_ == 16) return get16(fat + size_t(c) * 2);
  uint32_t v = get16(fat + size_t(c) * 3 / 2);
  return c & 1 ? v >> 4 : v & 0xFFF;
}

void Image::set_next(uint32_t c, uint32_t value) {
  for (uint32_t copy = 0; copy < fatCount_; ++copy) {
    size_t base = fatStart_ + size_t(copy) * sectorsPerFat_ * bytesPerSector_;
    uint8_t* fat = &data_[base];
    if (fatBits_ == 16) {
      put16(fat + size_t(c) * 2, value);
      mark(base + size_t(c) * 2, 2);
    } else {
      size_t at = size_t(c) * 3 / 2;
      uint32_t v = get16(fat + at);
      v = c & 1 ? (v & 0x000F) | (value & 0xFFF) << 4 : (v & 0xF000) | (value & 0xFFF);
      put16(fat + at, v);
      mark(base + at, 2);
    }
  }
}

bool Image::chain(uint32_t first, std::vector<uint32_t>& out) const {
  out.clear();
  uint32_t c = first;
  while (true) {
    if (!valid_cluster(c)) return false;
    if (out.size() >= clusterCount_) return false;  // longer than the disk: a loop
    out.push_back(c);
    uint32_t n = next(c);
    if (is_end(n)) return true;
    c = n;
  }
}

bool Image::dir_slots(uint32_t dir, std::vector<size_t>& out) const {
  out.clear();
  if (dir == 0) {
    for (uint32_t i = 0; i < rootEntries_; ++i) out.push_back(rootStart_ + size_t(i) * 32);
    return true;
  }
  std::vector<uint32_t> clusters;
  if (!chain(dir, clusters)) return false;
  for (uint32_t c : clusters)
    for (uint32_t i = 0; i < clusterBytes_ / 32; ++i) out.push_back(clusterOffset(c) + size_t(i) * 32);
  return true;
}

size_t Image::slot_offset(const EntryRef& r) const {
  std::vector<size_t> slots;
  if (!dir_slots(r.dirCluster, slots) || r.slot >= slots.size()) return 0;
  return slots[r.slot];
}

namespace {

Entry entry_from(const uint8_t* p, uint32_t dir, uint32_t slot) {
  Entry e;
  e.name = from_83(p);
  e.attributes = p[11];
  e.time = get16(p + 22);
  e.date = get16(p + 24);
  e.firstCluster = get16(p + 26);
  e.size = get32(p + 28);
  e.ref = {dir, slot};
  return e;
}

}  // namespace

int Image::list(uint32_t dir, std::vector<Entry>& out) const {
  out.clear();
  std::vector<size_t> slots;
  if (!dir_slots(dir, slots)) return kBroken;
  for (uint32_t i = 0; i < slots.size(); ++i) {
    const uint8_t* p = &data_[slots[i]];
    if (p[0] == 0) break;
    if (p[0] == kDeleted || (p[11] & 0x3F) == kLongName) continue;
    out.push_back(entry_from(p, dir, i));
  }
  return 0;
}

int Image::find(uint32_t dir, const std::string& name, Entry& out) const {
  std::vector<Entry> all;
  int err = list(dir, all);
  if (err) return err;
  for (Entry& e : all)
    if (!(e.attributes & kVolume) && e.name == name) {
      out = e;
      return 0;
    }
  return 2;
}

std::string Image::label() const {
  std::vector<Entry> all;
  if (list(0, all) == 0)
    for (const Entry& e : all)
      if ((e.attributes & (kVolume | kDirectory)) == kVolume) {
        const uint8_t* p = &data_[slot_offset(e.ref)];
        return trim_blanks(std::string(reinterpret_cast<const char*>(p), 11));
      }
  const uint8_t* b = data_.data() + base_;
  if (b[38] == 0x29) {
    std::string l = trim_blanks(std::string(reinterpret_cast<const char*>(b + 43), 11));
    if (l != "NO NAME") return l;
  }
  return "";
}

uint32_t Image::free_clusters() const {
  uint32_t n = 0;
  for (uint32_t c = 2; c < clusterCount_ + 2; ++c) n += next(c) == 0;
  return n;
}

void Image::mark(size_t offset, size_t length) {
  for (size_t s = offset / bytesPerSector_; s <= (offset + length - 1) / bytesPerSector_; ++s) dirty_[s] = 1;
}

int Image::flush() {
  if (readOnly_) return 0;
  int fd = -1;
  for (size_t s = 0; s < dirty_.size(); ++s) {
    if (!dirty_[s]) continue;
    size_t run = s;
    while (run < dirty_.size() && dirty_[run]) dirty_[run++] = 0;
    if (fd < 0) fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return 29;
    size_t at = s * bytesPerSector_, len = (run - s) * bytesPerSector_;
    if (at + len > data_.size()) len = data_.size() - at;
    if (::pwrite(fd, &data_[at], len, off_t(at)) != ssize_t(len)) {
      ::close(fd);
      return 29;  // write fault
    }
    s = run;
  }
  if (fd >= 0) ::close(fd);
  return 0;
}

// Walks every directory from the root: each chain must end inside the disk
// and no cluster may belong to two chains.
bool Image::check_tree(std::string& error) const {
  std::vector<uint8_t> owner(clusterCount_ + 2, 0);
  std::vector<uint32_t> pending = {0};
  std::vector<uint32_t> clusters;
  auto claim = [&](uint32_t first, const std::string& what) {
    if (!chain(first, clusters)) {
      error = path_ + ": " + what + ": its cluster chain is broken or loops";
      return false;
    }
    for (uint32_t c : clusters) {
      if (owner[c]) {
        error = path_ + ": " + what + ": cluster " + std::to_string(c) + " belongs to another file too (cross-linked)";
        return false;
      }
      owner[c] = 1;
    }
    return true;
  };
  size_t walked = 0;
  while (!pending.empty()) {
    uint32_t dir = pending.back();
    pending.pop_back();
    if (++walked > clusterCount_ + 1) {
      error = path_ + ": directories nest in a loop";
      return false;
    }
    std::vector<Entry> entries;
    if (list(dir, entries) != 0) {
      error = path_ + ": a directory's cluster chain is broken or loops";
      return false;
    }
    for (const Entry& e : entries) {
      if (e.name == "." || e.name == ".." || (e.attributes & kVolume)) continue;
      if (e.firstCluster == 0) {
        if (e.attributes & kDirectory) {
          error = path_ + ": directory " + e.name + " has no clusters";
          return false;
        }
        continue;
      }
      if (!claim(e.firstCluster, e.name)) return false;
      if (!(e.attributes & kDirectory) && uint64_t(clusters.size()) * clusterBytes_ < e.size) {
        error = path_ + ": " + e.name + ": shorter chain than its size";
        return false;
      }
      if (e.attributes & kDirectory) pending.push_back(e.firstCluster);
    }
  }
  return true;
}

uint32_t Image::allocate(uint32_t after) {
  for (uint32_t i = 0; i < clusterCount_; ++i) {
    uint32_t c = 2 + (allocHint_ - 2 + i) % clusterCount_;
    if (next(c) != 0) continue;
    set_next(c, endMark_ | 0x7);
    if (after) set_next(after, c);
    allocHint_ = c;
    return c;
  }
  return 0;
}

bool Image::grow_directory(uint32_t dir) {
  std::vector<uint32_t> clusters;
  if (dir == 0 || !chain(dir, clusters)) return false;
  uint32_t c = allocate(clusters.back());
  if (!c) return false;
  std::memset(cluster_data(c), 0, clusterBytes_);
  mark(clusterOffset(c), clusterBytes_);
  return true;
}

int Image::create(uint32_t dir, const std::string& name, uint8_t attributes, uint16_t date, uint16_t time, Entry& out) {
  if (readOnly_) return 19;
  std::vector<size_t> slots;
  if (!dir_slots(dir, slots)) return kBroken;
  uint32_t slot = 0;
  while (slot < slots.size() && data_[slots[slot]] != 0 && data_[slots[slot]] != kDeleted) ++slot;
  if (slot == slots.size()) {
    if (dir == 0) return 5;  // the root holds what it holds
    if (!grow_directory(dir)) return kDiskFull;
    dir_slots(dir, slots);
  }
  uint32_t first = 0;
  if (attributes & kDirectory) {
    first = allocate(0);
    if (!first) return kDiskFull;
    uint8_t* p = cluster_data(first);
    std::memset(p, 0, clusterBytes_);
    for (int i = 0; i < 2; ++i) {
      uint8_t* d = p + i * 32;
      to_83(i ? ".." : ".", d);
      d[11] = kDirectory;
      put16(d + 22, time);
      put16(d + 24, date);
      put16(d + 26, i ? dir : first);
    }
    mark(clusterOffset(first), clusterBytes_);
  }
  uint8_t* p = &data_[slots[slot]];
  bool wasEnd = p[0] == 0;
  std::memset(p, 0, 32);
  to_83(name, p);
  p[11] = attributes;
  put16(p + 22, time);
  put16(p + 24, date);
  put16(p + 26, first);
  mark(slots[slot], 32);
  // The slot after a former end marker must now end the directory.
  if (wasEnd && slot + 1 < slots.size() && data_[slots[slot + 1]] != 0) {
    data_[slots[slot + 1]] = 0;
    mark(slots[slot + 1], 1);
  }
  out = entry_from(p, dir, slot);
  return flush();
}

int Image::update(const Entry& e) {
  if (readOnly_) return 19;
  size_t at = slot_offset(e.ref);
  if (!at) return kBroken;
  uint8_t* p = &data_[at];
  to_83(e.name, p);
  p[11] = e.attributes;
  put16(p + 22, e.time);
  put16(p + 24, e.date);
  put16(p + 26, e.firstCluster);
  put32(p + 28, e.attributes & kDirectory ? 0 : e.size);
  mark(at, 32);
  return flush();
}

int Image::remove(const Entry& e) {
  if (readOnly_) return 19;
  size_t at = slot_offset(e.ref);
  if (!at) return kBroken;
  std::vector<uint32_t> clusters;
  if (e.firstCluster && chain(e.firstCluster, clusters))
    for (uint32_t c : clusters) set_next(c, 0);
  data_[at] = kDeleted;
  mark(at, 1);
  return flush();
}

int Image::rename(Entry& e, uint32_t newDir, const std::string& newName) {
  if (readOnly_) return 19;
  if (newDir == e.ref.dirCluster) {
    e.name = newName;
    return update(e);
  }
  Entry moved;
  int err = create(newDir, newName, uint8_t(e.attributes & ~kDirectory), e.date, e.time, moved);
  if (err) return err;
  moved.attributes = e.attributes;
  moved.size = e.size;
  moved.firstCluster = e.firstCluster;
  size_t old = slot_offset(e.ref);
  if (!old) return kBroken;
  data_[old] = kDeleted;
  mark(old, 1);
  if ((e.attributes & kDirectory) && e.firstCluster) {
    uint8_t* dotdot = cluster_data(e.firstCluster) + 32;
    put16(dotdot + 26, newDir);
    mark(clusterOffset(e.firstCluster) + 32, 32);
  }
  e = moved;
  return update(e);
}

int Image::read(const Entry& e, uint32_t offset, void* buffer, uint32_t count, uint32_t& done) const {
  done = 0;
  if (offset >= e.size || count == 0) return 0;
  if (count > e.size - offset) count = e.size - offset;
  std::vector<uint32_t> clusters;
  if (!chain(e.firstCluster, clusters)) return kBroken;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  while (done < count) {
    uint32_t at = offset + done;
    size_t index = at / clusterBytes_;
    if (index >= clusters.size()) return done ? 0 : kBroken;
    uint32_t within = at % clusterBytes_;
    uint32_t n = clusterBytes_ - within;
    if (n > count - done) n = count - done;
    std::memcpy(out + done, cluster_data(clusters[index]) + within, n);
    done += n;
  }
  return 0;
}

int Image::write(Entry& e, uint32_t offset, const void* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  if (readOnly_) return 19;
  std::vector<uint32_t> clusters;
  if (e.firstCluster && !chain(e.firstCluster, clusters)) return kBroken;
  uint64_t end = uint64_t(offset) + count;
  if (end > 0xFFFFFFFFu) return 5;
  // Clusters up to the end of the write; what DOS does not reach is zero.
  bool full = false;
  while (uint64_t(clusters.size()) * clusterBytes_ < end) {
    uint32_t c = allocate(clusters.empty() ? 0 : clusters.back());
    if (!c) {
      full = true;
      break;
    }
    std::memset(cluster_data(c), 0, clusterBytes_);
    mark(clusterOffset(c), clusterBytes_);
    if (clusters.empty()) e.firstCluster = c;
    clusters.push_back(c);
  }
  uint64_t room = uint64_t(clusters.size()) * clusterBytes_;
  uint32_t writable = full ? (room > offset ? uint32_t(room - offset) : 0) : count;
  if (writable > count) writable = count;
  const uint8_t* in = static_cast<const uint8_t*>(buffer);
  while (done < writable) {
    uint32_t at = offset + done;
    uint32_t within = at % clusterBytes_;
    uint32_t n = clusterBytes_ - within;
    if (n > writable - done) n = writable - done;
    uint32_t c = clusters[at / clusterBytes_];
    std::memcpy(cluster_data(c) + within, in + done, n);
    mark(clusterOffset(c) + within, n);
    done += n;
  }
  uint32_t reached = offset + done;
  if (reached > e.size && (done > 0 || !full)) e.size = reached;
  // The gap between the old end and the offset stays zero (set above).
  return update(e);
}

int Image::truncate(Entry& e, uint32_t size) {
  if (readOnly_) return 19;
  if (size >= e.size) {
    if (size == e.size) return 0;
    uint32_t done = 0;
    // Growing by a write of nothing at a far position: zeros up to it.
    std::vector<uint8_t> zeros(size - e.size, 0);
    int err = write(e, e.size, zeros.data(), uint32_t(zeros.size()), done);
    return err;
  }
  std::vector<uint32_t> clusters;
  if (e.firstCluster && !chain(e.firstCluster, clusters)) return kBroken;
  size_t keep = (size + clusterBytes_ - 1) / clusterBytes_;
  for (size_t i = keep; i < clusters.size(); ++i) set_next(clusters[i], 0);
  if (keep == 0) e.firstCluster = 0;
  else if (keep < clusters.size()) set_next(clusters[keep - 1], endMark_ | 0x7);
  e.size = size;
  return update(e);
}

}  // namespace pc::fat
