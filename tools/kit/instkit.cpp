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
#include "tools/kit/check_command.h"
#include "tools/kit/diskette.h"
#include "tools/kit/disks_command.h"
#include "tools/kit/package_commands.h"
#include "tools/kit/package_tool.h"
#include "tools/kit/store_image.h"
#include "tools/kit/try_command.h"

namespace kit {

// Finds, lists and rebuilds the store of files at the end of an executable, and sends the command
// line on to the tool's other commands. read_store follows the entry chain from the trailer into
// memory and notes where the program proper ends. store_add changes that in-memory list, cuts the
// image at that point, lets append_store lay out fresh entries and a trailer, and has write_file
// put the result in place. store_list prints the same list. Damage is kept as text in the Store,
// so each caller decides whether to stop before or after using the members.
Store read_store(const std::vector<uint8_t>& image) {
  Store s;
  int64_t length = int64_t(image.size());
  s.programLength = length;
  StoreTrailer trailer;
  // The length is tested first, so the trailer's address cannot fall before the start of a short
  // file. Without a trailer the whole file counts as program and present stays false, which is how
  // store_add starts a first store.
  if (length < STORE_TRAILER_SIZE || !store_parse_trailer(image.data() + length - STORE_TRAILER_SIZE, &trailer))
    return s;
  s.present = true;
  s.spare = trailer.spare;
  int64_t end = length - STORE_TRAILER_SIZE;  // entries and members lie before the trailer
  s.programLength = end;
  StoreChainGuard guard;
  store_chain_begin(&guard, end);
  // Offset 0 ends the chain. A trailer whose first entry is 0 is thus a store that is present but
  // empty.
  int32_t at = trailer.firstEntry;
  while (at != 0) {
    char where[64];
    std::snprintf(where, sizeof where, "entry at offset %ld", long(at));
    // Each offset goes through the guard before it is used; a chain leading back to an earlier
    // entry would otherwise keep this loop running.
    if (!store_chain_visit(&guard, at)) {
      s.damage = std::string(where) + ": the chain of entries loops";
      break;
    }
    // The sum is made in 64 bits, since an offset near the 32-bit limit would overflow. This must
    // come before store_parse_entry, which reads the image at that offset.
    if (at < 0 || int64_t(at) + STORE_ENTRY_SIZE > end) {
      s.damage = std::string(where) + " lies outside the file";
      break;
    }
    StoreMember m;
    if (!store_parse_entry(image.data() + at, &m.entry)) {
      s.damage = std::string(where) + ": name without its terminating zero";
      break;
    }
    // The size and next offset come from the file, so they are checked before the copy below uses
    // the size to read from the image.
    if (!store_entry_inside(m.entry, at, end)) {
      s.damage = std::string(where) + ": member or next entry outside the file";
      break;
    }
    const uint8_t* data = image.data() + at + STORE_ENTRY_SIZE;
    m.data.assign(data, data + m.entry.size);
    // The program ends at the lowest entry offset, whatever order the chain visits them in:
    // entries at 1200 and then 1000 give 1000. With no entries it stays at the trailer's start.
    if (at < s.programLength) s.programLength = at;
    s.members.push_back(std::move(m));
    // m has been moved from, so the next offset is taken from the copy in the list.
    at = s.members.back().entry.next;
  }
  return s;
}

// Expects program to be cut back to its programLength already, as the new store goes on at its
// very end. Each entry.size must equal its data.size(): offsets are worked out from the data, but
// the entry written carries size, and read_store goes by that. Nothing is appended when it returns
// false.
bool append_store(std::vector<uint8_t>& program, Store& store, std::string& err) {
  std::vector<uint8_t>& out = program;
  int64_t total = int64_t(out.size()) + STORE_TRAILER_SIZE;
  for (const StoreMember& m : store.members) total += STORE_ENTRY_SIZE + int64_t(m.data.size());
  // The total is added up in 64 bits and checked before the first byte is appended, which makes
  // the int32_t casts below fit.
  if (total > INT32_MAX) {
    err = "the store would pass 2 GB; offsets must fit 32 bits";
    return false;
  }
  int32_t first = store.members.empty() ? 0 : int32_t(out.size());
  for (size_t k = 0; k < store.members.size(); ++k) {
    StoreMember& m = store.members[k];
    int64_t at = int64_t(out.size());
    // Members lie back to back, so the next entry starts right after this one's data: an entry at
    // 1000 with 10 bytes of data gives 1000 + STORE_ENTRY_SIZE + 10. The last entry gets 0, which
    // read_store takes as the end.
    m.entry.next = k + 1 < store.members.size() ? int32_t(at + STORE_ENTRY_SIZE + int64_t(m.data.size())) : 0;
    uint8_t bytes[STORE_ENTRY_SIZE];
    store_format_entry(m.entry, bytes);
    out.insert(out.end(), bytes, bytes + STORE_ENTRY_SIZE);
    out.insert(out.end(), m.data.begin(), m.data.end());
  }
  uint8_t trailer[STORE_TRAILER_SIZE];
  // The spare field read from the old trailer is written back, so it survives a rebuild of the
  // store.
  store_format_trailer(StoreTrailer{first, store.spare}, trailer);
  out.insert(out.end(), trailer, trailer + STORE_TRAILER_SIZE);
  return true;
}

}  // namespace kit

