// instkit: authoring tool for install kits. `store add` appends files to
// the store at the end of the installer's executable (a single-file
// installer); `store list` shows what a store holds. `pack`, `list` and
// `extract` build packages (split over the disks of a set) and read them
// back, also old distribution disks.
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "install/base/store_format.h"
#include "tools/kit/package_commands.h"

namespace {

const char* const kUsage =
    "usage: instkit store add [-o OUTPUT] EXE FILE...\n"
    "       instkit store list EXE\n";

int usage(const char* why) {
  std::fprintf(stderr, "instkit: %s\n%s%s", why, kUsage, kit::kPackageUsage);
  return 2;
}

int fail(const std::string& why) {
  std::fprintf(stderr, "instkit: %s\n", why.c_str());
  return 1;
}

bool read_file(const std::string& path, std::vector<uint8_t>& out, std::string& err) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    err = path + ": " + std::strerror(errno);
    return false;
  }
  out.clear();
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  if (!ok) err = path + ": read error";
  return ok;
}

struct Member {
  StoreEntry entry;
  std::vector<uint8_t> data;
};

struct Store {
  bool present = false;       // a trailer was found
  int64_t programLength = 0;  // bytes in front of the store
  std::vector<Member> members;
  std::string damage;         // empty when the whole chain was sound
  int32_t spare = 0;
};

// Reads the store of an executable image; stops at the first damaged entry.
Store read_store(const std::vector<uint8_t>& image) {
  Store s;
  int64_t length = int64_t(image.size());
  s.programLength = length;
  StoreTrailer trailer;
  if (length < STORE_TRAILER_SIZE || !store_parse_trailer(image.data() + length - STORE_TRAILER_SIZE, &trailer))
    return s;
  s.present = true;
  s.spare = trailer.spare;
  int64_t end = length - STORE_TRAILER_SIZE;  // entries and members lie before the trailer
  s.programLength = end;
  StoreChainGuard guard;
  store_chain_begin(&guard, end);
  int32_t at = trailer.firstEntry;
  while (at != 0) {
    char where[64];
    std::snprintf(where, sizeof where, "entry at offset %ld", long(at));
    if (!store_chain_visit(&guard, at)) {
      s.damage = std::string(where) + ": the chain of entries loops";
      break;
    }
    if (at < 0 || int64_t(at) + STORE_ENTRY_SIZE > end) {
      s.damage = std::string(where) + " lies outside the file";
      break;
    }
    Member m;
    if (!store_parse_entry(image.data() + at, &m.entry)) {
      s.damage = std::string(where) + ": name without its terminating zero";
      break;
    }
    if (!store_entry_inside(m.entry, at, end)) {
      s.damage = std::string(where) + ": member or next entry outside the file";
      break;
    }
    const uint8_t* data = image.data() + at + STORE_ENTRY_SIZE;
    m.data.assign(data, data + m.entry.size);
    if (at < s.programLength) s.programLength = at;
    s.members.push_back(std::move(m));
    at = s.members.back().entry.next;
  }
  return s;
}

