// A disk that is a FAT image file: paths walked through its directories,
// files read and written in its clusters, the label and free space its own.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <ctime>

#include "platform/dos.h"
#include "platform/pc/dos/fat_image.h"
#include "platform/pc/dos/volume.h"

namespace pc::dos {

namespace {

// The attribute bits a caller may set. Masking with these keeps the directory and volume bits out,
// so create and set_attributes cannot turn a file into something else.
constexpr uint8_t kKeptBits = DOS_ATTR_READONLY | DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_ARCHIVE;

void now(uint16_t* date, uint16_t* time) { pack_time(int64_t(std::time(nullptr)), date, time); }

VolumeEntry entry_of(const fat::Entry& e, uint64_t imageId) {
  VolumeEntry v;
  v.name = e.name;
  v.attributes = e.attributes;
  v.date = e.date;
  v.time = e.time;
  v.size = e.attributes & DOS_ATTR_DIRECTORY ? 0 : e.size;
  // A directory has one entry, so its first cluster names it.
  v.device = imageId;
  // An empty file has no first cluster, so the place of its directory entry names it instead. Bit
  // 63 keeps these numbers apart from cluster numbers: slot 5 in directory cluster 2 gives
  // 0x8000000200000005.
  v.inode = e.firstCluster ? e.firstCluster : (uint64_t(e.ref.dirCluster) << 32 | e.ref.slot) | (uint64_t(1) << 63);
  return v;
}

// An open file works on its own copy of the directory entry, and changes to attributes or time
// reach the disk through img_.update. It holds only a reference to the image, so the volume must
// outlive it.
class FatFile : public VolumeFile {
 public:
  // written is true for a file from create, whose archive bit is already stored; write then has no
  // need to mark it again.
  FatFile(fat::Image& img, const fat::Entry& e, bool written) : img_(img), e_(e), written_(written) {}

  int read(void* buffer, uint16_t count, uint16_t* done) override {
    uint32_t got = 0;
    int err = img_.read(e_, pos_, buffer, count, got);
    // The position moves by what was really read, so a short read at the end of the file leaves it
    // there.
    pos_ += got;
    *done = uint16_t(got);
    return err;
  }

  int write(const void* buffer, uint16_t count, uint16_t* done) override {
    *done = 0;
    // Set before the outcome is known. close also asks for written_, so a file whose only write
    // failed keeps its old time.
    changed_ = true;
    int err;
    // As in DOS, writing 0 bytes sets the file's length to the current position. If the file ends
    // up shorter than that, the position is pulled back to its end.
    if (count == 0) {
      err = img_.truncate(e_, pos_);
      if (e_.size < pos_) pos_ = e_.size;
    } else {
      uint32_t wrote = 0;
      err = img_.write(e_, pos_, buffer, count, wrote);
      pos_ += wrote;
      *done = uint16_t(wrote);
    }
    if (err) return err;
    // Only the first successful write to an opened file stores the archive bit; later ones skip
    // this directory update.
    if (!written_) {
      written_ = true;
      e_.attributes |= DOS_ATTR_ARCHIVE;
      return img_.update(e_);
    }
    return 0;
  }

  int seek(int32_t offset, int origin, int32_t* position) override {
    // Any origin other than the start or the current position counts from the end. The sum is made
    // in 64 bits so it cannot overflow: with a size of 100, offset -10 from the end gives 90,
    // while -101 gives -1 and error 25, leaving the position as it was.
    int64_t base = origin == DOS_SEEK_SET ? 0 : origin == DOS_SEEK_CUR ? int64_t(pos_) : int64_t(e_.size);
    int64_t to = base + offset;
    if (to < 0 || to > INT32_MAX) return 25;
    pos_ = uint32_t(to);
    if (position) *position = int32_t(to);
    return 0;
  }

  int get_time(uint16_t* date, uint16_t* time) override {
    *date = e_.date;
    *time = e_.time;
    return 0;
  }

  int set_time(uint16_t date, uint16_t time) override {
    e_.date = date;
    e_.time = time;
    // From here on close leaves the time alone, even if more is written afterwards.
    timeSet_ = true;
    return img_.update(e_);
  }

  int commit() override { return img_.flush(); }

  int close() override {
    // A changed file takes the time of its close, unless one was given.
    if (written_ && changed_ && !timeSet_) {
      now(&e_.date, &e_.time);
      return img_.update(e_);
    }
    return 0;
  }

