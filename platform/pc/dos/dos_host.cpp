// The host side of a drive: which host entries DOS sees, how a DOS path
// maps onto them without ever leaving the drive's directory, attributes in
// extended attributes, and DOS dates from host times.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <map>

#include "platform/pc/dos/dos_state.h"

namespace pc::dos {

namespace {

constexpr const char* kAttrName = "user.DOSATTRIB";
// Read-only is the host write bits for files; a directory keeps it here, as
// taking the host write bits away would stop DOS writing into it.
constexpr uint8_t kStoredBits = DOS_ATTR_READONLY | DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_ARCHIVE;

std::string child_path(const std::string& dir, const std::string& name) {
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string real_path(const std::string& p) {
  char* r = ::realpath(p.c_str(), nullptr);
  if (!r) return "";
  std::string s = r;
  std::free(r);
  return s;
}

// A host entry is visible when it is a plain file or a directory, and a
// symlink only when what it points at is one and lies inside the drive.
// Devices, pipes and sockets stay hidden: reading them could block.
bool visible_entry(const std::string& root, const std::string& dir, const std::string& hostName, HostEntry& out) {
  std::string full = child_path(dir, hostName);
  struct stat st;
  if (::lstat(full.c_str(), &st) != 0) return false;
  if (S_ISLNK(st.st_mode)) {
    std::string real = real_path(full);
    if (real.empty() || !inside_root(root, real)) return false;
    if (::stat(real.c_str(), &st) != 0) return false;
    full = real;
  }
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return false;
  out.entryPath = child_path(dir, hostName);
  out.hostPath = full;
  out.st = st;
  return true;
}

std::pair<uint64_t, uint64_t> inode_key(const struct stat& st) { return {uint64_t(st.st_dev), uint64_t(st.st_ino)}; }

// mkdir -p, private: the default C: is made under the user's data
// directory the first time a program uses it.
void make_host_directory(const std::string& path) {
  struct stat st;
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      std::string part = path.substr(0, i);
      if (::stat(part.c_str(), &st) != 0) ::mkdir(part.c_str(), 0700);
    }
  }
}

}  // namespace

