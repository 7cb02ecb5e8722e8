// instkit try: copies the diskette images (DOSBox writes to what it
// mounts), runs the installer on them under DOSBox headless through the
// rig of tools/rig, and writes dosrun's screens file and exit status. With
// --dosrun it installs the same keys on the emulated PC from copies of the
// same images, the Linux build put on disk 1 in the installer's place, and
// compares the screens, the exit status and the C: drives.
#include "tools/kit/try_command.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/pc/dos/dos_state.h"
#include "platform/pc/dos/fat_image.h"
#include "platform/pc/keyboard/key_script.h"
#include "tools/kit/store_image.h"
#include "tools/rig/dosbox_rig.h"

// Handed to posix_spawn in run_dosrun so that dosrun gets this process's environment; POSIX leaves
// the declaration to the program.
extern char** environ;

namespace kit {

// A const at namespace scope is local to its file unless an extern declaration comes first. The
// one in try_command.h does that, so that include is needed for the name to link elsewhere.
const char* const kTryUsage =
    "usage: instkit try [options] --keys FILE IMAGE[,ro]...\n"
    "Runs the installer from the diskette images under DOSBox 0.74, headless,\n"
    "typing the key script into it: the disks as they ship, on a DOS of the real\n"
    "kind. The images (disk 1 first) make up drive A:'s set; ,ro sets a\n"
    "diskette's write-protect tab. They are copied first and so not changed.\n"
    "PATH is Z:\\;A:\\ and the program starts from A:.\n"
    "\n"
    "  --keys FILE      the key script, in dosrun's syntax (<Swap A> puts the next\n"
    "                   image in)\n"
    "  --screens FILE   the screens, in dosrun's format\n"
    "  --c DIR          C: starts as a copy of DIR (default: empty)\n"
    "  --out DIR        keep the C: drive DOSBox leaves as DIR/c and its screens\n"
    "                   as DIR/screens-dosbox.txt (and dosrun's as DIR/c-dosrun\n"
    "                   and DIR/screens-dosrun.txt)\n"
    "  --program NAME   the program on disk 1 (default INSTALL.EXE), then its\n"
    "                   arguments with --arg WORD (repeatable)\n"
    "  --dos LINE       a line for DOSBox's [dos] section (repeatable), e.g.\n"
    "                   --dos ems=false\n"
    "  --dosrun FILE    also install with the same keys under dosrun, FILE (the\n"
    "                   Linux build, stripped to fit) in the program's place on\n"
    "                   disk 1 with the store it carries, and say where the two\n"
    "                   runs differ: screens, exit status, files on C:, their\n"
    "                   dates and read-only bits\n"
    "  --seconds N      DOSBox's time limit (default 300)\n"
    "  --rig FILE, --dosbox FILE, --dosrun-program FILE\n"
    "                   RIG.COM (default: ../dos/RIG.COM beside instkit), DOSBox\n"
    "                   (default: dosbox on the PATH), dosrun (default: beside\n"
    "                   instkit)\n"
    "\n"
    "Exit status: the program's, as under dosrun (3 when the keys ran out while it\n"
    "waited for a key); 4 when --dosrun found the two runs different; 2 for a\n"
    "usage error or when DOSBox could not run it to the end.\n"
    "\n"
    "Example: strip -o install build-release/bin/install\n"
    "         instkit try --keys keys.txt --screens screens.txt --c c --dosrun\n"
    "         install disks/disk1.img disks/disk2.img\n";

namespace {

namespace fs = std::filesystem;

// Thrown by the helpers when a run cannot go on or cannot be judged. try_command catches it,
// prints the text and returns 2, so the message has to make sense to the user by itself.
struct TryError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What the command line asked for. images and readOnly run in parallel: entry i of both describes
// diskette i + 1, so they must grow together. An empty string means the option was not given;
// rigCom and dosrun get their defaults in try_command.
struct Options {
  std::vector<std::string> images;
  std::vector<bool> readOnly;  // IMAGE,ro: the diskette's write-protect tab is set
  std::string keys, screens, startC, out, dosrunInstall;
  std::string program = "INSTALL.EXE";
  std::vector<std::string> args, dosLines;
  std::string rigCom, dosbox = "dosbox", dosrun;
  int seconds = 300;
};

// Finds the running program through /proc, so the defaults for RIG.COM and dosrun do not depend on
// the current directory. Falls back to "." when the link cannot be read.
std::string own_directory() {
  char buf[4096];
  // readlink writes no closing zero, so one byte of the buffer is held back for it.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  buf[n] = 0;
  return fs::path(buf).parent_path().string();
}

// Throws when the file cannot be opened, unlike rig::read_text, which then gives an empty string.
// Binary mode keeps the bytes as they are for the comparison.
std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw TryError("cannot read " + p.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces an existing file. A stream that failed to open also fails the test after the write, so
// the open has no test of its own.
void write_all(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
  if (!out) throw TryError("cannot write " + p.string());
}

// Changes only a to z, whatever the locale; bytes of 0x80 and above stay as they are.
std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

// Copies of the images for one run, named as the rig needs (no blanks).
std::vector<fs::path> copy_images(const Options& o, const fs::path& dir) {
  // Each run passes a directory of its own, so what the installer writes to its diskettes under
  // DOSBox does not reach the dosrun run. The result keeps the order of o.images, which
  // put_linux_build and the readOnly lookups rely on.
  fs::create_directories(dir);
  std::vector<fs::path> out;
  for (size_t i = 0; i < o.images.size(); ++i) {
    fs::path to = dir / ("DISK" + std::to_string(i + 1) + ".IMG");
    fs::copy_file(o.images[i], to, fs::copy_options::overwrite_existing);
    out.push_back(to);
  }
  return out;
}

// A file on C: as the comparison sees it.
struct CFile {
  // The date is the host's modification time in whole seconds; readOnly means that the host file
  // has no write bit at all.
  std::string bytes;
  time_t date = 0;
  bool readOnly = false;
};

// The rig's own files in the root of C:.
bool rig_file(const fs::path& rel) {
  static const char* const names[] = {"RIG.COM", "RIGKEYS.BIN", "RIGSCR.BIN", "RIGOUT.TXT", "RIGDATES.TXT"};
  // Only the root counts: SUB\RIG.COM would be a file of the installer's and is compared.
  if (rel.has_parent_path()) return false;
  std::string name = upper(rel.string());
  for (const char* n : names)
    if (name == n) return true;
  return false;
}

// The files below root (names upper case, '\' between), the rig's own left out.
std::map<std::string, CFile> c_files(const fs::path& root) {
  // Both runs go through here, so their keys match even where the hosts' spellings differ:
  // sub/Read.me becomes SUB\READ.ME. Directories get no entry, so an empty one does not show up as
  // a difference.
  std::map<std::string, CFile> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file() || rig_file(fs::relative(e.path(), root))) continue;
    std::string rel = upper(fs::relative(e.path(), root).string());
    for (char& c : rel)
      if (c == '/') c = '\\';
    struct stat st;
    if (::stat(e.path().c_str(), &st) != 0) continue;
    // 0222 is the write bits of owner, group and others: mode 0444 counts as read-only, 0644 does
    // not.
    out[rel] = {read_all(e.path()), st.st_mtime, (st.st_mode & 0222) == 0};
  }
  return out;
}

// Used both to fill C: before a run and to keep it afterwards. Leaving out the rig's files matters
// in both directions: a start directory cannot overwrite the RIG.COM already on the drive, and the
// kept copy holds only what belongs to the installation.
void copy_tree(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  for (const auto& e : fs::recursive_directory_iterator(from)) {
    fs::path rel = fs::relative(e.path(), from);
    if (e.is_regular_file() && rig_file(rel)) continue;
    fs::path dest = to / rel;
    if (e.is_directory()) {
      fs::create_directories(dest);
      continue;
    }
    fs::copy_file(e.path(), dest, fs::copy_options::overwrite_existing);
    struct stat st;
    if (::stat(e.path().c_str(), &st) == 0) {
      // copy_file gives the copy the current time. The old one is put back after the copying,
      // since writing would change it again; otherwise differences would take start files for ones
      // made during the run.
      struct timespec t[2] = {{st.st_mtime, 0}, {st.st_mtime, 0}};
      ::utimensat(AT_FDCWD, dest.c_str(), t, 0);
    }
  }
}

std::string show_date(time_t t) {
  char buf[32];
  struct tm tm;
  localtime_r(&t, &tm);
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

// Each text begins with its own "=== screen" line and ends with a newline, so plain joining gives
// a file that rig::split_screens can take apart again.
std::string join(const std::vector<std::string>& screens) {
  std::string all;
  for (const std::string& s : screens) all += s;
  return all;
}

// The same record for either emulator, so that differences can compare them field by field. The
// files are held in memory and outlive the directories they came from.
struct RunOutcome {
  int status = -1;
  std::vector<std::string> screens;
  std::map<std::string, CFile> files;
};

// Fills C:, mounts the copied images as drive A:'s set, runs the program and then brings dates and
// read-only bits from the rig's record onto the host files. Only after that is the drive read and
// kept.
RunOutcome run_dosbox(const Options& o, const std::string& keys, const fs::path& scratch) {
  rig::RigTools tools{o.rigCom, o.dosbox, "timeout", o.seconds};
  rig::DosboxRig box(tools);
  if (!o.startC.empty()) copy_tree(o.startC, box.drive());
  std::vector<rig::Disk> set;
  std::vector<fs::path> images = copy_images(o, scratch / "dosbox");
  // The label stays empty because for an image the rig reads the label out of the image itself.
  for (size_t i = 0; i < images.size(); ++i) set.push_back({images[i], "", bool(o.readOnly[i])});
  box.set_disks('A', set);
  std::string command = "A:\\" + o.program;
  for (const std::string& a : o.args) command += " " + a;
  rig::RigResult r;
  try {
    // The PATH of the README's DOSBox steps: the programs on the disk (an
    // archiver the script runs) are found from any directory.
    r = box.run(command, keys, o.dosLines, {"@echo off", "set path=Z:\\;A:\\", "A:", "cls"});
  } catch (const std::runtime_error& e) {
    // A script that parses can still fail here: bios_keys throws for a swap on a drive that has no
    // disk set, such as B: when only A: has one.
    throw TryError(std::string("--keys: ") + e.what());
  }
  // A run without a single snapshot counts as failed even if DOSBox itself ended well, since there
  // is no screen to report. Only the last 2000 bytes of the log go into the message.
  if (!r.dosboxOk || r.screens.empty()) {
    std::string log = r.log.size() > 2000 ? r.log.substr(r.log.size() - 2000) : r.log;
    throw TryError("DOSBox did not run " + command + " to its end (time limit " + std::to_string(o.seconds) + " s)" +
                   (r.output.empty() ? "" : "; the rig said: " + r.output) + "\n" + log);
  }
  // DOSBox keeps no date a program gives a file: the rig noted them.
  auto hostOf = [](const std::string& dos) -> std::string {
    if (dos.size() < 3 || upper(dos.substr(0, 3)) != "C:\\") return "";
    return dos.substr(3);
  };
  std::string record;
  std::error_code ec;
  // Without a record the string stays empty and both loops below have nothing to do.
  if (fs::exists(box.drive() / "RIGDATES.TXT", ec)) record = read_all(box.drive() / "RIGDATES.TXT");
  // Leads from the DOS spelling to the real host path, because the host's file system may tell
  // upper from lower case and the record need not match it.
  std::map<std::string, std::string> byUpper;
  for (const auto& e : fs::recursive_directory_iterator(box.drive())) {
    std::string rel = upper(fs::relative(e.path(), box.drive()).string());
    for (char& c : rel)
      if (c == '/') c = '\\';
    byUpper[rel] = e.path().string();
  }
  for (const auto& [name, stamp] : rig::dates_set(record, hostOf)) {
    auto it = byUpper.find(upper(name));
    if (it == byUpper.end()) continue;
    // The stamp packs two 16-bit numbers, the record's first in the upper half: 0x2A216000 is
    // split into 0x2A21 and 0x6000.
    time_t t = time_t(pc::dos::unpack_time(uint16_t(stamp >> 16), uint16_t(stamp)));
    struct timespec ts[2] = {{t, 0}, {t, 0}};
    ::utimensat(AT_FDCWD, it->second.c_str(), ts, 0);
  }
  // Likewise the read-only bit, kept in the host's write bits as on the
  // emulated PC.
  for (const auto& [name, attributes] : rig::attributes_set(record, hostOf)) {
    auto it = byUpper.find(upper(name));
    if (it == byUpper.end()) continue;
    const fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    // Bit 0 is DOS's read-only attribute. Setting it takes away all three write bits, as c_files
    // tests for all of them; clearing it needs only the owner's bit, so 0444 becomes 0644.
    if (attributes & 1) fs::permissions(it->second, write, fs::perm_options::remove);
    else fs::permissions(it->second, fs::perms::owner_write, fs::perm_options::add);
  }
  RunOutcome out;
  out.status = r.status;
  out.screens = r.screens;
  // Must come after the dates and bits are set and before the function returns, as the rig's
  // destructor removes the drive.
  out.files = c_files(box.drive());
  if (!o.out.empty()) {
    copy_tree(box.drive(), fs::path(o.out) / "c");
    write_all(fs::path(o.out) / "screens-dosbox.txt", join(r.screens));
  }
  return out;
}

// Puts the Linux build on the copy of disk 1 in the program's place, with
// the DOS program's date and attributes and the store it carries.
void put_linux_build(const fs::path& image, const Options& o) {
  std::string error;
  auto img = pc::fat::Image::open(image.string(), false, error);
  if (!img) throw TryError(error);
  pc::fat::Entry e;
  // The entry found here is used for both the read and the write below, so the new program takes
  // over the old one's directory entry.
  if (img->find(0, upper(o.program), e) != 0) throw TryError(o.images[0] + ": no " + upper(o.program) + " in its root");
  std::string bytes = read_all(o.dosrunInstall);
  // A single-file installer: the Linux build carries the same store.
  std::vector<uint8_t> dos(e.size);
  uint32_t done = 0;
  if (img->read(e, 0, dos.data(), e.size, done) != 0 || done != e.size)
    throw TryError(o.images[0] + ": " + upper(o.program) + " cannot be read");
  // The DOS program has to be read before the truncate further down, which gives up its contents.
  // A program without a store, or with an empty one, is replaced by the Linux build just as it is.
  Store store = read_store(dos);
  if (store.present && !store.members.empty()) {
    std::vector<uint8_t> linux(bytes.begin(), bytes.end());
    std::string err;
    // The members' offsets depend on the length of the program in front of them, which differs for
    // the Linux build, so the store is appended anew and not copied as a block of bytes.
    if (!append_store(linux, store, err)) throw TryError(err);
    bytes.assign(linux.begin(), linux.end());
  }
  // Cutting the file to nothing first frees its space for the new contents. A disk that fills up
  // can show as a short write, hence the check of done against the full size.
  if (img->truncate(e, 0) != 0 || img->write(e, 0, bytes.data(), uint32_t(bytes.size()), done) != 0 ||
      done != bytes.size())
    throw TryError(o.dosrunInstall + " (" + std::to_string(bytes.size()) + " bytes) does not fit on disk 1 in " +
                   upper(o.program) + "'s place; a stripped copy may (strip -o FILE " + o.dosrunInstall + ")");
}

// Does for dosrun what run_dosbox does for DOSBox, from fresh copies of the images and the same
// start directory. No dates need to be carried over here: c_files takes them from C:'s host
// directory as dosrun leaves it.
RunOutcome run_dosrun(const Options& o, const fs::path& scratch) {
  fs::path dir = scratch / "dosrun";
  std::vector<fs::path> images = copy_images(o, dir);
  put_linux_build(images[0], o);
  fs::path c = dir / "c";
  fs::create_directories(c);
  if (!o.startC.empty()) copy_tree(o.startC, c);
  fs::path screens = dir / "screens.txt", err = dir / "stderr.txt";
  std::vector<std::string> argv = {o.dosrun};
  // One --mount A for each image, in order, builds the drive's set with disk 1 first; ",ro" passes
  // the write-protect tab on.
  for (size_t i = 0; i < images.size(); ++i)
    argv.insert(argv.end(), {"--mount", "A", images[i].string() + (o.readOnly[i] ? ",ro" : "")});
  argv.insert(argv.end(), {"--mount", "C", c.string(), "--cd", "A:\\", "--keys", o.keys, "--screens", screens.string(),
                           "A:\\" + upper(o.program)});
  argv.insert(argv.end(), o.args.begin(), o.args.end());
  std::vector<char*> args;
  // The pointers lead into argv's strings, so argv must not change between here and the spawn. The
  // null pointer ends the list.
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  // Standard error goes to a file so that dosrun's own complaints can be read after it ends.
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid;
  int spawned = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // posix_spawn returns the error number itself and does not report through errno.
  if (spawned != 0) throw TryError("cannot start " + o.dosrun + ": " + std::strerror(spawned));
  int ws = 0;
  waitpid(pid, &ws, 0);
  RunOutcome out;
  // An end by signal is given as a shell gives it: signal 11 becomes 139.
  out.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  std::string complaint = read_all(err);
  // Status 2 alone may be the installer's own exit status; only together with text on standard
  // error is it taken as dosrun refusing to run.
  if (out.status == 2 && !complaint.empty()) throw TryError("dosrun: " + complaint);
  out.screens = rig::split_screens(read_all(screens));
  out.files = c_files(c);
  if (!o.out.empty()) {
    copy_tree(c, fs::path(o.out) / "c-dosrun");
    fs::copy_file(screens, fs::path(o.out) / "screens-dosrun.txt", fs::copy_options::overwrite_existing);
  }
  return out;
}

// Where the two runs differ, one line each; dates of files that either
// run made itself (the clock's) are not compared.
std::vector<std::string> differences(const RunOutcome& box, const RunOutcome& emu, time_t start) {
  // An empty list means the runs agree. The order is status, screens, then files, so the likely
  // cause stands ahead of its effects.
  std::vector<std::string> d;
  if (box.status != emu.status)
    d.push_back("exit status: " + std::to_string(box.status) + " under DOSBox, " + std::to_string(emu.status) +
                " under dosrun");
  // Only screens that both runs have can be compared, and the loop stops at the first that
  // differs, since later ones may differ merely as a result. A difference in number is reported
  // separately below.
  size_t n = box.screens.size() < emu.screens.size() ? box.screens.size() : emu.screens.size();
  for (size_t i = 0; i < n; ++i) {
    std::string diff = rig::screen_difference(box.screens[i], emu.screens[i]);
    if (!diff.empty()) {
      d.push_back("screen " + std::to_string(i + 1) + " differs at " + diff);
      break;
    }
  }
  if (box.screens.size() != emu.screens.size())
    d.push_back("screens: " + std::to_string(box.screens.size()) + " under DOSBox, " +
                std::to_string(emu.screens.size()) + " under dosrun");
  for (const auto& [name, f] : box.files) {
    auto it = emu.files.find(name);
    if (it == emu.files.end()) {
      d.push_back("C:\\" + name + ": only under DOSBox");
      continue;
    }
    const CFile& g = it->second;
    if (f.bytes != g.bytes) d.push_back("C:\\" + name + ": contents differ");
    if (f.readOnly != g.readOnly)
      d.push_back("C:\\" + name + ": read-only under " + (f.readOnly ? "DOSBox" : "dosrun") + " only");
    // The margin of 2 seconds is for DOS's even seconds: a run started at 101 may stamp a file
    // 100. Both files must be new for their dates to be skipped. Otherwise halves are compared, so
    // 100 and 101 agree while 101 and 102 do not.
    bool madeNow = f.date >= start - 2 && g.date >= start - 2;
    // DOS keeps even seconds.
    if (!madeNow && (f.date / 2 != g.date / 2))
      d.push_back("C:\\" + name + ": dated " + show_date(f.date) + " under DOSBox, " + show_date(g.date) +
                  " under dosrun");
  }
  // The loop above went through DOSBox's files and cannot see those that only dosrun made.
  for (const auto& [name, f] : emu.files)
    if (!box.files.count(name)) d.push_back("C:\\" + name + ": only under dosrun");
  return d;
}

// Returns the exit status so that callers can report and leave in one statement.
int usage(const std::string& why) {
  std::fprintf(stderr, "instkit try: %s\n%s", why.c_str(), kTryUsage);
  return 2;
}

}  // namespace

// Checks everything it can before making the scratch directory, then runs DOSBox and, if asked,
// dosrun. The result is the program's status when nothing differs, 4 for differences and 2 for
// errors.
int try_command(int argc, char** argv) {
  Options o;
  std::string dir = own_directory();
  o.rigCom = dir + "/../dos/RIG.COM";
  o.dosrun = dir + "/dosrun";
  // Help is looked for among all the words first, so it is shown even beside an option that would
  // be refused.
  for (int i = 0; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kTryUsage, stdout);
      return 0;
    }
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next word as the value and moves i past it, so the loop does not read it as an
    // option or image. False means the words ran out.
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    std::string v;
    bool ok = true;
    if (a == "--keys") ok = value(o.keys);
    else if (a == "--screens") ok = value(o.screens);
    else if (a == "--c") ok = value(o.startC);
    else if (a == "--out") ok = value(o.out);
    else if (a == "--program") ok = value(o.program);
    else if (a == "--arg") ok = value(v), o.args.push_back(v);
    else if (a == "--dos") ok = value(v), o.dosLines.push_back(v);
    else if (a == "--dosrun") ok = value(o.dosrunInstall);
    else if (a == "--rig") ok = value(o.rigCom);
    else if (a == "--dosbox") ok = value(o.dosbox);
    else if (a == "--dosrun-program") ok = value(o.dosrun);
    else if (a == "--seconds") {
      ok = value(v);
      // atoi gives 0 for a word that is no number, so a missing value, a wrong one and zero all
      // end in the same message.
      o.seconds = ok ? std::atoi(v.c_str()) : 0;
      if (o.seconds <= 0) return usage("--seconds needs a positive number");
    } else if (a.rfind("--", 0) == 0) return usage("unknown option " + a);
    else {
      // disk1.img,ro means disk1.img with the tab set, unless a file of that whole name exists;
      // then the name is taken as it stands.
      bool ro = a.size() > 3 && a.compare(a.size() - 3, 3, ",ro") == 0 && !fs::exists(a);
      o.images.push_back(ro ? a.substr(0, a.size() - 3) : a);
      o.readOnly.push_back(ro);
    }
    if (!ok) return usage(a + " needs a value");
  }
  if (o.keys.empty()) return usage("--keys FILE is needed: the program is typed into, not watched");
  if (o.images.empty()) return usage("no diskette image given");
  try {
    std::string keys = read_all(o.keys);
    std::vector<pc::KeyItem> items;
    std::string err = pc::parse_key_script(keys, items);
    // The items are not used further. Parsing here finds a mistake in the script before an
    // emulator is started; each run interprets the script again for itself.
    if (!err.empty()) return usage("--keys " + o.keys + ": " + err);
    for (const std::string& img : o.images) {
      std::string why;
      // The opened image is dropped at once; this only tells whether it can be read as a diskette.
      if (!pc::fat::Image::open(img, true, why)) return usage(why);
    }
    if (!o.startC.empty() && !fs::is_directory(o.startC)) return usage("--c: " + o.startC + " is not a directory");
    if (!fs::is_regular_file(o.rigCom)) return usage("no RIG.COM at " + o.rigCom + " (--rig FILE)");
    if (!o.dosrunInstall.empty() && !fs::is_regular_file(o.dosrunInstall))
      return usage("--dosrun: " + o.dosrunInstall + " is not a file");
    // mkdtemp writes the name it chose into this array, so it cannot be a string constant.
    char tmpl[] = "/tmp/instkit-try-XXXXXX";
    if (!mkdtemp(tmpl)) return usage("cannot make a scratch directory in /tmp");
    fs::path scratch = tmpl;
    // Removes the scratch directory on every way out of the block, exceptions included. The error
    // code keeps remove_all from throwing in the destructor.
    struct Cleanup {
      fs::path p;
      ~Cleanup() {
        std::error_code ec;
        fs::remove_all(p, ec);
      }
    } cleanup{scratch};
    // Taken before either run, because differences uses it to tell files made by the runs from
    // files that came with their dates.
    time_t start = std::time(nullptr);
    RunOutcome box = run_dosbox(o, keys, scratch);
    // Written before dosrun starts, so the screens are kept even if that run fails.
    if (!o.screens.empty()) write_all(o.screens, join(box.screens));
    std::printf("DOSBox: exit status %d after %zu screens\n", box.status, box.screens.size());
    if (o.dosrunInstall.empty()) return box.status;
    RunOutcome emu = run_dosrun(o, scratch);
    std::vector<std::string> diff = differences(box, emu, start);
    if (diff.empty()) {
      std::printf("dosrun: the same screens, exit status and C: drive (%zu files)\n", box.files.size());
      return box.status;
    }
    std::printf("dosrun differs:\n");
    for (const std::string& d : diff) std::printf("  %s\n", d.c_str());
    return 4;
  } catch (const TryError& e) {
    std::fprintf(stderr, "instkit try: %s\n", e.what());
    return 2;
  } catch (const fs::filesystem_error& e) {
    std::fprintf(stderr, "instkit try: %s\n", e.what());
    return 2;
  }
}

}  // namespace kit
