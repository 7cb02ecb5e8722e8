// dosrun: starts a DOS program of ours on the emulated PC. It checks the
// options, finds the host file behind the program's DOS path through the
// mounts, and replaces itself with that program, the machine description in
// DOSPC.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/pc/dos/fat_image.h"
#include "platform/pc/keyboard/key_script.h"
#include "platform/pc/machine.h"
#include "platform/pc/vga/vga_card.h"
#include "platform/pc/video/font.h"

// Fills one pc::Description from the command line, tests it against the host's files, and hands it
// to the DOS program through the environment just before the exec. main runs the steps in a fixed
// order: parse_options, check_files, normalize_dos_path, resolve_program, serialize, exec. The
// later steps use what the earlier ones wrote into the description and into the list of path
// components. A program found on a disk image has no host path, so its bytes wait in the global
// `image` until main copies them out. Bad input ends in usage_error, which does not come back.
extern char** environ;

namespace {

const char kUsage[] =
    "usage: dosrun [options] PROGRAM [ARGUMENT...]\n"
    "Runs PROGRAM, a DOS path such as A:\\INSTALL.EXE, on the emulated PC.\n"
    "\n"
    "  --mount L PATH[,label=NAME][,ro][,free=BYTES]\n"
    "                       mount a host directory as drive L; repeating a floppy\n"
    "                       drive adds the next disk of its set\n"
    "  --mount L IMAGE[,ro] mount a FAT12/FAT16 disk image file (a diskette of\n"
    "                       360 KB to 2.88 MB, or a hard disk: its first FAT\n"
    "                       partition, or the whole image without a table);\n"
    "                       its label and free space are its own; images and\n"
    "                       directories mix in a set\n"
    "  --empty L            drive L exists with no disk inserted\n"
    "  --machine KEY=VALUE  cpu=8086|286|386|486, dos=MAJOR.MINOR,\n"
    "                       adapter=mda|cga|ega|vga|mcga|hercules, mono,\n"
    "                       svga=none|vga|CHIP (a name or code), vram=KB,\n"
    "                       conventional=KB, extended=KB, xms=KB, ems=KB\n"
    "                       (repeatable; --list-machines shows every value)\n"
    "  --env NAME=VALUE     DOS environment variable\n"
    "  --cd L:\\DIR          current drive and directory at start\n"
    "  --keys FILE          scripted keyboard (\"-\": standard input)\n"
    "  --screens FILE       text snapshots of the screen\n"
    "  --png DIR            each snapshot also as DIR/NNNN.png\n"
    "  --trace FILE         one line per platform event\n"
    "  --list-machines      every adapter, SVGA chip and memory size there is\n"
    "  --help, -h           this text\n"
    "\n"
    "In the terminal, Ctrl-F4 puts the next diskette of A:'s set in and Ctrl-]\n"
    "opens the machine menu (drives, disk sets, eject); the program never sees\n"
    "these keys.\n"
    "\n"
    "Examples:\n"
    "  dosrun --mount A disk1,label=DISK1 --mount A disk2,label=DISK2 \\\n"
    "         --mount C /tmp/c A:\\INSTALL.EXE\n"
    "  dosrun --keys keys.txt --screens screens.txt --mount A disk1 --mount C /tmp/c A:\\INSTALL.EXE\n"
    "  dosrun --machine svga=et4000 --machine vram=1024 --mount A . A:\\VGAPROBE.EXE\n"
    "\n"
    "Exit status: the program's; 3 when the key script ran out while the program\n"
    "waited for a key; 2 for a usage error, or when --screens, --trace or --png\n"
    "could not be written.\n";

// Everything --machine takes, for a user who wants to choose.
void list_machines() {
  std::puts("adapters (--machine adapter=...): mda cga ega vga mcga hercules; --machine mono for a monochrome monitor");
  std::puts("processors (--machine cpu=...): 8086 286 386 486");
  std::puts("svga (--machine svga=..., on adapter=vga only): none, vga (plain VGA), or a chip by name or code:");
  for (const pc::MachineChip& c : pc::machine_chips()) {
    std::string sizes;
    // vga_memory_sizes gives the count back through n, which starts at 0 so that the loop has a
    // defined bound.
    int n = 0;
    const int* kb = pc::vga_memory_sizes(c.code, &n);
    for (int i = 0; i < n; ++i) sizes += (i ? " " : "") + std::to_string(kb[i]);
    std::printf("  %2d %-12s vram=KB: %s\n", c.code, c.name, sizes.c_str());
  }
  std::puts("memory (KB): conventional=16..640 extended=0..65535 xms=0..65535 ems=0..32768 vram=1..65536");
  std::puts("dos=MAJOR.MINOR: 2.0 .. 9.99 (3.3 is 3.30)");
}

// Callers count on this never returning: the code after a failed check assumes that the check
// held. std::exit does not unwind the stack, so destructors of the callers' local objects do not
// run.
[[noreturn]] void usage_error(const std::string& message) {
  std::fprintf(stderr, "dosrun: %s\n", message.c_str());
  std::exit(2);
}

// Looks for an option ahead of the real parse, so that --help is answered even when another option
// is wrong. Only words before PROGRAM count: in `dosrun A:\X.EXE --help` the scan stops at
// A:\X.EXE and the program gets --help.
bool wants(int argc, char** argv, const char* what) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == what || (std::string(what) == "--help" && a == "-h")) return true;
    if (a.size() < 2 || a[0] != '-' || a[1] != '-' || a == "--") return false;
    // --mount is followed by a letter and a path, other options are taken to have one value. So in
    // `--keys --help` the second word is a file name and no call for help.
    i += a == "--mount" ? 2 : 1;  // skip the option's values
  }
  return false;
}

