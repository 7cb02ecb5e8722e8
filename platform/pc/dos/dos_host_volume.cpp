// A disk that is a host directory: entries found through the name indexes
// of dos_host.cpp, files as host file descriptors, attributes in extended
// attributes, a fixed free figure when the mount gives one.
#include <errno.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <ctime>

#include "platform/dos.h"
#include "platform/pc/dos/volume.h"

namespace pc::dos {

namespace {

constexpr int64_t kFreeCap = 2147450880;  // what DOS can report: 65535 clusters of 32 KB

// The separator is left out when the directory already ends in one: "/" and "A.TXT" give "/A.TXT",
// not "//A.TXT". The directory must not be empty, because back() needs a character to look at.
std::string child_of(const std::string& dir, const std::string& name) {
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The entry's host name is its DOS name: removing it leaves a directory's
// name index as it was.
bool upper_case_entry(const HostEntry& e) {
  // A path without a slash works too: rfind gives npos, and npos + 1 wraps to 0, so the whole path
  // is compared. The comparison is exact in case, so an entry "readme.txt" with the DOS name
  // "README.TXT" gives false.
  size_t slash = e.entryPath.rfind('/');
  return e.entryPath.compare(slash + 1, std::string::npos, e.dosName) == 0;
}

// A negative freeBytes means that the disk has no fixed figure and the host's own free space
// counts, so nothing is booked then. This is the counterpart of the subtraction in
// HostFile::write.
void release_space(Disk* disk, int64_t bytes) {
  if (disk && disk->freeBytes >= 0 && bytes > 0) disk->freeBytes += bytes;
}

// The name is cut to 12 characters, the length of an 8.3 name with its dot. Directories report
// size 0, and a size that does not fit 32 bits is held at the top value: a host file of 5 GB shows
// as 4294967295 bytes.
VolumeEntry entry_of(const std::string& name, uint8_t attributes, const struct stat& st) {
  VolumeEntry v;
  v.name = name.substr(0, 12);
  v.attributes = attributes;
  pack_time(int64_t(st.st_mtime), &v.date, &v.time);
  v.device = uint64_t(st.st_dev);
  v.inode = uint64_t(st.st_ino);
  v.size = S_ISDIR(st.st_mode) ? 0 : st.st_size > int64_t(0xFFFFFFFF) ? 0xFFFFFFFFu : uint32_t(st.st_size);
  return v;
}

// An open file that owns its host descriptor. It keeps references to the DOS state and the disk,
// so both must outlive it; writes charge their growth to the disk's fixed free figure.
class HostFile : public VolumeFile {
 public:
  HostFile(DosState& s, Disk& d, int fd, std::string hostPath, bool written)
      : s_(s), disk_(d), fd_(fd), hostPath_(std::move(hostPath)), written_(written) {}
  // Closes only what close() has not closed already, since that leaves fd_ at -1. A file dropped
  // without close() does not get its set date applied again.
  ~HostFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  // Loops because the host may hand over fewer bytes than asked before the end of the file. An
  // error after some bytes still counts as success with a short count; an error before the first
  // byte returns a code and leaves *done alone.
  int read(void* buffer, uint16_t count, uint16_t* done) override {
    size_t got = 0;
    uint8_t* p = static_cast<uint8_t*>(buffer);
    while (got < count) {
      ssize_t n = ::read(fd_, p + got, count - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        if (got > 0) break;
        return errno_to_dos(errno);
      }
      if (n == 0) break;
      got += size_t(n);
    }
    *done = uint16_t(got);
    return 0;
  }

  int write(const void* buffer, uint16_t count, uint16_t* done) override {
    Disk* disk = &disk_;
    struct stat st;
    // Position and size matter only to a write of nothing and to a disk with
    // a fixed free figure.
    off_t pos = 0;
    int64_t size = 0;
    // Other writes skip these two system calls. The values must be taken before anything is
    // written, as the growth of the file is measured against them.
    if (count == 0 || disk->freeBytes >= 0) {
      pos = ::lseek(fd_, 0, SEEK_CUR);
      if (pos < 0 || ::fstat(fd_, &st) != 0) return 5;
      size = st.st_size;
    }
    if (count == 0) {
      // DOS: a write of nothing sets the end of the file here.
      int64_t grow = int64_t(pos) - size;
      // An extension is held to what the figure allows: with size 1000, position 5000 and 1000
      // bytes free, the file ends at 2000 and the figure drops to 0.
      if (disk->freeBytes >= 0 && grow > disk->freeBytes) pos = off_t(size + disk->freeBytes);
      if (::ftruncate(fd_, pos) != 0) return errno_to_dos(errno);
      // The difference is negative when the file is cut, so the same line gives space back: going
      // from 5000 to 2000 bytes adds 3000 to the figure.
      if (disk->freeBytes >= 0) disk->freeBytes -= int64_t(pos) - size;
    } else {
      size_t allowed = count;
      if (disk->freeBytes >= 0) {
        // Only bytes past the old end use space; overwriting is free. With size 1000, position
        // 900, count 500 and 100 bytes free, grow is 400 and cut is 300, so 200 bytes are allowed
        // and the file ends at 1100.
        int64_t grow = int64_t(pos) + count - size;
        if (grow > disk->freeBytes) {
          int64_t cut = grow - disk->freeBytes;
          allowed = cut >= count ? 0 : size_t(count - cut);
        }
      }
      const uint8_t* p = static_cast<const uint8_t*>(buffer);
      size_t written = 0;
      while (written < allowed) {
        ssize_t n = ::write(fd_, p + written, allowed - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == ENOSPC) break;  // a full disk writes what fits
        if (n < 0) {
          if (written > 0) break;
          return errno_to_dos(errno);
        }
        if (n == 0) break;
        written += size_t(n);
      }
      if (disk->freeBytes >= 0) {
        int64_t grow = int64_t(pos) + int64_t(written) - size;
        if (grow > 0) disk->freeBytes -= grow;
      }
      *done = uint16_t(written);
    }
    // Done once for each handle, and the flag is set before the attempt, so a failure is not tried
    // again. The fstat is needed because st may not have been filled above.
    if (!written_) {
      written_ = true;
      if (::fstat(fd_, &st) == 0) {
        uint8_t bits = get_attr_bits(s_, hostPath_, st);
        if (!(bits & DOS_ATTR_ARCHIVE)) set_attr_bits(s_, hostPath_, st, bits | DOS_ATTR_ARCHIVE);
      }
    }
    return 0;
  }

  // An origin other than set or current counts from the end. DOS positions are signed 32-bit
  // numbers, so a result above INT32_MAX is undone by going back to the old position, and the
  // caller gets error 25 with the pointer unmoved.
  int seek(int32_t offset, int origin, int32_t* position) override {
    int whence = origin == DOS_SEEK_SET ? SEEK_SET : origin == DOS_SEEK_CUR ? SEEK_CUR : SEEK_END;
    off_t old = ::lseek(fd_, 0, SEEK_CUR);
    off_t r = ::lseek(fd_, off_t(offset), whence);
    if (r < 0) return 25;
    if (r > INT32_MAX) {
      ::lseek(fd_, old, SEEK_SET);
      return 25;
    }
    if (position) *position = int32_t(r);
    return 0;
  }

  int get_time(uint16_t* date, uint16_t* time) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return 5;
    pack_time(int64_t(st.st_mtime), date, time);
    return 0;
  }

  // The date is applied at once, so that get_time sees it, and remembered for close(), because
  // later writes move the host's time. A failed call leaves an earlier remembered date in force.
  int set_time(uint16_t date, uint16_t time) override {
    if (set_mtime(date, time) != 0) return errno_to_dos(errno);
    timeSet_ = true;
    date_ = date;
    time_ = time;
    return 0;
  }

  int commit() override { return ::fsync(fd_) != 0 ? errno_to_dos(errno) : 0; }

  int close() override {
    // The date given with 5701h holds even after later writes, as in DOS.
    if (timeSet_) (void)set_mtime(date_, time_);
    // fd_ is cleared before the host call, so the destructor cannot close the number a second
    // time, when it may already belong to another file. An interrupted close counts as done.
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) != 0 && errno != EINTR ? 5 : 0;
  }