// DOS packed date and time of a host time stamp (local time, clamped to
// what the format can hold).
void dos_stamp(time_t t, uint16_t* date, uint16_t* time) {
  struct tm tm;
  localtime_r(&t, &tm);
  int year = tm.tm_year + 1900;
  if (year < 1980) {
    *date = (1 << 5) | 1;
    *time = 0;
    return;
  }
  if (year > 2107) {
    *date = uint16_t((127 << 9) | (12 << 5) | 31);
    *time = uint16_t((23 << 11) | (59 << 5) | 29);
    return;
  }
  *date = uint16_t(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  *time = uint16_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

std::string member_name(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return name;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes, mode_t mode, std::string& err) {
  // Written aside and renamed, so a failure never leaves half an executable.
  std::string temp = path + ".instkit-tmp";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) {
    err = temp + ": " + std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fclose(f) == 0 && ok;
  if (ok) chmod(temp.c_str(), mode);
  if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
    err = path + ": " + std::strerror(errno);
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

int store_add(int argc, char** argv) {
  std::string output;
  int i = 0;
  if (i < argc && std::strcmp(argv[i], "-o") == 0) {
    if (i + 1 >= argc) return usage("-o needs an output file");
    output = argv[i + 1];
    i += 2;
  }
  if (argc - i < 2) return usage("store add needs an executable and at least one file");
  std::string exe = argv[i++];
  if (output.empty()) output = exe;

  std::vector<uint8_t> image;
  std::string err;
  if (!read_file(exe, image, err)) return fail(err);
  struct stat exeStat;
  mode_t mode = stat(exe.c_str(), &exeStat) == 0 ? (exeStat.st_mode & 07777) : 0755;
  Store store = read_store(image);
  if (!store.damage.empty()) return fail(exe + ": damaged store (" + store.damage + "); nothing changed");

  for (; i < argc; ++i) {
    std::string path = argv[i];
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return fail(path + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return fail(path + ": not a regular file");
    Member m{};
    std::string name = member_name(path);
    if (name.empty() || name.size() >= STORE_NAME_SIZE) return fail(path + ": unusable member name");
    if (!read_file(path, m.data, err)) return fail(err);
    std::memcpy(m.entry.name, name.c_str(), name.size() + 1);
    m.entry.attributes = 0x20;
    uint16_t date, time;
    dos_stamp(st.st_mtime, &date, &time);
    m.entry.date = date;
    m.entry.time = time;
    m.entry.size = int32_t(m.data.size());
    bool replaced = false;
    for (Member& old : store.members)
      if (store_name_equal(old.entry.name, m.entry.name)) {
        old = std::move(m);
        replaced = true;
        break;
      }
    if (!replaced) store.members.push_back(std::move(m));
  }

  std::vector<uint8_t> out(image.begin(), image.begin() + store.programLength);
  int64_t total = int64_t(out.size()) + STORE_TRAILER_SIZE;
  for (const Member& m : store.members) total += STORE_ENTRY_SIZE + int64_t(m.data.size());
  if (total > INT32_MAX) return fail("the store would pass 2 GB; offsets must fit 32 bits");
  int32_t first = store.members.empty() ? 0 : int32_t(out.size());
  for (size_t k = 0; k < store.members.size(); ++k) {
    Member& m = store.members[k];
    int64_t at = int64_t(out.size());
    m.entry.next = k + 1 < store.members.size() ? int32_t(at + STORE_ENTRY_SIZE + int64_t(m.data.size())) : 0;
    uint8_t bytes[STORE_ENTRY_SIZE];
    store_format_entry(m.entry, bytes);
    out.insert(out.end(), bytes, bytes + STORE_ENTRY_SIZE);
    out.insert(out.end(), m.data.begin(), m.data.end());
  }
  uint8_t trailer[STORE_TRAILER_SIZE];
  store_format_trailer(StoreTrailer{first, store.spare}, trailer);
  out.insert(out.end(), trailer, trailer + STORE_TRAILER_SIZE);
  if (!write_file(output, out, mode, err)) return fail(err);
  return 0;
}

int store_list(int argc, char** argv) {
  if (argc != 1) return usage("store list needs exactly one executable");
  std::string exe = argv[0];
  std::vector<uint8_t> image;
  std::string err;
  if (!read_file(exe, image, err)) return fail(err);
  Store store = read_store(image);
  if (!store.present) return fail(exe + ": no store");
  for (const Member& m : store.members) {
    unsigned date = m.entry.date & 0xFFFF, time = m.entry.time & 0xFFFF;
    std::printf("%-12s %10ld  %04u-%02u-%02u %02u:%02u:%02u  %02X\n", m.entry.name, long(m.entry.size),
                1980 + (date >> 9), (date >> 5) & 15, date & 31, time >> 11, (time >> 5) & 63,
                (time & 31) * 2, m.entry.attributes & 0xFFFF);
  }
  if (!store.damage.empty()) return fail(exe + ": damaged store: " + store.damage);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "pack") == 0) return kit::pack_command(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "list") == 0) return kit::list_command(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "extract") == 0) return kit::extract_command(argc - 2, argv + 2);
  if (argc < 3) return usage("missing command");
  if (std::strcmp(argv[1], "store") != 0) return usage((std::string("unknown command ") + argv[1]).c_str());
  if (std::strcmp(argv[2], "add") == 0) return store_add(argc - 3, argv + 3);
  if (std::strcmp(argv[2], "list") == 0) return store_list(argc - 3, argv + 3);
  return usage((std::string("unknown store command ") + argv[2]).c_str());
}