// Joins text only, without looking at the file, so it also works for a path that does not exist
// yet. An empty path stays empty, which keeps an option that was not given recognizable as such.
std::string absolute(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

// Changes a to z only, whatever the locale; bytes above 7Fh pass through as they are.
std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

// stat follows symbolic links, so a link to a directory counts as one. A path that cannot be
// examined gives false, like a missing one.
bool is_directory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A drive given with --empty counts too. A caller that needs a disk in the drive must look through
// d.mounts itself, as resolve_program does.
bool mounted(const pc::Description& d, char letter) {
  for (const auto& m : d.mounts)
    if (m.letter == letter) return true;
  for (char e : d.emptyDrives)
    if (e == letter) return true;
  return false;
}

// The drive of --cd wins, then A: if it exists or if there are only empty drives, then the first
// mount in the list. With C: as the only mount the answer is C.
char start_drive(const pc::Description& d) {
  if (!d.cd.empty()) return d.cd[0];
  if (mounted(d, 'A') || d.mounts.empty()) return 'A';
  return d.mounts.front().letter;
}

// The script's disk actions must name a floppy drive and a disk of its set;
// the PC itself would pass over them without a word.
void check_actions(const pc::Description& d, const std::vector<pc::KeyItem>& items) {
  for (const pc::KeyItem& k : items) {
    if (k.kind == pc::KeyItem::Key) continue;
    std::string drive = std::string(1, k.drive) + ":";
    if (k.drive != 'A' && k.drive != 'B') usage_error("--keys: drive " + drive + " is no floppy drive");
    if (!mounted(d, k.drive)) usage_error("--keys: drive " + drive + " is not mounted");
    int disks = 0;
    // Each mount on the same letter is one disk of the set, and the comparison adds 1 for it. Two
    // mounts on A: give 2, so a script asking for disk 3 is refused; an --empty drive gives 0.
    for (const auto& m : d.mounts) disks += m.letter == k.drive;
    if (k.kind == pc::KeyItem::Disk && k.disk > disks)
      usage_error("--keys: <Disk " + std::string(1, k.drive) + " " + std::to_string(k.disk) + ">: drive " + drive +
                  " has " + std::to_string(disks) + (disks == 1 ? " disk" : " disks"));
  }
}

// Rewrites d as well as checking it: mount paths are resolved where possible, and the keys,
// screens, trace and PNG paths become absolute. Later steps must use d and not the words typed.
void check_files(pc::Description& d) {
  // Each drive keeps what it read of its image: two drives on one image
  // would write over each other.
  std::vector<std::pair<std::string, char>> images;
  for (auto& m : d.mounts) {
    std::string what = std::string("--mount ") + m.letter + ": " + m.path;
    struct stat st;
    // A regular file is taken as a disk image; whatever else is there must be a directory.
    if (stat(m.path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      if (!m.label.empty()) usage_error(what + ": an image has its own volume label (no label=)");
      // A negative count stands for no free= at all, so even free=0 is refused for an image.
      if (m.freeBytes >= 0) usage_error(what + ": an image has its own free space (no free=)");
      // A writable mount needs read and write permission, a ,ro one only read permission.
      if (access(m.path.c_str(), m.readOnly ? R_OK : R_OK | W_OK) != 0)
        usage_error(what + ": " + std::strerror(errno) + (m.readOnly ? "" : " (,ro mounts it read-only)"));
      std::string err;
      // Opened only as a test: the result is dropped at once, and err holds the reason if it
      // failed.
      if (!pc::fat::Image::open(m.path, true, err)) usage_error("--mount " + std::string(1, m.letter) + ": " + err);
      char real[PATH_MAX];
      // The resolved path makes two spellings of one file, say through a link or `./`, compare
      // equal. The same image may still appear twice in the set of one drive, since only a
      // different letter is refused.
      std::string key = realpath(m.path.c_str(), real) ? real : m.path;
      for (const auto& [other, letter] : images)
        if (other == key && letter != m.letter)
          usage_error(what + ": also mounted on " + letter + ": (an image goes in one drive)");
      images.emplace_back(key, m.letter);
    } else if (!is_directory(m.path)) {
      usage_error(what + " is neither a directory nor a disk image");
    }
    char real[PATH_MAX];
    // Done last, so that the messages above show the path as the user typed it.
    if (realpath(m.path.c_str(), real)) m.path = real;
  }
  if (!d.cd.empty() && !mounted(d, d.cd[0])) usage_error(std::string("--cd: drive ") + d.cd[0] + ": is not mounted");
  if (!d.keysFile.empty() && d.keysFile != "-") {
    struct stat st;
    if (stat(d.keysFile.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) usage_error("--keys: cannot read " + d.keysFile);
    // A pipe (--keys <(...)) can be read once only: the program checks it.
    if (S_ISREG(st.st_mode)) {
      std::string text;
      if (!pc::read_key_script_file(d.keysFile, text)) usage_error("--keys: cannot read " + d.keysFile);
      std::vector<pc::KeyItem> items;
      std::string err = pc::parse_key_script(text, items);
      if (!err.empty()) usage_error("--keys " + d.keysFile + ": " + err);
      check_actions(d, items);
    }
    // Not reached for "-", which must stay as it is to mean standard input.
    d.keysFile = absolute(d.keysFile);
  }
  for (std::string* out : {&d.screensFile, &d.traceFile}) {
    if (out->empty()) continue;
    // Opening for writing shows now that the file can be written. It also creates the file, or
    // empties one that exists.
    std::FILE* f = std::fopen(out->c_str(), "w");
    if (!f) usage_error("cannot write " + *out + ": " + std::strerror(errno));
    std::fclose(f);
    *out = absolute(*out);
  }
  if (!d.pngDir.empty()) {
    // mkdir makes one level only, so the parent directory must exist already.
    if (!is_directory(d.pngDir) && mkdir(d.pngDir.c_str(), 0777) != 0)
      usage_error("--png: cannot make the directory " + d.pngDir + ": " + std::strerror(errno));
    // The font is loaded only to learn whether that works; the object is dropped afterwards.
    pc::ConsoleFont font;
    std::string err = pc::load_console_font(font);
    if (!err.empty()) usage_error("--png: " + err);
    d.pngDir = absolute(d.pngDir);
  }
}

// The DOS path with drive, from the root, upper case; the components in parts.
std::string normalize_dos_path(const pc::Description& d, const std::string& path, std::vector<std::string>& parts) {
  std::string p = path;
  for (char& c : p)
    if (c == '/') c = '\\';
  char drive = start_drive(d);
  if (p.size() >= 2 && p[1] == ':') {
    // toupper is defined only for unsigned char values and EOF, hence the cast for bytes above
    // 7Fh.
    drive = char(std::toupper(static_cast<unsigned char>(p[0])));
    if (drive < 'A' || drive > 'Z') usage_error("PROGRAM " + path + ": bad drive letter");
    p.erase(0, 2);
  }
  if (p.empty() || p[0] != '\\') {
    // Relative: from the start directory on its drive, else from the root.
    std::string base = !d.cd.empty() && d.cd[0] == drive && d.cd.size() > 2 ? d.cd.substr(2) : "\\";
    // With --cd A:\GAMES and PROGRAM run.exe, p becomes \GAMES\run.exe and the result
    // A:\GAMES\RUN.EXE. A doubled backslash does no harm, because the loop drops empty components.
    p = base + "\\" + p;
  }
  std::stringstream ss(p);
  std::string part;
  while (std::getline(ss, part, '\\')) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // At the root there is nothing to remove, so ".." stays there and the path cannot climb
      // above the drive.
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    // Components are appended, so the caller must pass an empty vector.
    parts.push_back(upper(part));
  }
  std::string out = std::string(1, drive) + ":\\";
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? "\\" : "") + parts[i];
  return out;
}

// The bytes of a file, read through the PC's DOS (the program on an image).
std::string read_dos_file(const std::string& dosPath, bool& found) {
  // Works on the current machine, so it may only be called between the two set_current calls in
  // resolve_program.
  std::string bytes;
  int16_t h;
  found = dos_open(dosPath.c_str(), DOS_OPEN_READ, &h) == 0;
  if (!found) return bytes;
  // The size must fit the 16-bit count that dos_read reports through n.
  char buf[32768];
  uint16_t n = 0;
  while (dos_read(h, buf, sizeof buf, &n) == 0 && n > 0) bytes.append(buf, n);
  dos_close(h);
  return bytes;
}

// A program on an image: its bytes, to be started from memory.
std::string image;

// The host file behind the DOS path, found by the PC's own drives (8.3
// names, case-insensitive lookup, nothing outside the drive); "" for a
// program on an image, whose bytes are then in `image`.
std::string resolve_program(const pc::Description& d, const std::string& dosPath,
                            const std::vector<std::string>& parts) {
  char drive = dosPath[0];
  bool hasDisk = false;
  // Looks at mounts only, so that an empty drive gets its own message below.
  for (const auto& m : d.mounts) hasDisk = hasDisk || m.letter == drive;
  if (!hasDisk) {
    for (char e : d.emptyDrives)
      if (e == drive) usage_error("PROGRAM " + dosPath + ": drive " + drive + ": has no disk");
    usage_error("PROGRAM " + dosPath + ": drive " + drive + ": is not mounted");
  }
  if (parts.empty()) usage_error("PROGRAM " + dosPath + ": not a file");
  // A quiet machine: no trace, snapshots or keys of its own.
  pc::Description quiet = d;
  quiet.traceFile.clear();
  quiet.screensFile.clear();
  quiet.pngDir.clear();
  quiet.keysFile.clear();
  std::string host;
  bool cdFound = true;
  // One image anywhere in the drive's set is enough to have the program read through DOS.
  bool fromImage = false, found = false;
  for (const auto& m : d.mounts)
    if (m.letter == drive && !is_directory(m.path)) fromImage = true;
  {
    // The machine lives only inside this block. Results are kept in variables and judged after it,
    // because a usage_error in here would exit without running its destructor.
    pc::Machine m(quiet);
    pc::set_current(&m);
    if (fromImage) image = read_dos_file(dosPath, found);
    else host = pc::host_path_of(m, dosPath.c_str());
    // The start directory must be there (the root of an empty drive will do).
    if (d.cd.size() > 3 || (d.cd.size() == 3 && d.cd[2] != '\\')) cdFound = dos_chdir(d.cd.c_str()) == 0;
    // Cleared while m still exists, so that the current pointer is never left on a destroyed
    // machine.
    pc::set_current(nullptr);
  }
  if (!cdFound) usage_error("--cd: " + d.cd + " is not a directory");
  if (fromImage) {
    if (!found) usage_error("PROGRAM " + dosPath + ": file not found");
    // The literal is split because E is a hex digit: written in one piece, \x7fE would be read as
    // a single escape. An image shorter than four bytes compares unequal and is refused too.
    if (image.compare(0, 4,
                      "\x7f"
                      "ELF") != 0)
      usage_error("PROGRAM " + dosPath +
                  ": a DOS program; dosrun runs the Linux build (build/bin/install "
                  "copied onto the image as " +
                  parts.back() + ")");
    return "";
  }
  if (host.empty()) usage_error("PROGRAM " + dosPath + ": file not found");
  struct stat st;
  // execv needs a file with execute permission, so a plain data file is refused here with a
  // clearer message.
  if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(host.c_str(), X_OK) != 0)
    usage_error("PROGRAM " + dosPath + ": " + host + " is not an executable file");
  return host;
}

}  // namespace