 private:
  fat::Image& img_;
  fat::Entry e_;
  uint32_t pos_ = 0;
  bool written_;
  bool changed_ = false;
  bool timeSet_ = false;
};

// A volume opens its image on the first ready() and keeps that object until it is destroyed.
// Operations that take a path reach ready() through walk.
class FatVolume : public Volume {
 public:
  explicit FatVolume(Disk& d) : d_(d) {}
  ~FatVolume() override {
    // Files go first, then their directories, then the root of the copies, as rmdir removes only
    // empty directories.
    for (const std::string& f : copies_) ::unlink(f.c_str());
    for (const std::string& d : copyDirs_) ::rmdir(d.c_str());
    if (!copyRoot_.empty()) ::rmdir(copyRoot_.c_str());
  }

  bool ready() override {
    std::string error;
    if (!img_) {
      // If opening fails, img_ stays null and the next call tries again.
      img_ = fat::Image::open(d_.mountPath, d_.readOnly, error);
      if (img_) d_.label = img_->label();  // for the machine menu
      return img_ != nullptr;
    }
    // Read again after a change behind our back; the object stays, as open
    // files refer to it.
    if (stale_) {
      // A failed reload leaves stale_ set, so the volume stays not ready until a later reload
      // succeeds.
      stale_ = !img_->reload(error);
      if (!stale_) d_.label = img_->label();
    }
    return !stale_;
  }

  void forget() override {
    // Only marks the image; the reading waits for the next ready(). An image not opened yet has
    // nothing to forget.
    if (img_) stale_ = true;
  }

  std::string label() override { return ready() ? img_->label() : ""; }

  int free_space(int64_t& freeB, int64_t& totalB, uint32_t& clusterBytes) override {
    // Uses the image directly, so ready() must have succeeded before. The counts are widened
    // before multiplying: 200000 clusters of 32768 bytes are 6553600000, more than 32 bits hold.
    clusterBytes = img_->cluster_bytes();
    freeB = int64_t(img_->free_clusters()) * clusterBytes;
    totalB = int64_t(img_->cluster_count()) * clusterBytes;
    return 0;
  }

  int find_directory(const DosPath& p, size_t count) override {
    uint32_t dir;
    return walk(p, count, dir);
  }

  int stat(const DosPath& p, VolumeEntry& out) override {
    // The root has no directory entry of its own, so a bare directory stands for it.
    if (p.parts.empty()) {
      out = VolumeEntry();
      out.attributes = DOS_ATTR_DIRECTORY;
      return 0;
    }
    fat::Entry e;
    int err = entry(p, e);
    if (err) return err;
    out = entry_of(e, id());
    return 0;
  }

  int list(const DosPath& p, const char pattern[11], bool, std::vector<VolumeEntry>& out) override {
    out.clear();
    uint32_t dir;
    // The last part of p is the searched name, already given as pattern, so the walk stops one
    // short of it. p must have at least one part.
    if (walk(p, p.parts.size() - 1, dir)) return 3;
    std::vector<fat::Entry> all;
    int err = img_->list(dir, all);
    if (err) return err;
    // Only the root, directory 0, lists the label. Its name comes from label(), its date and
    // attributes from the first volume entry; without such an entry no label is listed.
    if (dir == 0) {
      std::string l = img_->label();
      char lf[11];
      std::string name = label_as_name(l, lf);
      if (!l.empty() && fcb_match(pattern, lf))
        for (const fat::Entry& e : all)
          if ((e.attributes & (DOS_ATTR_VOLUME | DOS_ATTR_DIRECTORY)) == DOS_ATTR_VOLUME) {
            VolumeEntry v = entry_of(e, id());
            v.name = name;
            v.size = 0;
            out.push_back(v);
            break;
          }
    }
    // "." and ".." go straight to out in their stored order, ahead of the sorted names collected
    // here.
    std::vector<VolumeEntry> rest;
    for (const fat::Entry& e : all) {
      if (e.attributes & DOS_ATTR_VOLUME) continue;
      std::string dosName;
      // Names that have no DOS form are left out; the two dot entries are exempt from that test.
      if (e.name != "." && e.name != ".." && !host_name_to_dos(e.name.c_str(), dosName)) continue;
      char nf[11];
      name_to_fcb(e.name, nf);
      if (!fcb_match(pattern, nf)) continue;
      (e.name == "." || e.name == ".." ? out : rest).push_back(entry_of(e, id()));
    }
    std::sort(rest.begin(), rest.end(), [](const VolumeEntry& a, const VolumeEntry& b) { return a.name < b.name; });
    out.insert(out.end(), rest.begin(), rest.end());
    return 0;
  }