 private:
  int set_mtime(uint16_t date, uint16_t time) {
    struct timespec ts[2];
    // UTIME_OMIT keeps the access time as it is; only the modification time is set. A failure
    // leaves its reason in errno, which set_time translates.
    ts[0].tv_sec = 0;
    ts[0].tv_nsec = UTIME_OMIT;
    ts[1].tv_sec = time_t(unpack_time(date, time));
    ts[1].tv_nsec = 0;
    return ::futimens(fd_, ts);
  }

  DosState& s_;
  Disk& disk_;
  int fd_;
  std::string hostPath_;  // for the archive bit after a write
  bool written_;          // archive bit already set for this handle
  bool timeSet_ = false;  // date/time given with 5701h, applied again at close
  uint16_t date_ = 0, time_ = 0;
};

// Most operations follow one path: parent() resolves the directory, lookup() finds the last name
// in it, the host call is made, and only after its success are the name indexes told of the
// change. In a HostEntry, entryPath is the name in the directory and hostPath the thing it leads
// to; they differ for a symlink. Apart from the root itself, a path needs at least one part, as
// the code takes size() - 1 and back().
class HostVolume : public Volume {
 public:
  HostVolume(DosState& s, Disk& d) : s_(s), d_(d) {}

  bool ready() override { return disk_root(d_) != nullptr; }
  void forget() override { d_.rootChecked = false; }
  std::string label() override { return d_.label; }