namespace {

using kit::read_store;
using kit::Store;
using Member = kit::StoreMember;

// usage prints kPackageUsage and kCheckUsage straight after this text, so it alone carries the
// "usage:" heading and has to end with a newline.
const char* const kUsage =
    "usage: instkit store add [-o OUTPUT] EXE FILE...\n"
    "       instkit store list EXE\n";

const char kOverview[] =
    "instkit: the authoring kit for install diskettes.\n"
    "\n"
    "  check    reads a script as the installer does and reports its errors and traps\n"
    "  disks    lays the script's files out over diskettes and writes their images\n"
    "  pack     builds a package (compressed members, split into parts for a disk set)\n"
    "  list     lists a package's members, also across parts on other disks\n"
    "  extract  unpacks a package on Linux\n"
    "  store    appends files to the installer's executable (add) or lists them (list)\n"
    "  try      runs the installer from the diskette images under DOSBox with a key script\n"
    "\n"
    "instkit COMMAND --help tells more about each.\n"
    "\n"
    "Examples:\n"
    "  instkit check --disks disk1,label=DISK1 disk2,label=DISK2 disk1/INSTALL.CFG\n"
    "  instkit disks -s 1.44m --install build/dos/INSTALL.EXE -o out app/INSTALL.CFG app\n"
    "  instkit pack -s 1.44m disk1/APP.PAK build/app\n"
    "  instkit store add INSTALL.EXE INSTALL.CFG README.TXT\n";

struct CommandHelp {
  const char* command;
  const char* text;
};

// main looks here when a command is followed by a help option, and puts kSizeHelp where a text has
// %SIZES%. check and try have no entry, so their help options reach their own command functions.
const CommandHelp kHelp[] = {
    {"disks", kit::kDisksHelp},
    {"pack",
     "usage: instkit pack [-m binary|text|auto] [-d 1024|2048|4096|auto] [-s SIZE[,SIZE...]]\n"
     "                    PACKAGE PATH[=DOSNAME]...\n"
     "Builds PACKAGE from files and directories (a directory gives all its files,\n"
     "by their paths below it); PATH=DOSNAME names a member.\n"
     "\n"
     "  -m MODE   binary, text (coded literals) or auto (the smaller; default)\n"
     "  -d SIZE   dictionary of 1024, 2048 or 4096 bytes, or auto (default)\n"
     "  -s SIZES  split into parts of these sizes (see below); the last size\n"
     "            repeats: APP.PAK, APP.002, ...\n"
     "\n"
     "Prints every part written with its size in bytes, then the total.\n"
     "\n"
     "%SIZES%"
     "\n"
     "Example: instkit pack -s 1000k,1.44m disk1/APP.PAK app/\n"},
    {"list",
     "usage: instkit list PACKAGE [PARTDIR...]\n"
     "Lists the members of PACKAGE: name, size, packed size, date, attributes and\n"
     "the part that holds each. Parts after the first are looked for beside it,\n"
     "then in each PARTDIR (the other disks), ignoring case.\n"
     "\n"
     "Example: instkit list disk1/APP.PAK disk2 disk3\n"},
    {"extract",
     "usage: instkit extract [-o] [-C DIR] PACKAGE [PARTDIR...]\n"
     "Unpacks PACKAGE into the current directory or DIR. Member names that would\n"
     "leave it are refused before anything is written.\n"
     "\n"
     "  -o       replace files that are there already\n"
     "  -C DIR   unpack into DIR\n"
     "\n"
     "Example: instkit extract -C out disk1/APP.PAK disk2\n"},
    {"store",
     "usage: instkit store add [-o OUTPUT] EXE FILE...\n"
     "       instkit store list EXE\n"
     "add appends the files to the store at the end of the installer's executable\n"
     "(a file of the same name is replaced), writing OUTPUT or EXE itself; the\n"
     "installer then reads its script and files from there until it first asks\n"
     "for a disk. list shows name, size, date, time and attributes of each.\n"
     "\n"
     "Example: instkit store add -o disk1/INSTALL.EXE build-release/bin/install INSTALL.CFG\n"},
};

// Looks at every argument after the command, not just the first, so "pack -m text --help" prints
// help and packs nothing.
bool asks_help(int argc, char** argv) {
  for (int i = 0; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
  return false;
}

// Returns 2 for a wrong command line, whereas fail returns 1 for work that failed; main passes
// either on as the exit status.
int usage(const char* why) {
  std::fprintf(stderr, "instkit: %s\n%s%s%s(instkit --help for more)\n", why, kUsage, kit::kPackageUsage,
               kit::kCheckUsage);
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
  // fread gives 0 both at the end and on an error, so ferror must tell them apart, and before
  // fclose ends the stream. After an error, out may hold part of the file.
  bool ok = !std::ferror(f);
  std::fclose(f);
  if (!ok) err = path + ": read error";
  return ok;
}

// Takes the last path component and raises a to z, so "app/install.cfg" becomes "INSTALL.CFG".
// Other bytes stay as they are, and a path ending in a slash gives an empty name, which store_add
// refuses.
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
  // fclose stands before && so that it runs even after a short write. Its result counts too,
  // because buffered bytes may only fail to reach the disk here.
  ok = std::fclose(f) == 0 && ok;
  // The mode is set before the rename, so the file appears under its final name with its
  // permissions in place.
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
  // The output takes over the executable's permission bits, since the temporary file is newly
  // created and would not be executable by itself.
  mode_t mode = stat(exe.c_str(), &exeStat) == 0 ? (exeStat.st_mode & 07777) : 0755;
  Store store = read_store(image);
  // Members beyond the damage were not read, so rebuilding from this list would drop them.
  if (!store.damage.empty()) return fail(exe + ": damaged store (" + store.damage + "); nothing changed");

  for (; i < argc; ++i) {
    std::string path = argv[i];
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return fail(path + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return fail(path + ": not a regular file");
    Member m{};
    std::string name = member_name(path);
    // A name as long as STORE_NAME_SIZE is refused too, as the terminating zero copied below needs
    // a byte.
    if (name.empty() || name.size() >= STORE_NAME_SIZE) return fail(path + ": unusable member name");
    if (!read_file(path, m.data, err)) return fail(err);
    std::memcpy(m.entry.name, name.c_str(), name.size() + 1);
    m.entry.attributes = 0x20;
    uint16_t date, time;
    kit::dos_stamp(st.st_mtime, &date, &time);
    m.entry.date = date;
    m.entry.time = time;
    // The cast could cut the size of a huge file, but append_store adds up data.size() and refuses
    // such a store before anything is written.
    m.entry.size = int32_t(m.data.size());
    bool replaced = false;
    // A replaced member keeps its place in the order. The list includes files added by this same
    // command, so of a/X.TXT and b/x.txt the later one wins. The loop has to stop after the move,
    // because m no longer holds the member.
    for (Member& old : store.members)
      if (store_name_equal(old.entry.name, m.entry.name)) {
        old = std::move(m);
        replaced = true;
        break;
      }
    if (!replaced) store.members.push_back(std::move(m));
  }

  // Cutting here drops the old entries and trailer together; append_store then writes all members
  // anew, the kept ones included.
  std::vector<uint8_t> out(image.begin(), image.begin() + store.programLength);
  if (!kit::append_store(out, store, err)) return fail(err);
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
  // An empty store passes this test and lists nothing with status 0; only a file without a trailer
  // is refused.
  if (!store.present) return fail(exe + ": no store");
  for (const Member& m : store.members) {
    // The masks keep a negative field from shifting sign bits into the year or hour. Date 0x5A21
    // gives 45, 1 and 1, so 2025-01-01; time 0x645C gives 12, 34 and 28, so 12:34:56, as seconds
    // are kept in steps of two.
    unsigned date = m.entry.date & 0xFFFF, time = m.entry.time & 0xFFFF;
    std::printf("%-12s %10ld  %04u-%02u-%02u %02u:%02u:%02u  %02X\n", m.entry.name, long(m.entry.size),
                1980 + (date >> 9), (date >> 5) & 15, date & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2,
                m.entry.attributes & 0xFFFF);
  }
  // Reported after the listing, so the members read before the damage are still shown.
  if (!store.damage.empty()) return fail(exe + ": damaged store: " + store.damage);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kOverview, stdout);
    return 0;
  }
  // Help is settled before the commands are dispatched, so it works without the arguments they
  // require.
  if (argc >= 2 && asks_help(argc - 2, argv + 2))
    for (const CommandHelp& h : kHelp)
      if (std::strcmp(argv[1], h.command) == 0) {
        {
          std::string text = h.text;
          size_t at = text.find("%SIZES%");
          if (at != std::string::npos) text.replace(at, 7, kit::kSizeHelp);
          std::fputs(text.c_str(), stdout);
        }
        return 0;
      }
  if (argc >= 2 && std::strcmp(argv[1], "check") == 0) return kit::check_command(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "disks") == 0) return kit::disks_command(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "pack") == 0) return kit::pack_command(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "list") == 0) return kit::list_command(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "extract") == 0) return kit::extract_command(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "try") == 0) return kit::try_command(argc - 2, argv + 2);
  // Only store is left from here on, and it needs a second word; this test is what makes argv[2]
  // valid below.
  if (argc < 3) return usage("missing command");
  if (std::strcmp(argv[1], "store") != 0) return usage((std::string("unknown command ") + argv[1]).c_str());
  if (std::strcmp(argv[2], "add") == 0) return store_add(argc - 3, argv + 3);
  if (std::strcmp(argv[2], "list") == 0) return store_list(argc - 3, argv + 3);
  return usage((std::string("unknown store command ") + argv[2]).c_str());
}