  int open(const DosPath& p, int acc, bool, std::unique_ptr<VolumeFile>& out) override {
    fat::Entry e;
    int err = entry(p, e);
    if (err) return err;
    if (e.attributes & DOS_ATTR_DIRECTORY) return 5;
    if (acc != DOS_OPEN_READ && (e.attributes & DOS_ATTR_READONLY)) return 5;
    // written is false, so the first write sets the archive bit and a file that is only read keeps
    // its entry unchanged.
    out = std::make_unique<FatFile>(*img_, e, false);
    return 0;
  }

  int create(const DosPath& p, uint16_t attributes, std::unique_ptr<VolumeFile>& out) override {
    uint32_t dir;
    int err = walk(p, p.parts.size() - 1, dir);
    if (err) return err;
    fat::Entry e;
    uint8_t bits = uint8_t((attributes & kKeptBits) | DOS_ATTR_ARCHIVE);
    // An existing file is emptied and keeps its directory entry; error 2, no such name, leads to a
    // new entry. Any other error is returned below.
    err = img_->find(dir, p.parts.back(), e);
    if (err == 0) {
      if (e.attributes & (DOS_ATTR_DIRECTORY | DOS_ATTR_READONLY)) return 5;
      err = img_->truncate(e, 0);
      if (err) return err;
      e.attributes = bits;
      now(&e.date, &e.time);
      err = img_->update(e);
    } else if (err == 2) {
      uint16_t date, time;
      now(&date, &time);
      err = img_->create(dir, p.parts.back(), bits, date, time, e);
    }
    if (err) return err;
    out = std::make_unique<FatFile>(*img_, e, true);
    return 0;
  }

  int set_attributes(const DosPath& p, uint16_t attributes) override {
    fat::Entry e;
    int err = entry(p, e);
    if (err) return err;
    // The directory bit comes from the entry and never from the caller.
    e.attributes = uint8_t((e.attributes & DOS_ATTR_DIRECTORY) | (attributes & kKeptBits));
    return img_->update(e);
  }

  int remove(const DosPath& p) override {
    fat::Entry e;
    int err = entry(p, e);
    if (err) return err;
    if (e.attributes & (DOS_ATTR_DIRECTORY | DOS_ATTR_READONLY)) return 5;
    return img_->remove(e);
  }

  int rename(const DosPath& from, const DosPath& to) override {
    fat::Entry src, clash;
    int err = entry(from, src);
    if (err) return err;
    uint32_t dir;
    err = walk(to, to.parts.size() - 1, dir);
    if (err) return err;
    // Nothing is overwritten: a target name in use, even the source's own, gives error 5.
    if (img_->find(dir, to.parts.back(), clash) == 0) return 5;
    // A directory may change its name but not its parent. A move would leave its ".." entry to be
    // corrected and could put it beneath itself.
    if ((src.attributes & DOS_ATTR_DIRECTORY) && dir != src.ref.dirCluster) return 5;
    return img_->rename(src, dir, to.parts.back());
  }

  // Puts from in the place of to. An existing target is renamed to keepAs if that is given and
  // otherwise removed; the source, the target and the keepAs name are checked before anything
  // changes.
  int replace(const DosPath& from, const DosPath& to, const DosPath* keepAs) override {
    fat::Entry src, old;
    int err = entry(from, src);
    if (err) return err;
    if (src.attributes & DOS_ATTR_DIRECTORY) return 5;
    uint32_t dir;
    err = walk(to, to.parts.size() - 1, dir);
    if (err) return err;
    bool hasOld = img_->find(dir, to.parts.back(), old) == 0;
    if (hasOld && (old.attributes & (DOS_ATTR_DIRECTORY | DOS_ATTR_READONLY))) return 5;
    if (hasOld && keepAs) {
      uint32_t keepDir;
      fat::Entry clash;
      err = walk(*keepAs, keepAs->parts.size() - 1, keepDir);
      if (err) return err;
      if (img_->find(keepDir, keepAs->parts.back(), clash) == 0) return 5;
      err = img_->rename(old, keepDir, keepAs->parts.back());
      if (err) return err;
    } else if (hasOld) {
      err = img_->remove(old);
      if (err) return err;
    }
    // The directory entry moves in one write when it stays in its directory.
    return img_->rename(src, dir, to.parts.back());
  }