  int free_space(int64_t& freeB, int64_t& totalB, uint32_t& clusterBytes) override {
    if (d_.freeBytes >= 0) {
      freeB = d_.freeBytes;
      // Deleting files that were there before the mount can raise the free figure above the given
      // total, so the larger of the two is reported.
      totalB = d_.totalBytes > freeB ? d_.totalBytes : freeB;
    } else {
      struct statvfs v;
      const std::string* root = disk_root(d_);
      if (!root || ::statvfs(root->c_str(), &v) != 0) return 21;
      freeB = int64_t(v.f_bavail) * int64_t(v.f_frsize);
      totalB = int64_t(v.f_blocks) * int64_t(v.f_frsize);
    }
    if (freeB > kFreeCap) freeB = kFreeCap;
    if (totalB > kFreeCap) totalB = kFreeCap;
    if (freeB > totalB) totalB = freeB;
    // Cluster size doubles until the total fits 65535 clusters. For 104857600 bytes, 512-byte
    // clusters would make 204800 and 1024-byte ones 102400, while 2048-byte ones make 51200, so
    // 2048 is returned. The cap above makes 64 sectors enough for the largest total.
    int64_t spc = 1;
    while (spc < 64 && totalB / (512 * spc) > 65535) spc *= 2;
    clusterBytes = uint32_t(512 * spc);
    return 0;
  }

  int find_directory(const DosPath& p, size_t count) override {
    HostEntry dir;
    return parent(p, count, dir);
  }

  int stat(const DosPath& p, VolumeEntry& out) override {
    HostEntry dir, e;
    // The root has no name to look up, and size() - 1 would wrap around on an empty list, so it
    // gets a bare directory entry without date or name.
    if (p.parts.empty()) {
      if (!root()) return 21;
      out = VolumeEntry();
      out.attributes = DOS_ATTR_DIRECTORY;
      return 0;
    }
    int err = parent(p, p.parts.size() - 1, dir);
    if (err) return err;
    if (!lookup(s_, *root(), dir.hostPath, p.parts.back(), e)) return 2;
    out = entry_of(e.dosName, dos_attributes(s_, e), e.st);
    return 0;
  }

  int list(const DosPath& p, const char pattern[11], bool directoriesOnly, std::vector<VolumeEntry>& out) override {
    out.clear();
    // The last part stands for the pattern and is not resolved; the search runs in the directory
    // named by the parts before it.
    size_t dirCount = p.parts.size() - 1;
    HostEntry dir;
    if (resolve(s_, *root(), p, dirCount, dir) != 0 || !S_ISDIR(dir.st.st_mode)) return 3;
    bool isRoot = dirCount == 0;
    if (isRoot && !d_.label.empty()) {
      char lf[11];
      std::string name = label_as_name(d_.label, lf);
      if (fcb_match(pattern, lf)) out.push_back(entry_of(name, DOS_ATTR_VOLUME, dir.st));
    }
    // As on a DOS disk, the root has no dot entries. Both of them carry the date of the listed
    // directory itself, ".." included.
    if (!isRoot) {
      for (const char* dots : {".", ".."}) {
        char nf[11];
        name_to_fcb(dots, nf);
        if (fcb_match(pattern, nf)) out.push_back(entry_of(dots, DOS_ATTR_DIRECTORY, dir.st));
      }
    }
    // Builds the prefix shared by the remembered paths: drive 2 with the single part GAMES gives
    // "C:GAMES\", and the root gives just "C:". The loop cuts the key back to this length before
    // each name, so SAVE becomes "C:GAMES\SAVE".
    std::string key(1, char('A' + p.drive));
    key += ':';
    key += join_parts(p.parts, dirCount);
    if (dirCount) key += '\\';
    size_t keyBase = key.size();
    for (const HostEntry& e : list_directory(s_, *root(), dir.hostPath, pattern, directoriesOnly)) {
      if (directoriesOnly && !S_ISDIR(e.st.st_mode)) continue;
      // A walk of the tree goes into the directories it finds next: they
      // need not be walked to again from the root.
      if (S_ISDIR(e.st.st_mode) && e.entryPath == e.hostPath) {
        key.resize(keyBase);
        key += e.dosName;
        remember_directory(s_, key, e);
      }
      out.push_back(entry_of(e.dosName, dos_attributes(s_, e), e.st));
    }
    return 0;
  }