const std::string* disk_root(Disk& d) {
  if (d.mountPath.empty()) return nullptr;
  if (d.root.empty()) {
    d.root = real_path(d.mountPath);
    if (d.root.empty() && d.createOnUse) {
      make_host_directory(d.mountPath);
      d.root = real_path(d.mountPath);
    }
  }
  if (d.root.empty()) return nullptr;
  // Checked once per insertion: a disk changes only between calls that
  // change it.
  if (d.rootChecked) return &d.root;
  struct stat st;
  if (::stat(d.root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  d.rootChecked = true;
  return &d.root;
}

bool inside_root(const std::string& root, const std::string& path) {
  if (root == "/") return !path.empty() && path[0] == '/';
  if (path.compare(0, root.size(), root) != 0) return false;
  return path.size() == root.size() || path[root.size()] == '/';
}

namespace {

bool same_time(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A directory changed in the last moments may change again within the same
// mtime tick without its mtime moving: such a scan answers this lookup only.
bool settled(const struct timespec& mtime) {
  struct timespec now;
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
  int64_t age = (int64_t(now.tv_sec) - int64_t(mtime.tv_sec)) * 1000000000 + (now.tv_nsec - mtime.tv_nsec);
  return age > 50 * 1000000;
}

// The DOS names of a directory's entries, read straight from the kernel.
bool read_names(int fd, std::vector<DosState::ListedName>& names) {
  struct Entry {
    uint64_t ino;
    int64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
  };
  alignas(8) char buf[32768];
  for (;;) {
    ssize_t n = ::getdents64(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    for (ssize_t at = 0; at < n;) {
      const Entry* e = reinterpret_cast<const Entry*>(buf + at);
      std::string dosName;
      if (host_name_to_dos(e->name, dosName)) names.push_back({dosName, e->name, e->type});
      at += e->reclen;
    }
  }
}

// visible_entry for a name in the directory open as dirFd: the stat goes
// from there, not along the whole path again.
bool visible_entry_at(const std::string& root, const std::string& dir, int dirFd, const std::string& hostName,
                      HostEntry& out) {
  struct stat st;
  if (dirFd < 0 || ::fstatat(dirFd, hostName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (S_ISLNK(st.st_mode)) return visible_entry(root, dir, hostName, out);
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return false;
  out.entryPath = out.hostPath = child_path(dir, hostName);
  out.st = st;
  return true;
}

}  // namespace

std::vector<HostEntry> list_directory(DosState& s, const std::string& root, const std::string& dir,
                                      const char pattern[11], bool directoriesOnly) {
  std::vector<HostEntry> out;
  // Two searches of one directory in a row (a name, then every entry) share
  // one reading of it while it stays as it was.
  DosState::Listing& l = s.listing;
  struct stat dirSt;
  bool fresh =
      !(l.fd >= 0 && l.dir == dir && ::fstat(l.fd, &dirSt) == 0 && l.settled && same_time(l.mtime, dirSt.st_mtim));
  if (fresh) {
    if (l.fd >= 0) ::close(l.fd);
    l = DosState::Listing();
    l.fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (l.fd < 0) return out;
    if (::fstat(l.fd, &dirSt) != 0 || !read_names(l.fd, l.names)) {
      ::close(l.fd);
      l = DosState::Listing();
      return out;
    }
    l.dir = dir;
    l.mtime = dirSt.st_mtim;
  }
  int dirFd = l.fd;
  // Names first: only the entries the pattern takes are looked at.
  std::vector<const DosState::ListedName*> taken;
  for (const DosState::ListedName& n : l.names) {
    char nf[11];
    name_to_fcb(n.dosName, nf);
    if (fcb_match(pattern, nf)) taken.push_back(&n);
  }
  // Several host names may fold to one DOS name (readme.txt, README.TXT):
  // the exact upper-case one wins, else the first in byte order, as lookup
  // does.
  std::sort(taken.begin(), taken.end(), [](const DosState::ListedName* a, const DosState::ListedName* b) {
    if (a->dosName != b->dosName) return a->dosName < b->dosName;
    bool ea = a->hostName == a->dosName, eb = b->hostName == b->dosName;
    if (ea != eb) return ea;
    return a->hostName < b->hostName;
  });
  // The attribute bits are read from inside the directory, each name then
  // one step from the current directory instead of a whole path.
  size_t toRead = taken.size();
  if (directoriesOnly)
    toRead = size_t(
        std::count_if(taken.begin(), taken.end(), [](const DosState::ListedName* n) { return n->type != DT_REG; }));
  int home = -1;
  if (toRead >= 4 && !s.xattrDisabled) {
    home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (home >= 0 && ::fchdir(dirFd) != 0) {
      ::close(home);
      home = -1;
    }
  }
  for (size_t i = 0; i < taken.size();) {
    size_t j = i;
    HostEntry e;
    bool found = false;
    bool skip = false;  // the name is a plain file's, and files are not wanted
    for (; j < taken.size() && taken[j]->dosName == taken[i]->dosName; ++j)
      if (!found && !skip && directoriesOnly && taken[j]->type == DT_REG) skip = true;
      else if (!found && !skip && visible_entry_at(root, dir, dirFd, taken[j]->hostName, e)) {
        e.dosName = taken[j]->dosName;
        if (home >= 0 && e.entryPath == e.hostPath) e.attrBits = get_attr_bits(s, taken[j]->hostName, e.st);
        out.push_back(e);
        found = true;
      }
    i = j;
  }
  if (home >= 0) {
    // Back where the process was; the host paths of this layer are absolute.
    (void)!::fchdir(home);
    ::close(home);
  }
  if (fresh) l.settled = settled(l.mtime);
  return out;
}

namespace {

const NameIndex* name_index(DosState& s, const std::string& dir) {
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) return nullptr;
  NameIndex& ix = s.nameIndexes[dir];
  if (ix.trusted && same_time(ix.mtime, st.st_mtim)) return &ix;
  ix.folded.clear();
  DIR* d = ::opendir(dir.c_str());
  if (!d) {
    s.nameIndexes.erase(dir);
    return nullptr;
  }
  while (struct dirent* de = ::readdir(d)) {
    std::string n;
    if (host_name_to_dos(de->d_name, n) && n != de->d_name) ix.folded[n].push_back(de->d_name);
  }
  ::closedir(d);
  for (auto& f : ix.folded) std::sort(f.second.begin(), f.second.end());
  ix.mtime = st.st_mtim;
  ix.trusted = settled(st.st_mtim);
  return &ix;
}

}  // namespace

bool lookup(DosState& s, const std::string& root, const std::string& dir, const std::string& dosName, HostEntry& out) {
  // The exact upper-case name wins; else the first in byte order of the
  // host names that fold to it.
  if (visible_entry(root, dir, dosName, out)) {
    out.dosName = dosName;
    return true;
  }
  const NameIndex* ix = name_index(s, dir);
  if (!ix) return false;
  auto it = ix->folded.find(dosName);
  if (it == ix->folded.end()) return false;
  for (const std::string& hostName : it->second) {
    if (visible_entry(root, dir, hostName, out)) {
      out.dosName = dosName;
      return true;
    }
  }
  return false;
}

void noted_own_change(DosState& s, const std::string& dir, bool upperCaseOnly) {
  auto it = s.nameIndexes.find(dir);
  if (it == s.nameIndexes.end()) return;
  struct stat st;
  if (!upperCaseOnly || !it->second.trusted || ::stat(dir.c_str(), &st) != 0) {
    s.nameIndexes.erase(it);
    return;
  }
  it->second.mtime = st.st_mtim;
}

void noted_new_directory(DosState& s, const std::string& dir) {
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) return;
  NameIndex& ix = s.nameIndexes[dir];
  ix.folded.clear();
  ix.mtime = st.st_mtim;
  ix.trusted = true;
}

void forget_host_state(DosState& s) {
  s.nameIndexes.clear();
  s.resolved.clear();
  if (s.listing.fd >= 0) ::close(s.listing.fd);
  s.listing = DosState::Listing();
}

int resolve(DosState& s, const std::string& root, const DosPath& p, size_t count, HostEntry& out) {
  HostEntry cur;
  cur.entryPath = root;
  cur.hostPath = root;
  if (count == 0) {
    if (::stat(root.c_str(), &cur.st) != 0) return 3;
    out = cur;
    return 0;
  }
  std::string key(1, char('A' + p.drive));
  key += ':';
  key += join_parts(p.parts, count);
  auto hit = s.resolved.find(key);
  if (hit != s.resolved.end()) {
    out = HostEntry();
    out.dosName = p.parts[count - 1];
    out.entryPath = out.hostPath = hit->second.hostPath;
    out.st = hit->second.st;
    return 0;
  }
  for (size_t i = 0; i < count; ++i) {
    HostEntry next;
    bool last = i + 1 == count;
    if (!lookup(s, root, cur.hostPath, p.parts[i], next)) return last ? 2 : 3;
    if (!last && !S_ISDIR(next.st.st_mode)) return 3;
    cur = next;
  }
  if (S_ISDIR(cur.st.st_mode)) remember_directory(s, key, cur);
  out = cur;
  return 0;
}

void remember_directory(DosState& s, const std::string& key, const HostEntry& e) {
  if (s.resolved.size() >= 16384) s.resolved.clear();
  s.resolved[key] = {e.hostPath, e.st};
}

uint8_t get_attr_bits(DosState& s, const std::string& path, const struct stat& st) {
  auto it = s.attrFallback.find(inode_key(st));
  if (it != s.attrFallback.end()) return it->second;
  if (!s.xattrDisabled) {
    uint8_t b = 0;
    if (::getxattr(path.c_str(), kAttrName, &b, 1) == 1) return b & kStoredBits;
  }
  return S_ISDIR(st.st_mode) ? 0 : DOS_ATTR_ARCHIVE;
}

bool set_attr_bits(DosState& s, const std::string& path, const struct stat& st, uint8_t bits) {
  bits &= kStoredBits;
  if (!s.xattrDisabled && ::setxattr(path.c_str(), kAttrName, &bits, 1, 0) == 0) {
    s.attrFallback.erase(inode_key(st));
    return true;
  }
  // The host refuses extended attributes here: keep them for this machine.
  s.attrFallback[inode_key(st)] = bits;
  return true;
}

void forget_attr_bits(DosState& s, const struct stat& st) { s.attrFallback.erase(inode_key(st)); }

uint8_t dos_attributes(DosState& s, const HostEntry& e) {
  uint8_t a = e.attrBits >= 0 ? uint8_t(e.attrBits) : get_attr_bits(s, e.hostPath, e.st);
  if (S_ISDIR(e.st.st_mode)) return a | DOS_ATTR_DIRECTORY;
  a &= uint8_t(~DOS_ATTR_READONLY);
  if ((e.st.st_mode & 0222) == 0) a |= DOS_ATTR_READONLY;
  return a;
}

void pack_time(int64_t seconds, uint16_t* date, uint16_t* time) {
  time_t t = time_t(seconds);
  struct tm tm {};
  if (!localtime_r(&t, &tm) || tm.tm_year < 80) {
    *date = (1 << 5) | 1;  // 1980-01-01 00:00:00, the earliest DOS date
    *time = 0;
    return;
  }
  if (tm.tm_year > 207) {
    *date = uint16_t((127 << 9) | (12 << 5) | 31);
    *time = uint16_t((23 << 11) | (59 << 5) | 29);
    return;
  }
  *date = uint16_t(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  *time = uint16_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

int64_t unpack_time(uint16_t date, uint16_t time) {
  // mktime reads the zone file each time; an install stamps run after run
  // of files with one date.
  static uint32_t lastStamp = 0;
  static int64_t lastSeconds = 0;
  static std::string lastZone;
  const char* zone = std::getenv("TZ");
  uint32_t stamp = uint32_t(date) << 16 | time;
  if (stamp && stamp == lastStamp && lastZone == (zone ? zone : "")) return lastSeconds;
  auto clamp = [](int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; };
  struct tm tm {};
  tm.tm_year = 80 + (date >> 9);
  tm.tm_mon = clamp((date >> 5) & 15, 1, 12) - 1;
  tm.tm_mday = clamp(date & 31, 1, 31);
  tm.tm_hour = clamp(time >> 11, 0, 23);
  tm.tm_min = clamp((time >> 5) & 63, 0, 59);
  tm.tm_sec = clamp((time & 31) * 2, 0, 58);
  tm.tm_isdst = -1;
  lastSeconds = int64_t(mktime(&tm));
  lastStamp = stamp;
  lastZone = zone ? zone : "";
  return lastSeconds;
}

int errno_to_dos(int err) {
  switch (err) {
    case ENOENT: return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return 3;
    case EMFILE:
    case ENFILE: return 4;
    default: return 5;
  }
}

}  // namespace pc::dos