  int make_directory(const DosPath& p) override {
    uint32_t dir;
    int err = walk(p, p.parts.size() - 1, dir);
    if (err) return err;
    fat::Entry e;
    // A file of that name blocks the directory just as another directory does.
    if (img_->find(dir, p.parts.back(), e) == 0) return 5;
    uint16_t date, time;
    now(&date, &time);
    return img_->create(dir, p.parts.back(), DOS_ATTR_DIRECTORY, date, time, e);
  }

  int remove_directory(const DosPath& p) override {
    fat::Entry e;
    int err = entry(p, e);
    // A missing last part is reported as 3, path not found, like a missing part further up.
    if (err) return err == 2 ? 3 : err;
    if (!(e.attributes & DOS_ATTR_DIRECTORY)) return 3;
    std::vector<fat::Entry> inside;
    // Everything but the two dot entries counts as content, including hidden files.
    err = img_->list(e.firstCluster, inside);
    if (err) return err;
    for (const fat::Entry& i : inside)
      if (i.name != "." && i.name != "..") return 5;
    return img_->remove(e);
  }

  // Copies a file out of the image so that try_program has a host path to start. Each call makes a
  // new copy, which stays until the volume is destroyed; changes to it do not return to the image.
  // An empty string means failure.
  std::string host_file(const DosPath& p) override {
    fat::Entry e;
    if (!ready() || p.parts.empty() || entry(p, e) != 0 || (e.attributes & DOS_ATTR_DIRECTORY)) return "";
    if (copyRoot_.empty()) {
      const char* tmp = std::getenv("TMPDIR");
      std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/dospc-img.XXXXXX";
      if (!::mkdtemp(dir.data())) return "";
      copyRoot_ = dir;
    }
    // Each copy in a directory of its own: a host program sees its DOS name.
    std::string sub = copyRoot_ + "/" + std::to_string(copyDirs_.size() + 1);
    if (::mkdir(sub.c_str(), 0700) != 0) return "";
    copyDirs_.push_back(sub);
    std::string host = sub + "/" + p.parts.back();
    // Mode 0700 gives the copy the execute bit that host_executable looks for.
    int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0700);
    if (fd < 0) return "";
    std::vector<uint8_t> buf(e.size);
    uint32_t got = 0;
    // A short read or write counts as failure, so a partly copied program is never handed out.
    bool ok = img_->read(e, 0, buf.data(), e.size, got) == 0 && got == e.size &&
              ::write(fd, buf.data(), buf.size()) == ssize_t(buf.size());
    ::close(fd);
    // Noted even if the copy failed, so that the destructor removes the partial file too.
    copies_.push_back(host);
    if (!ok) return "";
    return host;
  }

 private:
  // The object's address tells the entries of one mounted image from those of another while both
  // exist.
  uint64_t id() const { return uint64_t(reinterpret_cast<uintptr_t>(this)); }

  // Follows the first count parts from the root, which is directory 0. For A\B it finds A in 0,
  // takes its first cluster, say 5, and finds B in 5. Gives 21 when the image is not ready and 3
  // when a part is missing or is no directory.
  int walk(const DosPath& p, size_t count, uint32_t& dir) {
    if (!ready()) return 21;
    dir = 0;
    for (size_t i = 0; i < count; ++i) {
      fat::Entry e;
      if (img_->find(dir, p.parts[i], e) != 0 || !(e.attributes & DOS_ATTR_DIRECTORY)) return 3;
      dir = e.firstCluster;
    }
    return 0;
  }

  // p needs at least one part, as size() - 1 would wrap around for the root; stat and host_file
  // test for that first. A missing directory gives 3, while a missing last name gives the error of
  // find.
  int entry(const DosPath& p, fat::Entry& e) {
    uint32_t dir;
    int err = walk(p, p.parts.size() - 1, dir);
    if (err) return err;
    return img_->find(dir, p.parts.back(), e);
  }

  Disk& d_;
  std::unique_ptr<fat::Image> img_;
  bool stale_ = false;
  std::string copyRoot_;
  // The count of copyDirs_ also numbers the next copy's directory, starting at 1.
  std::vector<std::string> copies_, copyDirs_;
};

}  // namespace

// The image is not opened here, so a bad one shows only at the first ready(). The volume keeps a
// reference to d, which must outlive it.
std::unique_ptr<Volume> make_fat_volume(DosState&, Disk& d) { return std::make_unique<FatVolume>(d); }

}  // namespace pc::dos