  int open(const DosPath& p, int acc, bool writable, std::unique_ptr<VolumeFile>& out) override {
    HostEntry dir, e;
    int err = parent(p, p.parts.size() - 1, dir);
    if (err) return err;
    if (!lookup(s_, *root(), dir.hostPath, p.parts.back(), e)) return 2;
    if (S_ISDIR(e.st.st_mode)) return 5;
    // The mode bits are tested here because the host would let a privileged user open a
    // write-protected file for writing. A file without any write bit is read-only to DOS.
    if (acc != DOS_OPEN_READ && (e.st.st_mode & 0222) == 0) return 5;
    int flags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY;
    // With writable false the descriptor is read-only, whatever access was asked for.
    if (acc == DOS_OPEN_READ || !writable) flags |= O_RDONLY;
    else flags |= acc == DOS_OPEN_WRITE ? O_WRONLY : O_RDWR;
    int fd = ::open(e.hostPath.c_str(), flags);
    if (fd < 0) return errno_to_dos(errno);
    struct stat st;
    // Checked on the descriptor, since the file may have changed after the lookup; pipes and
    // devices are refused here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return 5;
    }
    out = std::make_unique<HostFile>(s_, d_, fd, e.hostPath, false);
    return 0;
  }

  int create(const DosPath& p, uint16_t attributes, std::unique_ptr<VolumeFile>& out) override {
    HostEntry dir, e;
    int err = parent(p, p.parts.size() - 1, dir);
    if (err) return err;
    const std::string& name = p.parts.back();
    int fd;
    std::string hostPath;
    if (lookup(s_, *root(), dir.hostPath, name, e)) {
      if (S_ISDIR(e.st.st_mode) || (e.st.st_mode & 0222) == 0) return 5;
      fd = ::open(e.hostPath.c_str(), O_RDWR | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
      if (fd < 0) return errno_to_dos(errno);
      // Credited only after the truncating open has succeeded, with the size found by the lookup;
      // a failed open must not add free space.
      release_space(&d_, e.st.st_size);
      hostPath = e.hostPath;
    } else {
      // New names are made upper case; an invisible host entry of that name
      // (a symlink leading out of the drive, say) is never written through.
      hostPath = child_of(dir.hostPath, name);
      // O_EXCL makes the host refuse a name that exists in any form, even a dangling symlink, and
      // that comes back as error 5.
      fd = ::open(hostPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
      if (fd < 0) return errno == EEXIST ? 5 : errno_to_dos(errno);
      noted_own_change(s_, dir.hostPath, true);
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      ::close(fd);
      return 5;
    }
    forget_attr_bits(s_, st);
    // Only hidden and system are taken from the caller, and archive is always added. Read-only is
    // kept in the host's mode bits instead, below: 0644 becomes 0444. As the archive bit is set
    // here, the handle starts with written_ true.
    set_attr_bits(s_, hostPath, st, uint8_t((attributes & (DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM)) | DOS_ATTR_ARCHIVE));
    // A read-only file is created so; the handle itself still writes.
    if (attributes & DOS_ATTR_READONLY) (void)::fchmod(fd, st.st_mode & 07555);
    out = std::make_unique<HostFile>(s_, d_, fd, hostPath, true);
    return 0;
  }

  int set_attributes(const DosPath& p, uint16_t attributes) override {
    HostEntry dir, e;
    int err = parent(p, p.parts.size() - 1, dir);
    if (err) return err;
    if (!lookup(s_, *root(), dir.hostPath, p.parts.back(), e)) return 2;
    // For a directory only the attribute bits are stored; its host mode stays, so read-only does
    // not take away the host's write permission.
    if (S_ISDIR(e.st.st_mode)) {
      set_attr_bits(s_, e.hostPath, e.st, uint8_t(attributes));
      return 0;
    }
    bool readOnly = attributes & DOS_ATTR_READONLY;
    mode_t mode = e.st.st_mode & 07777;
    // Writable first, so that the extended attribute can be written.
    if (!readOnly && (mode & 0222) == 0 && ::chmod(e.hostPath.c_str(), mode | S_IWUSR) != 0) return errno_to_dos(errno);
    set_attr_bits(s_, e.hostPath, e.st, uint8_t(attributes & ~DOS_ATTR_READONLY));
    // Write permission goes last, after the extended attribute has been stored. The mode read
    // earlier is still right here, as the first chmod runs only when read-only is not asked for.
    if (readOnly && (mode & 0222) != 0 && ::chmod(e.hostPath.c_str(), mode & 07555) != 0) return errno_to_dos(errno);
    return 0;
  }

  int remove(const DosPath& p) override {
    HostEntry dir, e;
    int err = parent(p, p.parts.size() - 1, dir);
    if (err) return err;
    if (!lookup(s_, *root(), dir.hostPath, p.parts.back(), e)) return 2;
    if (S_ISDIR(e.st.st_mode) || (e.st.st_mode & 0222) == 0) return 5;
    struct stat entry;
    // Must be asked before the unlink. Removing a symlink leaves its target in place, so the
    // target's attribute bits stay and no space is given back.
    bool link = ::lstat(e.entryPath.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode);
    if (::unlink(e.entryPath.c_str()) != 0) return errno_to_dos(errno);
    noted_own_change(s_, dir.hostPath, upper_case_entry(e));
    if (!link) {
      forget_attr_bits(s_, e.st);
      release_space(&d_, e.st.st_size);
    }
    return 0;
  }

  int rename(const DosPath& from, const DosPath& to) override {
    HostEntry a, b, src, clash;
    int err = parent(from, from.parts.size() - 1, a);
    if (err) return err;
    err = parent(to, to.parts.size() - 1, b);
    if (err) return err;
    if (!lookup(s_, *root(), a.hostPath, from.parts.back(), src)) return 2;
    const std::string& newName = to.parts.back();
    // An existing target is never replaced, and renaming a file to its own name fails here too.
    if (lookup(s_, *root(), b.hostPath, newName, clash)) return 5;
    // Directories are renamed in place only, as DOS does.
    if (S_ISDIR(src.st.st_mode) && a.hostPath != b.hostPath) return 5;
    std::string dest = child_of(b.hostPath, newName);
    // rename(2) would silently replace a host entry that lookup() does not show, so the bare name
    // is tested as well.
    struct stat any;
    if (::lstat(dest.c_str(), &any) == 0) return 5;  // an invisible host entry holds the name
    if (::rename(src.entryPath.c_str(), dest.c_str()) != 0) return errno_to_dos(errno);
    noted_own_change(s_, a.hostPath, upper_case_entry(src));
    noted_own_change(s_, b.hostPath, true);
    // Paths remembered below the old directory name no longer hold, so all host state is dropped.
    if (S_ISDIR(src.st.st_mode)) forget_host_state(s_);
    return 0;
  }

  int replace(const DosPath& from, const DosPath& to, const DosPath* keepAs) override {
    HostEntry a, b, src, old;
    int err = parent(from, from.parts.size() - 1, a);
    if (err) return err;
    err = parent(to, to.parts.size() - 1, b);
    if (err) return err;
    if (!lookup(s_, *root(), a.hostPath, from.parts.back(), src)) return 2;
    if (!S_ISREG(src.st.st_mode)) return 5;
    const std::string& name = to.parts.back();
    bool hasOld = lookup(s_, *root(), b.hostPath, name, old);
    std::string dest = child_of(b.hostPath, name);
    struct stat any;
    if (hasOld) {
      if (!S_ISREG(old.st.st_mode) || (old.st.st_mode & 0222) == 0) return 5;
      // The old entry's own host name is the target, so a file "save.dat" is replaced itself and
      // no second "SAVE.DAT" appears beside it.
      dest = old.entryPath;
    } else if (::lstat(dest.c_str(), &any) == 0) {
      return 5;  // an invisible host entry holds the name
    }
    // The old file takes its second name first, so that the name `to` is
    // never missing: rename(2) replaces it in one step.
    std::string kept;
    // link(2) gives the old file a second name without copying, so it lives on after the rename,
    // and its space and attribute bits are not released.
    if (hasOld && keepAs) {
      HostEntry k, clash;
      err = parent(*keepAs, keepAs->parts.size() - 1, k);
      if (err) return err;
      if (lookup(s_, *root(), k.hostPath, keepAs->parts.back(), clash)) return 5;
      kept = child_of(k.hostPath, keepAs->parts.back());
      if (::lstat(kept.c_str(), &any) == 0) return 5;
      if (::link(old.entryPath.c_str(), kept.c_str()) != 0) return errno_to_dos(errno);
      noted_own_change(s_, k.hostPath, true);
    }
    if (::rename(src.entryPath.c_str(), dest.c_str()) != 0) {
      // errno is saved because the unlink that takes back the second name may overwrite it.
      int e = errno;
      if (!kept.empty()) ::unlink(kept.c_str());
      return errno_to_dos(e);
    }
    noted_own_change(s_, a.hostPath, upper_case_entry(src));
    noted_own_change(s_, b.hostPath, true);
    if (hasOld && kept.empty()) {
      forget_attr_bits(s_, old.st);
      release_space(&d_, old.st.st_size);
    }
    return 0;
  }

  int make_directory(const DosPath& p) override {
    HostEntry dir;
    int err = parent(p, p.parts.size() - 1, dir);
    if (err) return err;
    std::string made = child_of(dir.hostPath, p.parts.back());
    if (::mkdir(made.c_str(), 0777) != 0) return errno == EEXIST ? 5 : errno_to_dos(errno);
    noted_own_change(s_, dir.hostPath, true);
    noted_new_directory(s_, made);
    return 0;
  }

  int remove_directory(const DosPath& p) override {
    HostEntry dir, e;
    int err = parent(p, p.parts.size() - 1, dir);
    if (err) return err;
    if (!lookup(s_, *root(), dir.hostPath, p.parts.back(), e)) return 3;
    if (!S_ISDIR(e.st.st_mode)) return 3;
    if (e.entryPath != e.hostPath) return 5;  // a symlink: not a directory of this disk
    // POSIX lets a host report a directory that is not empty with either code. Host files that DOS
    // does not show also keep it from being removed.
    if (::rmdir(e.hostPath.c_str()) != 0) return errno == ENOTEMPTY || errno == EEXIST ? 5 : errno_to_dos(errno);
    noted_own_change(s_, dir.hostPath, upper_case_entry(e));
    // The index of the removed directory goes, and so do all resolved paths, since some may lead
    // through it; a directory made later under the same name must not meet them.
    s_.nameIndexes.erase(e.hostPath);
    s_.resolved.clear();
    forget_attr_bits(s_, e.st);
    return 0;
  }

  // The last part must exist as well, and it may be a directory. Any failure gives an empty
  // string.
  std::string host_file(const DosPath& p) override {
    HostEntry e;
    if (!root() || resolve(s_, *root(), p, p.parts.size(), e) != 0) return "";
    return e.hostPath;
  }

 private:
  const std::string* root() { return disk_root(d_); }

  // The directory parts[0..count) on the host.
  int parent(const DosPath& p, size_t count, HostEntry& dir) {
    // Returns 21 without a root and 3 when the path is missing or not a directory. For the root
    // asked for by an empty path, dir stays unfilled, which suits find_directory because it uses
    // only the code.
    const std::string* r = root();
    if (!r) return 21;
    if (count == 0 && p.parts.empty()) return 0;
    if (resolve(s_, *r, p, count, dir) != 0 || !S_ISDIR(dir.st.st_mode)) return 3;
    return 0;
  }

  DosState& s_;
  Disk& d_;
};

}  // namespace

// The volume keeps references to both arguments, so the disk must stay at its address for as long
// as the volume lives.
std::unique_ptr<Volume> make_host_volume(DosState& s, Disk& d) { return std::make_unique<HostVolume>(s, d); }

}  // namespace pc::dos
