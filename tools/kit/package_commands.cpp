// The host side of packages: files and directories in, parts out (pack);
// parts in, a listing (list) or the files (extract). Extraction never
// leaves its directory: member names are checked before anything is
// written, and nothing is written through a symbolic link.
#include "tools/kit/package_commands.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/kit/diskette.h"
#include "tools/kit/package_tool.h"

namespace kit {

// Packs host files into package parts, lists a package's members and unpacks them. For packing,
// paths become a flat list of PackInput with DOS names, and build_package hands the parts to
// PartFiles, which keeps them under temporary names until commit. For reading, read_package_files
// loads the first part and lends read_package a callback that finds the others by name. Listing
// and extraction then expand the members one at a time. dos_stamp and host_time carry file dates
// into the packed DOS form and back, in local time.
const char* const kPackageUsage =
    "       instkit pack [-m binary|text|auto] [-d 1024|2048|4096|auto] [-s SIZE[,SIZE...]]\n"
    "                    PACKAGE PATH[=DOSNAME]...\n"
    "       instkit list PACKAGE [PARTDIR...]\n"
    "       instkit extract [-o] [-C DIR] PACKAGE [PARTDIR...]\n";

namespace {

// kPackageUsage has no heading of its own because the general usage text in instkit.cpp prints it
// as a continuation, so the heading is added here.
int usage(const std::string& why) {
  std::fprintf(stderr, "instkit: %s\nusage:\n%s", why.c_str(), kPackageUsage);
  return 2;
}

int fail(const std::string& why) {
  std::fprintf(stderr, "instkit: %s\n", why.c_str());
  return 1;
}

// Undoes dos_stamp, bringing fields a package may hold out of range back into it: date 0 has month
// 0 and day 0 and becomes 1 January 1980. A day too high for its month, such as 31 February, is
// carried into the next month by mktime.
time_t host_time(uint16_t date, uint16_t time) {
  struct tm tm {};
  tm.tm_year = 80 + (date >> 9);
  tm.tm_mon = std::clamp((date >> 5) & 15, 1, 12) - 1;
  tm.tm_mday = std::clamp(date & 31, 1, 31);
  tm.tm_hour = std::min(time >> 11, 23);
  tm.tm_min = std::min((time >> 5) & 63, 59);
  tm.tm_sec = std::min((time & 31) * 2, 58);
  // -1 lets mktime work out whether daylight saving time held on that date.
  tm.tm_isdst = -1;
  return mktime(&tm);
}

// Trailing slashes are dropped first, so "app/" gives "app" and not an empty name.
std::string base_name(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// Gives a directory that can be opened in each case: "disk1/APP.PAK" gives "disk1", "APP.PAK"
// gives "." and "/APP.PAK" gives "/".
std::string directory_name(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// One file as a member. Read-only host files become read-only members.
bool add_file(const std::string& host, const std::string& member, std::vector<PackInput>& inputs, std::string& err) {
  struct stat st;
  // stat follows links, so a linked file is packed with the date and permissions of its target.
  if (::stat(host.c_str(), &st) != 0) {
    err = host + ": " + std::strerror(errno);
    return false;
  }
  std::string name = dos_member_name(member);
  if (name.empty() || name.size() >= PACKAGE_MEMBER_NAME_SIZE) {
    err = host + ": \"" + member + "\" is no DOS path of 8.3 names (give one with PATH=DOSNAME)";
    return false;
  }
  // Names are compared in the form dos_member_name gave them, so two different host paths that
  // come to the same member name are caught here.
  for (const PackInput& in : inputs)
    if (in.memberName == name) {
      err = host + ": member " + name + " is given twice";
      return false;
    }
  PackInput in;
  in.memberName = name;
  in.hostPath = host;  // read when it is packed
  // Any write bit, for owner, group or others, makes the file writable: mode 0644 gives 0x20 and
  // mode 0444 gives 0x21. Bit 0 is the read-only flag that extract_command tests.
  in.attributes = (st.st_mode & 0222) ? 0x20 : 0x21;
  dos_stamp(st.st_mtime, &in.date, &in.time);
  inputs.push_back(std::move(in));
  return true;
}

// A directory's regular files, in name order; linked directories are not
// entered (they could lead round in a circle).
bool add_tree(const std::string& host, const std::string& prefix, std::vector<PackInput>& inputs, std::string& err) {
  DIR* d = ::opendir(host.c_str());
  if (!d) {
    err = host + ": " + std::strerror(errno);
    return false;
  }
  // The names are collected and the directory closed before going deeper, so nested directories do
  // not each hold a descriptor. readdir gives no fixed order; sorting makes the member order
  // repeatable.
  std::vector<std::string> names;
  while (struct dirent* e = ::readdir(d))
    if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.emplace_back(e->d_name);
  ::closedir(d);
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    std::string path = host + "/" + n;
    // The directory's own name is not part of the member name: app/bin/x gives "bin/x" for the
    // argument "app", and "GAME/bin/x" for "app=GAME".
    std::string member = prefix.empty() ? n : prefix + "/" + n;
    struct stat lst, st;
    // lstat tells whether the entry is a link and stat what it leads to. An entry for which either
    // fails, such as a link to nothing, is left out without an error.
    if (::lstat(path.c_str(), &lst) != 0 || ::stat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (S_ISLNK(lst.st_mode)) continue;
      if (!add_tree(path, member, inputs, err)) return false;
    } else if (S_ISREG(st.st_mode)) {
      // Links to regular files come through here and are packed as files; devices, pipes and
      // sockets match neither branch and are passed over.
      if (!add_file(path, member, inputs, err)) return false;
    }
  }
  return true;
}

// Parts are looked for by name, ignoring case, in the first part's
// directory and then in each further directory given (other disks).
struct PartSearch {
  // Searched front to back; read_package_files puts the first part's directory in front.
  std::vector<std::string> dirs;
};

// Gives the path with the spelling found on disk, so a part named APP.002 is found as app.002. If
// several entries differ only in case, the first one readdir gives is taken. A directory that
// cannot be opened counts as not holding the part.
bool find_in_dir(const std::string& dir, const std::string& name, std::string& found) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return false;
  bool ok = false;
  while (struct dirent* e = ::readdir(d)) {
    if (strcasecmp(e->d_name, name.c_str()) == 0) {
      found = dir + "/" + e->d_name;
      ok = true;
      break;
    }
  }
  ::closedir(d);
  return ok;
}

// The callback read_package is given; context is the PartSearch that read_package_files holds on
// its stack during that call.
bool load_part(const std::string& name, Bytes& out, void* context) {
  auto* s = static_cast<PartSearch*>(context);
  for (const std::string& dir : s->dirs) {
    std::string path, err;
    // A part that is found but cannot be read does not end the search, as another directory may
    // hold a readable copy; the error text is dropped.
    if (find_in_dir(dir, name, path) && read_host_file(path, out, err)) return true;
  }
  return false;
}

// Returns false only when the first file cannot be read. Trouble inside the package is left in
// r.error, so callers have to look at both.
bool read_package_files(const std::string& first, const std::vector<std::string>& partDirs, ReadResult& r,
                        std::string& err) {
  Bytes bytes;
  if (!read_host_file(first, bytes, err)) return false;
  PartSearch search;
  search.dirs.push_back(directory_name(first));
  search.dirs.insert(search.dirs.end(), partDirs.begin(), partDirs.end());
  r = read_package(bytes, load_part, &search);
  // A file that is no package has no parts to name.
  if (!r.partNames.empty()) r.partNames[0] = base_name(first);
  return true;
}

// A member name as it may go to the terminal: a hostile package must not
// send it control sequences, so control bytes and bytes above 7Eh are shown
// as \xHH (and a backslash stays a backslash: DOS paths are full of them).
std::string printable(const char* name) {
  std::string out;
  for (const char* p = name; *p; ++p) {
    // Passed on as a signed char, byte E9h would reach %02X as a negative int and print as
    // FFFFFFE9.
    unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += char(c);
    }
  }
  return out;
}

// The path of part k, built the same way for every part: the first part's
// path with its file name replaced.
std::string part_path(const std::string& first, const std::string& name) {
  size_t slash = first.rfind('/');
  return slash == std::string::npos ? name : first.substr(0, slash + 1) + name;
}

// Turns DOS separators into host ones, so "BIN\X.EXE" becomes "BIN/X.EXE". make_parents relies on
// this, as it splits at slashes only.
std::string host_relative(const char* memberName) {
  std::string s = memberName;
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

// Makes the directories of rel below root, refusing to pass through a
// link or a file.
bool make_parents(const std::string& root, const std::string& rel, std::string& err) {
  std::string path = root;
  size_t start = 0;
  for (size_t i = 0; i < rel.size(); ++i) {
    // A directory is made at each slash, so the last component, the file name, is left alone. With
    // root "out" and rel "A/B/X.TXT" the paths are out/A and then out/A/B.
    if (rel[i] != '/') continue;
    path += "/" + rel.substr(start, i - start);
    start = i + 1;
    struct stat st;
    // lstat does not follow links, so a link to a directory fails the test below too. A real
    // directory is accepted, which lets members share their parents.
    if (::lstat(path.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) {
        err = path + ": not a directory (or a link)";
        return false;
      }
      continue;
    }
    if (::mkdir(path.c_str(), 0777) != 0) {
      err = path + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

// The parts as files, written as they are made under temporary names and
// put in place together once the package is whole; what an error leaves
// is removed.
struct PartFiles : PartSink {
  std::string first;
  // open[k] and done[k] describe the same part: begin adds to both, and header and commit go by
  // that index.
  std::vector<std::pair<std::string, int>> open;       // temporary name, descriptor
  std::vector<std::pair<std::string, uint64_t>> done;  // final name, size
  explicit PartFiles(const std::string& output) : first(output) {}
  ~PartFiles() override {
    // After a successful commit the list is empty and nothing happens here. Otherwise the
    // temporary files go; a descriptor of -1 was already closed by commit.
    for (auto& [temp, fd] : open) {
      if (fd >= 0) ::close(fd);
      ::unlink(temp.c_str());
    }
  }
  std::string begin(size_t index, const std::string& name) override {
    (void)index;
    std::string path = part_path(first, name);
    std::string temp = path + ".instkit-tmp";
    // O_TRUNC clears a file left by an interrupted run, and O_NOFOLLOW makes the open fail if the
    // temporary name is a link.
    int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return temp + ": " + std::strerror(errno);
    // Added only once the open has worked, so the destructor does not unlink a name this object
    // failed to open.
    open.push_back({temp, fd});
    done.push_back({path, 0});
    return "";
  }
  // Writes to the part begun last, so begin must have succeeded before the first call. write may
  // take fewer bytes than asked, hence the loop.
  std::string append(const uint8_t* data, size_t size) override {
    int fd = open.back().second;
    while (size > 0) {
      ssize_t n = ::write(fd, data, size);
      if (n < 0 && errno == EINTR) continue;
      // A write that returns 0 sets no errno, so it is reported as a full disk.
      if (n <= 0) return open.back().first + ": " + std::strerror(n < 0 ? errno : ENOSPC);
      data += n;
      size -= size_t(n);
      done.back().second += uint64_t(n);
    }
    return "";
  }
  std::string header(size_t index, const uint8_t* bytes) override {
    // pwrite leaves the file position alone, so a header can be filled in while appending goes on.
    // These bytes are not added to the part's size; they count only where append has already
    // written their place.
    if (::pwrite(open[index].second, bytes, PACKAGE_HEADER_SIZE, 0) != ssize_t(PACKAGE_HEADER_SIZE))
      return open[index].first + ": " + std::strerror(errno);
    return "";
  }
  std::string commit() {
    // All parts are closed before the first is renamed, as close may still report a failed write.
    // fd becomes -1 before the result is tested, so the destructor does not close it a second
    // time.
    for (auto& [temp, fd] : open) {
      int rc = ::close(fd);
      fd = -1;
      if (rc != 0) return temp + ": " + std::strerror(errno);
    }
    for (size_t k = 0; k < open.size(); ++k)
      if (std::rename(open[k].first.c_str(), done[k].first.c_str()) != 0)
        return done[k].first + ": " + std::strerror(errno);
    // Emptied only after the last rename, so when one fails the destructor still removes the
    // temporary files that remain.
    open.clear();
    return "";
  }
};

}  // namespace

bool add_pack_path(const std::string& arg, std::vector<PackInput>& inputs, std::string& err) {
  std::string host = arg, member;
  // The first equals sign divides the argument, so "a=b=c" is host path "a" with member name
  // "b=c".
  size_t eq = arg.find('=');
  if (eq != std::string::npos) {
    host = arg.substr(0, eq);
    member = arg.substr(eq + 1);
  }
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) {
    err = host + ": " + std::strerror(errno);
    return false;
  }
  // For a directory the given name is a prefix for all its files, and without one they are named
  // from below it. A single file without a name takes its own base name.
  return S_ISDIR(st.st_mode) ? add_tree(host, member, inputs, err)
                             : add_file(host, member.empty() ? base_name(host) : member, inputs, err);
}

// Packs the date as year since 1980, month and day in 7, 4 and 5 bits, and the time as hour,
// minute and half seconds in 5, 6 and 5. 2024-03-15 13:45:30 gives 0x586F and 0x6DAF. Times
// outside 1980 to 2107 are held at the first or last moment that fits, since the year field would
// otherwise wrap. Odd seconds are rounded down.
void dos_stamp(time_t t, uint16_t* date, uint16_t* time) {
  struct tm tm;
  localtime_r(&t, &tm);
  int year = tm.tm_year + 1900;
  if (year < 1980) {
    *date = (1 << 5) | 1;
    *time = 0;
  } else if (year > 2107) {
    *date = uint16_t((127 << 9) | (12 << 5) | 31);
    *time = uint16_t((23 << 11) | (59 << 5) | 29);
  } else {
    *date = uint16_t(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    *time = uint16_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  }
}

int pack_command(int argc, char** argv) {
  PackOptions options;
  int i = 0;
  // Options end at the first argument that does not start with a dash; a dash by itself counts as
  // a name. Each option here takes a value, so the value is fetched before the option is known.
  for (; i < argc && argv[i][0] == '-' && argv[i][1]; ++i) {
    std::string o = argv[i];
    if (i + 1 >= argc) return usage(o + " needs a value");
    std::string v = argv[++i];
    if (o == "-m") {
      if (v == "binary") options.mode = 0;
      else if (v == "text") options.mode = 1;
      else if (v == "auto") options.mode = -1;
      else return usage("-m takes binary, text or auto");
    } else if (o == "-d") {
      // std::stoi throws on text that is no number, but only these three strings reach it.
      if (v == "1024" || v == "2048" || v == "4096") options.dictionary = std::stoi(v);
      else if (v == "auto") options.dictionary = 0;
      else return usage("-d takes 1024, 2048, 4096 or auto");
    } else if (o == "-s") {
      size_t start = 0;
      // The test is <= so that an empty piece, as after a trailing comma, still goes to
      // parse_kit_size. For "1000k,1.44m" the pieces start at 0 and 6; start then becomes 12, past
      // the length of 11, and the loop ends.
      while (start <= v.size()) {
        size_t comma = v.find(',', start);
        if (comma == std::string::npos) comma = v.size();
        uint64_t size;
        if (!parse_kit_size(v.substr(start, comma - start), &size)) return usage("bad part size in " + v);
        options.partSizes.push_back(size);
        start = comma + 1;
      }
    } else {
      return usage("unknown option " + o);
    }
  }
  if (argc - i < 2) return usage("pack needs a package name and at least one file or directory");
  std::string output = argv[i++];
  std::vector<PackInput> inputs;
  std::string err;
  // The whole list is built, with its names checked, before PartFiles creates anything, so a wrong
  // path leaves no output behind.
  for (; i < argc; ++i)
    if (!add_pack_path(argv[i], inputs, err)) return fail(err);
  std::string name = base_name(output);
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  PartFiles files(output);
  err = build_package(inputs, options, name, files);
  // Nothing stands under a final name before commit. Returning on an error destroys files, which
  // removes the temporary parts.
  if (err.empty()) err = files.commit();
  if (!err.empty()) return fail(err);
  uint64_t total = 0;
  for (const auto& [path, size] : files.done) {
    std::printf("%s %llu bytes\n", path.c_str(), (unsigned long long)size);
    total += size;
  }
  std::printf("%zu %s, %llu bytes in all\n", files.done.size(), files.done.size() == 1 ? "part" : "parts",
              (unsigned long long)total);
  return 0;
}

int list_command(int argc, char** argv) {
  if (argc < 1) return usage("list needs a package");
  std::vector<std::string> dirs(argv + 1, argv + argc);
  ReadResult r;
  std::string err;
  if (!read_package_files(argv[0], dirs, r, err)) return fail(err);
  // Without part names there is nothing to list, so this fails before the table heading is
  // printed. A package with some readable members goes on, and its error follows the table.
  if (r.partNames.empty()) return fail(std::string(argv[0]) + ": " + printable(r.error.c_str()));
  std::printf("%-40s %10s %10s  %-19s  %-4s %s\n", "member", "bytes", "packed", "date", "attr", "part");
  size_t total = 0, packed = 0;
  for (const Member& m : r.members) {
    Bytes data;
    // Each member is unpacked just to be listed: the size shown is that of the data obtained, and
    // damage is noted on the member's row.
    std::string bad = expand_member(m, data);
    unsigned date = m.entry.memberDate & 0xFFFF, time = m.entry.memberTime & 0xFFFF;
    total += data.size();
    packed += m.entry.packedSize;
    std::printf("%-40s %10zu %10lu  %04u-%02u-%02u %02u:%02u:%02u  %02X   %s%s\n",
                printable(m.entry.memberName).c_str(), data.size(), static_cast<unsigned long>(m.entry.packedSize),
                1980 + (date >> 9), (date >> 5) & 15, date & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2,
                m.entry.memberAttributes, printable(r.partNames[size_t(m.partIndex)].c_str()).c_str(),
                bad.empty() ? "" : ("  damaged: " + bad).c_str());
  }
  std::printf("%zu %s, %zu bytes (%zu packed)\n", r.members.size(), r.members.size() == 1 ? "member" : "members", total,
              packed);
  if (!r.error.empty()) return fail(std::string(argv[0]) + ": " + printable(r.error.c_str()));
  return 0;
}

int extract_command(int argc, char** argv) {
  bool overwrite = false;
  std::string target = ".";
  int i = 0;
  for (; i < argc && argv[i][0] == '-' && argv[i][1]; ++i) {
    std::string o = argv[i];
    if (o == "-o") {
      overwrite = true;
    } else if (o == "-C") {
      if (i + 1 >= argc) return usage("-C needs a directory");
      target = argv[++i];
    } else {
      return usage("unknown option " + o);
    }
  }
  if (i >= argc) return usage("extract needs a package");
  std::string package = argv[i++];
  std::vector<std::string> dirs(argv + i, argv + argc);
  ReadResult r;
  std::string err;
  if (!read_package_files(package, dirs, r, err)) return fail(err);
  // Unlike list_command, which shows what it could read, this stops on any reading error while the
  // target is still untouched.
  if (!r.error.empty()) return fail(package + ": " + printable(r.error.c_str()) + "; nothing extracted");
  // Every name is checked before the first file is written.
  for (const Member& m : r.members)
    if (!package_member_name_safe(m.entry.memberName))
      return fail(package + ": member \"" + printable(m.entry.memberName) +
                  "\" would leave the target directory; nothing extracted");
  struct stat st;
  // stat follows links, so the target itself may be a link to a directory; make_parents refuses
  // links only below it.
  if (::stat(target.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail(target + ": no such directory");
  int status = 0;
  for (const Member& m : r.members) {
    std::string rel = host_relative(m.entry.memberName);
    std::string path = target + "/" + rel;
    Bytes data;
    std::string bad = expand_member(m, data);
    // The member is expanded before its directories are made, so a damaged one leaves nothing
    // behind. It is skipped with status 1 and the rest still come out, whereas a failing system
    // call ends the run.
    if (!bad.empty()) {
      std::fprintf(stderr, "instkit: %s: %s; not written\n", printable(m.entry.memberName).c_str(), bad.c_str());
      status = 1;
      continue;
    }
    if (!make_parents(target, rel, err)) return fail(err);
    struct stat old;
    // lstat sees a link itself, even one that leads nowhere. As it is not a regular file, it is
    // skipped even with -o.
    if (::lstat(path.c_str(), &old) == 0) {
      if (!overwrite || !S_ISREG(old.st_mode)) {
        std::fprintf(stderr, "instkit: %s exists; skipped%s\n", printable(path.c_str()).c_str(),
                     S_ISREG(old.st_mode) ? " (-o replaces it)" : "");
        status = 1;
        continue;
      }
    }
    // The mode applies only to a newly created file and limits later opens, not this descriptor,
    // so a file created as 0444 can still be written here.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW,
                    (m.entry.memberAttributes & 1) ? 0444 : 0666);
    // A read-only file from an earlier extraction refuses to be opened for writing. With -o it is
    // made writable and tried once more.
    if (fd < 0 && errno == EACCES && overwrite) {
      ::chmod(path.c_str(), 0666);
      fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    }
    if (fd < 0) return fail(printable(path.c_str()) + ": " + std::strerror(errno));
    size_t done = 0;
    while (done < data.size()) {
      ssize_t n = ::write(fd, data.data() + done, data.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += size_t(n);
    }
    bool ok = done == data.size();
    // close runs whatever the loop's outcome, and its own failure counts as a write error too.
    ok = ::close(fd) == 0 && ok;
    if (!ok) return fail(printable(path.c_str()) + ": write error");
    // Needed for a replaced file, which kept its old mode or was set to 0666 above.
    if (m.entry.memberAttributes & 1) ::chmod(path.c_str(), 0444);
    // Dates are set after the last write and the close, since writing would change the
    // modification time again. The same moment serves as access and modification time.
    time_t t = host_time(uint16_t(m.entry.memberDate), uint16_t(m.entry.memberTime));
    struct timespec times[2] = {{t, 0}, {t, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    std::printf("%s\n", printable(path.c_str()).c_str());
  }
  return status;
}

}  // namespace kit