int main(int argc, char** argv) {
  if (wants(argc, argv, "--help")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (wants(argc, argv, "--list-machines")) {
    list_machines();
    return 0;
  }
  pc::Description d;
  // parse_options moves this to the index of PROGRAM; a value of argc or more means that none was
  // given.
  int rest = argc;
  std::string err = pc::parse_options(argc, argv, d, &rest);
  if (!err.empty()) usage_error(err + " (see dosrun --help)");
  err = pc::check_description(d);
  if (!err.empty()) usage_error(err);
  if (rest >= argc) usage_error("no PROGRAM given (see dosrun --help)");
  if (d.mounts.empty() && d.emptyDrives.empty()) usage_error("no drive mounted (--mount L PATH)");
  check_files(d);

  std::vector<std::string> parts;
  d.program = normalize_dos_path(d, argv[rest], parts);
  d.hostProgram = resolve_program(d, d.program, parts);

  // Must come after d.program and d.hostProgram are set, since the new process gets its
  // description from this text.
  std::string spec = pc::serialize(d);
  // The last argument 1 replaces a DOSPC inherited from the caller's environment.
  if (setenv("DOSPC", spec.c_str(), 1) != 0) usage_error("cannot set DOSPC");
  std::vector<char*> args;
  std::string argv0 = d.hostProgram.empty() ? parts.back() : d.hostProgram;
  // The list holds bare pointers into argv0 and argv, so argv0 must stay alive and unchanged until
  // the exec.
  args.push_back(argv0.data());
  for (int i = rest + 1; i < argc; ++i) args.push_back(argv[i]);
  // The exec functions find the end of the arguments by this null pointer.
  args.push_back(nullptr);
  if (d.hostProgram.empty()) {
    // A program on an image runs from an anonymous copy, which goes away
    // with it.
    int fd = memfd_create(parts.back().c_str(), MFD_CLOEXEC);
    // A short write counts as failure as well, because a truncated program must not be started.
    if (fd < 0 || write(fd, image.data(), image.size()) != ssize_t(image.size()))
      usage_error(std::string("cannot copy the program out of its image: ") + std::strerror(errno));
    // environ is read after setenv, so it contains DOSPC. On success neither exec call returns.
    fexecve(fd, args.data(), environ);
  } else {
    execv(d.hostProgram.c_str(), args.data());
  }
  // Reached only when the exec failed; errno still tells why.
  std::fprintf(stderr, "dosrun: cannot start %s: %s\n", argv0.c_str(), std::strerror(errno));
  return 2;
}
