// instkit disks: lays a script's FILE rows out over diskettes of one size,
// in script order, the way the installer reads them: disk 1 also carries the
// installer, its script and the uninstaller; a package is split into parts
// that fill what is left on each diskette; a package that goes on to a
// further diskette must be the last row of its disk (the installer moves on
// to the next INSERTDISK row once a package continues, so rows in between
// would never be installed). The script's INSERTDISK rows are the author's
// breaks; with --write-rows the breaks a layout needs are added.
#include "tools/kit/disks_command.h"

#include <dirent.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tools/kit/diskette.h"
#include "tools/kit/fat_image.h"
#include "tools/kit/package_commands.h"
#include "tools/kit/package_tool.h"
#include "tools/kit/script_model.h"

namespace kit {

const char kDisksHelp[] =
    "usage: instkit disks [-s SIZE] --install INSTALL.EXE [--uninstall UNINSTAL.EXE]\n"
    "                     [--add FILE]... [--package NAME.PAK=PATH[=DOSNAME]]...\n"
    "                     [--first-part NAME.PAK=SIZE] [--labels NAME,NAME...]\n"
    "                     [--write-rows OUT.CFG] [-o DIR [--dirs]] SCRIPT FILESDIR...\n"
    "Lays the script's FILE rows out over diskettes of SIZE (default 1.44m), in\n"
    "script order, and reports what goes on each: whole clusters per file, the\n"
    "root directory's entries (the volume label takes one), and on disk 1 the\n"
    "installer, its script and the uninstaller. The sources are looked for in\n"
    "the FILESDIRs (as they lie on a diskette: SOURCE= and the file name).\n"
    "The script's INSERTDISK rows start the diskettes; a diskette that cannot\n"
    "hold its rows, or a package that needs a diskette the script lacks, is an\n"
    "error that names the row where an INSERTDISK row must go.\n"
    "\n"
    "  -s SIZE               360k, 720k, 1.2m, 1.44m, 2.88m, or bytes of room\n"
    "  --install FILE        the DOS installer (build/dos/INSTALL.EXE)\n"
    "  --program NAME.EXE    its name on disk 1 (default INSTALL.EXE; the\n"
    "                        script goes beside it as NAME.CFG)\n"
    "  --uninstall FILE      UNINSTAL.EXE for disk 1 (needed for UNINSTALL yes)\n"
    "  --add FILE            another file for disk 1 that no FILE row names\n"
    "  --package NAME=PATH   the FILE row NAME is a package built from PATH (a\n"
    "                        file or a directory, as with instkit pack); its\n"
    "                        parts fill what is left on each diskette\n"
    "  --first-part NAME=SIZE  no larger first part than SIZE\n"
    "  --labels A,B,...      the volume labels of disk 1, 2, ... (default: those\n"
    "                        of the INSERTDISK rows, disk 1's after their pattern)\n"
    "  --write-rows OUT.CFG  add the INSERTDISK rows the layout needs, and a FILE\n"
    "                        row for each later part of a package after the\n"
    "                        INSERTDISK of its disk; the script so goes to\n"
    "                        OUT.CFG and to disk 1\n"
    "  -o DIR                write DIR/disk1.img, disk2.img, ... (FAT images with\n"
    "                        labels, dates and attributes, through mtools)\n"
    "  --dirs                also DIR/disk1, disk2, ... as directories (dosrun)\n"
    "\n"
    "%SIZES%"
    "\n"
    "Exit status: 0 laid out (and written), 1 the product does not fit or a\n"
    "row is wrong, 2 usage.\n"
    "\n"
    "Example:\n"
    "  instkit disks -s 1.44m --install build/dos/INSTALL.EXE --uninstall build/dos/UNINSTAL.EXE\n"
    "      --package NOTES.PAK=notebooks -o out app/INSTALL.CFG app\n";

namespace {

namespace fs = std::filesystem;

// Returns the exit status for wrong usage, so that a caller can print the reason and leave in one
// statement.
int usage(const std::string& why) {
  std::fprintf(stderr, "instkit disks: %s (see instkit disks --help)\n", why.c_str());
  return 2;
}

std::string base_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One --package option, or several with the same NAME. The name is kept in upper case because it
// is also the key in Inputs::packages and the text that rows are compared with.
struct Package {
  std::string name;  // NOTES.PAK
  std::vector<PackInput> inputs;
  uint64_t firstPart = 0;  // 0: no cap
};

std::string part_file_name(const std::string& first, size_t index) {
  if (index == 0) return first;
  size_t dot = first.rfind('.');
  char number[8];
  std::snprintf(number, sizeof number, "%03zu", index + 1);
  return (dot == std::string::npos ? first : first.substr(0, dot)) + "." + number;
}

// files and notes run in parallel: notes[k] describes files[k]. Anything that adds to one must add
// to the other, as add_file does, or the report pairs the wrong lines.
struct Disk {
  std::string label, description;
  int row = -1;  // index of its INSERTDISK row; -1 for disk 1
  std::vector<DiskFile> files;
  std::vector<std::string> notes;  // what each file is, for the report
};

// The kinds differ in what helps. Overflow and NoRoomForPackage want an INSERTDISK row before the
// problem row, Skipped wants one after it, and NoDisk wants one after the last row. No new
// diskette helps with TooLarge or TooManyParts.
enum class Problem { None, Overflow, NoRoomForPackage, Skipped, NoDisk, TooLarge, TooManyParts };

// When problem is not None, disks and parts hold what was placed before the walk stopped, and the
// report still prints that much. packageDisks gives, for each package, the disk of part k at index
// k.
struct Layout {
  std::vector<Disk> disks;
  Problem problem = Problem::None;
  size_t problemRow = 0;  // index in rows
  size_t problemDisk = 0;
  std::string why;
  std::vector<Part> parts;                                  // of every package, in order
  std::vector<std::pair<size_t, size_t>> partPlaces;        // (disk, index into parts)
  std::map<std::string, std::vector<size_t>> packageDisks;  // package -> disk of each part
};

// What stays the same from one layout to the next, apart from diskOne, which program_files fills
// anew for each round because the script on disk 1 may have grown.
struct Inputs {
  DisketteSize size;
  std::string program = "INSTALL.EXE";
  std::vector<SourceFile> diskOne;  // installer, script, uninstaller, --add
  std::vector<std::string> filesDirs;
  std::map<std::string, Package> packages;  // by upper-case name
};

// Both limits have to hold: a diskette with clusters to spare is still full when its root
// directory has no entry left.
bool fits(const std::vector<DiskFile>& files, const DisketteSize& size) {
  DiskUse u = disk_use(files, size.format);
  return u.clusters * size.format.clusterBytes <= size.room && u.rootEntries <= size.format.rootEntries;
}

// Bytes a new file at dosPath may take on a disk holding files.
uint64_t room_for(const std::vector<DiskFile>& files, const std::string& dosPath, const DisketteSize& size) {
  // Adding an empty file at the same path charges for its directory entry, and for any directory
  // it would newly need, before the rest is offered to its contents.
  std::vector<DiskFile> with = files;
  with.push_back({dosPath, 0, "", 0, 0, 0x20, false});
  DiskUse u = disk_use(with, size.format);
  uint64_t used = u.clusters * size.format.clusterBytes;
  // A full root counts as no room at all, however many clusters are free.
  if (u.rootEntries > size.format.rootEntries || used >= size.room) return 0;
  return size.room - used;
}

std::string describe(const DiskUse& u, const DisketteSize& size) {
  return grouped(u.clusters * size.format.clusterBytes) + " of " + grouped(size.room) + " bytes, " +
         std::to_string(u.rootEntries) + " of " + std::to_string(size.format.rootEntries) + " root entries";
}

// Tries the names of parts 2 to 20 of each package, the same limit of 20 that lay_out plans for.
// The two results are optional and stay untouched when the answer is false.
bool is_continuation(const std::map<std::string, Package>& packages, const std::string& fileName,
                     std::string* package = nullptr, size_t* index = nullptr) {
  for (const auto& [name, p] : packages)
    for (size_t k = 1; k < 20; ++k)
      if (same(fileName, part_file_name(name, k).c_str())) {
        if (package) *package = name;
        if (index) *index = k;
        return true;
      }
  return false;
}

// The last piece of the row's name in upper case, so "sub\notes.pak" gives NOTES.PAK. That is the
// form of the keys in Inputs::packages.
std::string row_name(const DiskRow& r) {
  std::vector<std::string> parts = dos_parts(r.name);
  return parts.empty() ? r.name : upper(parts.back());
}

void add_file(Disk& disk, const SourceFile& s, const std::string& note) {
  // The first entry wins: a repeated path adds neither a file nor a note, so it costs its clusters
  // once.
  for (const DiskFile& f : disk.files)
    if (same(f.dosPath, s.dosPath.c_str())) return;  // named by two rows
  DiskFile f;
  f.dosPath = s.dosPath;
  f.size = s.size;
  f.host = s.host;
  f.attributes = s.attributes;
  disk.files.push_back(f);
  disk.notes.push_back(note);
}

// One walk over the rows; stops at the first problem.
Layout lay_out(const Inputs& in, const std::vector<DiskRow>& rows,
               const std::map<size_t, std::vector<SourceFile>>& sources) {
  // Two passes, because a package takes what is left over. Had the rows been placed in one go, a
  // part would fill the diskette before the plain files further down the same disk were counted.
  Layout l;
  l.disks.push_back(Disk{});
  for (const SourceFile& s : in.diskOne) add_file(l.disks[0], s, "");
  // First the rows' own files, disk by disk; a package only marks its disk.
  std::vector<size_t> diskOfRow(rows.size(), 0);
  size_t d = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const DiskRow& r = rows[i];
    if (r.insertDisk) {
      Disk next;
      // Ties the disk to its row in rows; labels, problems and new FILE rows are later traced back
      // to a script line through this index.
      next.row = int(i);
      next.label = upper(r.label);
      next.description = r.name;
      l.disks.push_back(next);
      d = l.disks.size() - 1;
      diskOfRow[i] = d;
      continue;
    }
    diskOfRow[i] = d;
    auto it = sources.find(i);
    if (it == sources.end()) continue;
    // The row is tried on a copy, so a row that does not fit leaves the disk as it was for the
    // report, and a row matching several files goes on whole or not at all.
    Disk trial = l.disks[d];
    for (const SourceFile& s : it->second) add_file(trial, s, "line " + std::to_string(r.line));
    if (!fits(trial.files, in.size)) {
      // Tells a file that is too big for any diskette from one that merely came late. Disk 1 also
      // carries the installer and its script, so a failure there is always Overflow: the file may
      // still fit on a fresh diskette, and the next round finds out.
      bool alone = true;  // nothing of the rows before it on this disk
      for (size_t k = 0; k < i; ++k)
        if (!rows[k].insertDisk && diskOfRow[k] == d && sources.count(k)) alone = false;
      l.problem = alone && d > 0 ? Problem::TooLarge : Problem::Overflow;
      l.problemRow = i;
      l.problemDisk = d;
      DiskUse u = disk_use(trial.files, in.size.format);
      l.why = "disk " + std::to_string(d + 1) + " cannot hold line " + std::to_string(r.line) + " (FILE \"" + r.name +
              "\"): it would take " + describe(u, in.size);
      return l;
    }
    l.disks[d] = trial;
  }
  // Then the packages, in script order, into what is left.
  for (size_t i = 0; i < rows.size(); ++i) {
    const DiskRow& r = rows[i];
    if (r.insertDisk) continue;
    auto pk = in.packages.find(row_name(r));
    if (pk == in.packages.end()) continue;
    const Package& p = pk->second;
    size_t first = diskOfRow[i];
    std::string dir;
    // The directory the package lies in on the diskette, with a closing backslash: source parts A
    // and NOTES.PAK give "A\", and a package in the root gives "".
    for (size_t k = 0; k + 1 < r.sourceParts.size(); ++k) dir += upper(r.sourceParts[k]) + "\\";
    // Rows of this disk after the package, and of each later disk, that
    // are not the package's own parts.
    auto other_rows_after = [&](size_t disk, size_t from) {
      // Rows of one disk stand next to each other in rows, since diskOfRow only rises, so the scan
      // can stop at the first row of another disk. It returns the index of the first row that
      // would be lost, or SIZE_MAX.
      for (size_t k = from; k < rows.size() && diskOfRow[k] == disk; ++k)
        if (!rows[k].insertDisk && !is_continuation(in.packages, row_name(rows[k]))) return k;
      return size_t(SIZE_MAX);
    };
    PackOptions options;
    // Plans 20 part sizes, each from the disk the part would land on. Disks the script does not
    // have yet count as empty, so the package can still be built and the lack is reported as
    // NoDisk.
    for (size_t disk = first; disk < first + 20; ++disk) {
      uint64_t room = disk < l.disks.size()
                          ? room_for(l.disks[disk].files, dir + part_file_name(p.name, disk - first), in.size)
                          : in.size.room;
      // The cap of --first-part can only lower the first size; it never claims more than the disk
      // has.
      if (disk == first && p.firstPart && p.firstPart < room) room = p.firstPart;
      options.partSizes.push_back(room);
    }
    // A first part has to hold the header, one member's entry and at least one byte; with less
    // there is no use in starting the package on this disk.
    if (options.partSizes[0] < PACKAGE_HEADER_SIZE + PACKAGE_ENTRY_SIZE + 1) {
      l.problem = Problem::NoRoomForPackage;
      l.problemRow = i;
      l.problemDisk = first;
      l.why = "disk " + std::to_string(first + 1) + " has no room left for the package of line " +
              std::to_string(r.line) + " (" + p.name + ")";
      return l;
    }
    std::vector<Part> parts;
    std::string err = build_package(p.inputs, options, p.name, parts);
    if (!err.empty()) {
      l.problem = Problem::TooManyParts;
      l.problemRow = i;
      l.why = p.name + ": " + err;
      return l;
    }
    // Part k belongs on disk first + k with none left out, as the installer looks for each part on
    // the diskette after the one before.
    for (size_t k = 0; k < parts.size(); ++k) {
      size_t disk = first + k;
      bool continues = k + 1 < parts.size();
      if (disk >= l.disks.size()) {
        l.problem = Problem::NoDisk;
        l.problemRow = i;
        l.problemDisk = disk;
        l.why = p.name + " (line " + std::to_string(r.line) + ") needs " + std::to_string(parts.size()) +
                " parts on successive diskettes, and the script has no disk " + std::to_string(disk + 1);
        return l;
      }
      if (continues) {
        // On the package's own disk the rows after the package count; on a later disk all rows
        // after its INSERTDISK do. For k above 0 the disk is never disk 1, so its row is a real
        // index and not -1.
        size_t from = k == 0 ? i + 1 : size_t(l.disks[disk].row) + 1;
        size_t other = other_rows_after(disk, from);
        if (other != SIZE_MAX) {
          l.problem = Problem::Skipped;
          // Points at the row the break must follow: the package's own row, or the INSERTDISK row
          // of the disk its part fills.
          l.problemRow = k == 0 ? i : size_t(l.disks[disk].row);
          l.problemDisk = disk;
          l.why = p.name + " (line " + std::to_string(r.line) + ") goes on from disk " + std::to_string(disk + 1) +
                  " to disk " + std::to_string(disk + 2) + ", so line " + std::to_string(rows[other].line) +
                  " and the rows after it up to disk " + std::to_string(disk + 2) +
                  "'s INSERTDISK would never be installed";
          return l;
        }
      }
      SourceFile s{dir + parts[k].name, "", uint64_t(parts[k].bytes.size()), 0x20};
      l.parts.push_back(parts[k]);
      l.partPlaces.push_back({disk, l.parts.size() - 1});
      add_file(
          l.disks[disk], s,
          "part " + std::to_string(k + 1) + " of " + std::to_string(parts.size()) + ", line " + std::to_string(r.line));
      // The bytes exist only in memory so far, so host gets a marker with the index into l.parts.
      // "#part3" becomes the path of the temporary file part3 just before the images are written.
      l.disks[disk].files.back().host = "#part" + std::to_string(l.parts.size() - 1);
      l.packageDisks[p.name].push_back(disk);
    }
  }
  return l;
}

// A label or description that ends in its disk's number, with the number
// taken off: "DEMO2" on disk 2 gives "DEMO".
bool numbered(const std::string& text, size_t disk, std::string* stem) {
  // disk counts from 0, the text from 1. The stem may not be empty or end in a digit: DISK12 on
  // the second disk ends in 2, but the stem DISK1 shows that the number is 12, so it is refused.
  std::string n = std::to_string(disk + 1);
  if (text.size() <= n.size() || text.compare(text.size() - n.size(), n.size(), n) != 0) return false;
  *stem = text.substr(0, text.size() - n.size());
  return !stem->empty() && !(stem->back() >= '0' && stem->back() <= '9');
}

struct Naming {
  std::string labelStem = "DISK", descriptionStem = "disk ";
  bool labelsNumbered = true, descriptionsNumbered = true;
};

// Looks for a common pattern from disk 2 on, since disk 1 has no row. The first numbered text sets
// the stem, and each later one must repeat it or the flag falls: DEMO2 and DEMO3 give DEMO, DEMO2
// and MAPS3 do not count as numbered. With no INSERTDISK rows the defaults stand and both flags
// stay true.
Naming naming_of(const Layout& l) {
  Naming n;
  bool firstLabel = true, firstDescription = true;
  for (size_t d = 1; d < l.disks.size(); ++d) {
    std::string stem;
    if (numbered(l.disks[d].label, d, &stem) && (firstLabel || stem == n.labelStem)) {
      n.labelStem = stem;
      firstLabel = false;
    } else {
      n.labelsNumbered = false;
    }
    if (numbered(l.disks[d].description, d, &stem) && (firstDescription || stem == n.descriptionStem)) {
      n.descriptionStem = stem;
      firstDescription = false;
    } else {
      n.descriptionsNumbered = false;
    }
  }
  return n;
}

std::string in_quotes(const std::string& s) { return "\"" + s + "\""; }

int fail(const std::string& why) {
  std::fprintf(stderr, "instkit disks: %s\n", why.c_str());
  return 1;
}

// Writes to a temporary name beside the target and renames it over the target, so a failed write
// leaves an existing file as it was. The same directory matters, because rename does not work
// across file systems.
bool write_text(const std::string& path, const std::string& text, std::string& err) {
  std::string temp = path + ".instkit-tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    // The stream buffers, so a full disk may show only at the flush. The inner block then closes
    // the file before it is renamed.
    if (!out.flush()) {
      err = temp + ": " + std::strerror(errno);
      std::remove(temp.c_str());
      return false;
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    err = path + ": " + std::strerror(errno);
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace

// Reads the options, lays the script out (again and again with --write-rows), settles the labels,
// prints the report and only then writes files. The order matters: problems and errors return
// before anything goes to OUT.CFG or the output directory.
int disks_command(int argc, char** argv) {
  Inputs in;
  std::string install, uninstall, writeRows, outDir, script;
  std::vector<std::string> adds, labels;
  std::vector<std::pair<std::string, std::string>> firstParts;
  bool dirs = false;
  std::string sizeText = "1.44m";
  // Moves i on to the value it returns, so the loop does not read that word again as an argument;
  // null at the end of the words.
  auto value = [&](int& i) -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    const char* v = nullptr;
    if (a == "--dirs") {
      dirs = true;
      continue;
    }
    // Every option but --dirs takes a value, so it is fetched before the name is looked at. A lone
    // "-" is not an option and counts as a path.
    if (a.size() > 1 && a[0] == '-') {
      v = value(i);
      if (!v) return usage(a + " needs a value");
    }
    if (a == "-s") sizeText = v;
    else if (a == "--install") install = v;
    else if (a == "--program") in.program = upper(v);
    else if (a == "--uninstall") uninstall = v;
    else if (a == "--add") adds.push_back(v);
    else if (a == "--write-rows") writeRows = v;
    else if (a == "-o") outDir = v;
    else if (a == "--labels") {
      std::string s = v;
      // Empty places are kept: "A,,C" gives three labels, and the empty one leaves disk 2 to its
      // INSERTDISK row. Without a further comma the minimum with s.size() turns npos into the end
      // of the text, and the last start lies beyond it.
      for (size_t start = 0; start <= s.size();) {
        size_t comma = std::min(s.find(',', start), s.size());
        labels.push_back(upper(s.substr(start, comma - start)));
        start = comma + 1;
      }
    } else if (a == "--package" || a == "--first-part") {
      std::string s = v;
      size_t eq = s.find('=');
      if (eq == std::string::npos || eq == 0)
        return usage(a + " takes NAME.PAK=" + (a == "--package" ? "PATH" : "SIZE"));
      std::string name = upper(s.substr(0, eq));
      if (a == "--first-part") {
        firstParts.push_back({name, s.substr(eq + 1)});
        continue;
      }
      // A repeated --package with the same NAME finds the same entry, so its path joins the inputs
      // already there.
      Package& p = in.packages[name];
      p.name = name;
      std::string err;
      if (!add_pack_path(s.substr(eq + 1), p.inputs, err)) return fail(err);
    } else if (a.size() > 1 && a[0] == '-') {
      return usage("unknown option " + a);
    } else if (script.empty()) {
      script = a;
    } else {
      in.filesDirs.push_back(a);
    }
  }
  if (script.empty()) return usage("no script given");
  if (in.filesDirs.empty()) return usage("no directory of the product's files given");
  if (install.empty()) return usage("--install names the installer that goes on disk 1");
  if (dirs && outDir.empty()) return usage("--dirs goes with -o DIR");
  if (std::string err = parse_diskette_size(sizeText, &in.size); !err.empty()) return usage(err);
  // Applied after all words are read, so --first-part may stand before the --package it refers to.
  for (const auto& [name, size] : firstParts) {
    auto it = in.packages.find(name);
    if (it == in.packages.end()) return usage("--first-part " + name + ": no --package of that name");
    if (!parse_kit_size(size, &it->second.firstPart)) return usage("--first-part " + name + ": bad size " + size);
  }

  std::ifstream sin(script, std::ios::binary);
  if (!sin) return fail("cannot read " + script + ": " + std::strerror(errno));
  std::stringstream ss;
  ss << sin.rdbuf();
  std::string text = ss.str();
  // One CR LF anywhere makes join end all lines that way, so a DOS script stays one after rows are
  // added.
  bool crlf = text.find("\r\n") != std::string::npos;
  std::vector<std::string> lines = split_lines(text);

  bool uninstallYes = false;
  for (const std::string& l : lines) {
    std::string v;
    // A later UNINSTALL row overrides an earlier one.
    if (same(keyword_of(l, &v), "UNINSTALL")) uninstallYes = same(take_text(v), "yes");
  }
  if (uninstallYes && uninstall.empty())
    return fail(
        "the script says UNINSTALL yes, so UNINSTAL.EXE belongs on disk 1: give it with --uninstall "
        "(build/dos/UNINSTAL.EXE)");

  std::string tempDir;
  {
    std::string pattern =
        (std::getenv("TMPDIR") ? std::string(std::getenv("TMPDIR")) : "/tmp") + "/instkit-disks-XXXXXX";
    // mkdtemp writes the chosen name into its argument, so it needs a writable buffer that ends in
    // a zero byte.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) return fail("no temporary directory");
    tempDir = buf.data();
  }
  // Removes the temporary directory on every return from here on. The script copy and the package
  // parts live there, so images and trees have to be complete before the function leaves. The
  // error code keeps remove_all from throwing in a destructor.
  struct Cleanup {
    std::string dir;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } cleanup{tempDir};

  // SETUP.EXE gives SETUP.CFG. A program name without a dot is kept whole, because substr with
  // npos takes everything.
  std::string scriptName = in.program.substr(0, in.program.rfind('.')) + ".CFG";
  // Collects what disk 1 carries besides its rows: the installer, the script as it now reads, the
  // uninstaller, the --add files and the INTROSCREEN picture. Returns "" or the first error.
  auto program_files = [&](const std::string& scriptText) -> std::string {
    // Called once per round; without the clearing, the files of earlier rounds would pile up.
    in.diskOne.clear();
    struct stat st;
    auto add = [&](const std::string& host, const std::string& dosName) -> std::string {
      if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return host + ": " + (errno ? std::strerror(errno) : "not a file");
      in.diskOne.push_back({dosName, host, uint64_t(st.st_size), 0x20});
      return "";
    };
    std::string err = add(install, in.program);
    std::string scriptCopy = tempDir + "/" + scriptName;
    std::string werr;
    // The script goes through a copy because its text may have new rows that the file on the host
    // lacks, and its size on disk 1 has to include them.
    if (!write_text(scriptCopy, scriptText, werr)) return werr;
    struct stat orig;
    if (stat(script.c_str(), &orig) == 0) {
      // Gives the copy the modification time of the script it came from, in whole seconds, instead
      // of the moment of this run.
      struct timeval times[2] = {{orig.st_mtime, 0}, {orig.st_mtime, 0}};
      utimes(scriptCopy.c_str(), times);
    }
    if (err.empty()) err = add(scriptCopy, scriptName);
    if (err.empty() && !uninstall.empty()) err = add(uninstall, "UNINSTAL.EXE");
    for (const std::string& a : adds) {
      // The name on the diskette comes from the last part of the host path, and a file that yields
      // no 8.3 name is refused.
      std::string n = dos_member_name(base_of(a));
      if (n.empty()) return a + ": no 8.3 name";
      if (err.empty()) err = add(a, n);
    }
    // The picture is shown before any disk is asked for: from disk 1.
    for (size_t i = 0; i < lines.size() && err.empty(); ++i) {
      std::string v;
      if (!same(keyword_of(lines[i], &v), "INTROSCREEN")) continue;
      std::string name = take_text(v);
      if (name.empty() || name.find('$') != std::string::npos || name[0] == '\\' || (name.size() > 1 && name[1] == ':'))
        continue;
      std::vector<SourceFile> found;
      // Stops at the first directory that has a match; several matches there are refused just like
      // none, as one picture is wanted.
      for (const std::string& dir : in.filesDirs)
        if (found.empty()) find_sources(dir, dos_parts(name), 0, "", found);
      if (found.size() != 1)
        return "line " + std::to_string(i + 1) + ": the picture " + name +
               " of INTROSCREEN is in none of the "
               "product's directories";
      in.diskOne.push_back(found[0]);
    }
    return err;
  };

  auto join = [&](const std::vector<std::string>& ls) {
    std::string out;
    for (const std::string& l : ls) out += l + (crlf ? "\r\n" : "\n");
    return out;
  };

  Layout l;
  std::vector<DiskRow> rows;
  std::vector<std::string> notes;
  bool rewritten = false;
  // Without --write-rows one round is enough. With it, each round adds one INSERTDISK row or
  // rewrites the rows for package parts, and lays everything out afresh, since either change makes
  // the script on disk 1 longer. The loop ends when a layout asks for no more changes; 200 rounds
  // bound it.
  for (int round = 0; round < 200; ++round) {
    rows = disk_rows(lines);
    if (std::string err = program_files(rewritten || !writeRows.empty() ? join(lines) : text); !err.empty())
      return fail(err);
    std::map<size_t, std::vector<SourceFile>> sources;
    // Notes belong to the present state of the lines; kept from earlier rounds they would repeat
    // with old line numbers.
    notes.clear();
    std::vector<std::string> errors;
    for (size_t i = 0; i < rows.size(); ++i) {
      const DiskRow& r = rows[i];
      if (r.insertDisk) continue;
      if (r.source.size() >= 2 && r.source[1] == ':') {
        notes.push_back("line " + std::to_string(r.line) + ": FILE \"" + r.name + "\" reads from drive " +
                        r.source.substr(0, 2) + ", not from the diskettes; it is not laid out");
        continue;
      }
      if (r.sourceParts.empty()) {
        notes.push_back("line " + std::to_string(r.line) + ": FILE \"" + r.name +
                        "\" names its file through a variable; it is not laid out");
        continue;
      }
      std::string name = row_name(r);
      // Packages are built and not copied, so no source file is sought for them or for their later
      // parts; lay_out places them by name.
      if (in.packages.count(name) || is_continuation(in.packages, name)) continue;
      std::vector<SourceFile> found;
      // The FILESDIRs are searched in the order given, and the first that has the source supplies
      // all its matches.
      for (const std::string& dir : in.filesDirs) {
        find_sources(dir, r.sourceParts, 0, "", found);
        if (!found.empty()) break;
      }
      if (found.empty()) {
        std::string where;
        for (const std::string& p : r.sourceParts) where += (where.empty() ? "" : "\\") + p;
        errors.push_back("line " + std::to_string(r.line) + ": FILE \"" + r.name + "\": its source " + where +
                         " is in none of the product's directories");
      }
      // Keyed by the index in rows, which is how lay_out looks sources up; rows without an entry
      // are not placed as plain files.
      sources[i] = found;
    }
    if (!errors.empty()) {
      for (const std::string& e : errors) std::fprintf(stderr, "instkit disks: %s\n", e.c_str());
      return 1;
    }
    l = lay_out(in, rows, sources);
    if (writeRows.empty()) break;
    if (l.problem == Problem::None) {
      // Each later part gets a FILE row after the INSERTDISK of its disk,
      // written like the package's own row; rows for parts elsewhere go.
      std::vector<std::string> wanted = lines;
      // Old rows for later parts are all taken out and the right ones put in, so a part that has
      // moved to another disk or no longer exists leaves no row behind.
      std::vector<size_t> drop;
      for (const DiskRow& r : rows)
        if (!r.insertDisk && is_continuation(in.packages, row_name(r))) drop.push_back(size_t(r.line - 1));
      std::vector<std::pair<size_t, std::string>> add;  // (before line index, text)
      for (const DiskRow& r : rows) {
        auto pk = in.packages.find(row_name(r));
        if (r.insertDisk || pk == in.packages.end()) continue;
        const std::vector<size_t>& at = l.packageDisks[pk->first];
        std::string text = lines[size_t(r.line - 1)];
        // Searched in upper case but replaced in the original line, so the rest of the row, its
        // options and spelling, carries over to the part's row.
        size_t name = upper(text).find(pk->first);
        if (name == std::string::npos) continue;
        for (size_t k = 1; k < at.size(); ++k) {
          std::string part = text;
          part.replace(name, pk->first.size(), part_file_name(pk->first, k));
          add.push_back({size_t(rows[size_t(l.disks[at[k]].row)].line), part});
        }
      }
      std::vector<std::string> next;
      // Runs one step past the last line, so that a row can also be added at the very end of the
      // script.
      for (size_t i = 0; i <= lines.size(); ++i) {
        for (const auto& [before, text] : add)
          if (before == i) next.push_back(text);
        if (i < lines.size() && std::find(drop.begin(), drop.end(), i) == drop.end()) next.push_back(lines[i]);
      }
      // When the rows are already right, dropping and adding them gives the same text, and the
      // layout is final. Any difference needs another round, because the changed script may shift
      // what fits on disk 1.
      if (next == lines) break;
      lines = next;
      rewritten = true;
      continue;
    }
    if (l.problem == Problem::TooLarge || l.problem == Problem::TooManyParts) break;
    // Where the next diskette must begin.
    size_t at;  // insert before this line index (0-based in lines)
    // Turns the problem row into an index to insert at: line - 1 puts the new row before it, line
    // puts it after. NoDisk goes after the last row of all.
    switch (l.problem) {
      case Problem::Overflow:
      case Problem::NoRoomForPackage: at = size_t(rows[l.problemRow].line - 1); break;
      case Problem::Skipped: at = size_t(rows[l.problemRow].line); break;
      default: at = size_t(rows.back().line); break;
    }
    // For NoDisk the problem disk is the missing one itself; in the other cases the new disk
    // follows the one with the problem.
    size_t newDisk = l.problemDisk + (l.problem == Problem::NoDisk ? 0 : 1);
    Naming n = naming_of(l);
    std::string label = newDisk < labels.size() ? labels[newDisk] : "";
    if (label.empty()) {
      label = n.labelStem + std::to_string(newDisk + 1);
      // Only matters when the script's labels follow no pattern. Then the others are not
      // renumbered below, and a label already in use gives way to one like DISK3X.
      for (const Disk& d : l.disks)
        if (d.label == label && !n.labelsNumbered) label = "DISK" + std::to_string(newDisk + 1) + "X";
    }
    lines.insert(lines.begin() + long(at),
                 "INSERTDISK " + in_quotes(n.descriptionStem + std::to_string(newDisk + 1)) + " " + in_quotes(label));
    // Later rows keep the pattern when every one followed it.
    std::vector<DiskRow> after = disk_rows(lines);
    // An inserted disk moves all later ones up by one. With DEMO2 and DEMO3 and a new second disk,
    // the new row becomes DEMO2 and the old ones DEMO3 and DEMO4. Texts that follow no pattern are
    // left as they were.
    size_t disk = 0;
    for (const DiskRow& r : after) {
      if (!r.insertDisk) continue;
      ++disk;
      std::string& line = lines[size_t(r.line - 1)];
      // Labels from --labels come first, then the pattern, then the row's own label.
      std::string lab = disk < labels.size() && !labels[disk].empty() ? labels[disk]
                        : n.labelsNumbered                            ? n.labelStem + std::to_string(disk + 1)
                                                                      : r.label;
      std::string desc = n.descriptionsNumbered ? n.descriptionStem + std::to_string(disk + 1) : r.name;
      std::string value;
      // Takes the keyword, the description and the label off the row; what is left in value is put
      // back unchanged behind the new texts.
      keyword_of(line, &value);
      take_text(value);
      take_text(value);
      line = "INSERTDISK " + in_quotes(desc) + " " + in_quotes(lab) + value;
    }
    rewritten = true;
  }

  // Labels: --labels, else the INSERTDISK rows', disk 1's after their pattern.
  Naming n = naming_of(l);
  std::vector<std::string> errors;
  for (size_t d = 0; d < l.disks.size(); ++d) {
    Disk& disk = l.disks[d];
    // A label from --labels that contradicts the script's is an error: the installer would ask for
    // one label while the diskette bears the other.
    std::string given = d < labels.size() ? labels[d] : "";
    if (!given.empty() && !disk.label.empty() && given != disk.label)
      errors.push_back("line " + std::to_string(rows[size_t(disk.row)].line) + ": INSERTDISK asks for the label " +
                       disk.label + ", and --labels gives disk " + std::to_string(d + 1) + " the label " + given);
    if (!given.empty()) disk.label = given;
    // Disk 1 has no INSERTDISK row to take a label from, so it follows the others' pattern: DEMO1
    // beside DEMO2, or DISK1 when there is none.
    if (disk.label.empty() && d == 0) disk.label = n.labelStem + "1";
    if (disk.label.empty()) {
      disk.label = n.labelStem + std::to_string(d + 1);
      notes.push_back("line " + std::to_string(rows[size_t(disk.row)].line) +
                      ": INSERTDISK names no label, so the installer takes any diskette there; disk " +
                      std::to_string(d + 1) + " is labelled " + disk.label);
    }
    // A FAT volume label has room for 11 characters.
    if (disk.label.size() > 11)
      errors.push_back("disk " + std::to_string(d + 1) + ": the label " + disk.label + " is longer than 11 characters");
  }
  // The script's FILE rows for later parts must stand on the disk of the part.
  if (l.problem == Problem::None) {
    // Counts disks along the rows in the same way as lay_out, from 0 and up by one at each
    // INSERTDISK, so it can be compared with packageDisks.
    size_t disk = 0;
    for (const DiskRow& r : rows) {
      if (r.insertDisk) {
        ++disk;
        continue;
      }
      std::string package;
      size_t index = 0;
      if (!is_continuation(in.packages, row_name(r), &package, &index)) continue;
      const std::vector<size_t>& at = l.packageDisks[package];
      // Index counts from 0: a package of three parts has indexes 0 to 2, so a row for NOTES.004,
      // index 3, names a part that was never made.
      if (index >= at.size())
        errors.push_back("line " + std::to_string(r.line) + ": " + row_name(r) + " is no part of " + package +
                         ", which has " + std::to_string(at.size()) + (at.size() == 1 ? " part" : " parts") +
                         " on this size of diskette, so the installer would look for it for ever (drop the row, or "
                         "cut the package earlier with --first-part)");
      else if (at[index] != disk)
        errors.push_back("line " + std::to_string(r.line) + ": " + row_name(r) + " stands on disk " +
                         std::to_string(disk + 1) + ", but the part goes on disk " + std::to_string(at[index] + 1));
    }
  }

  // The report.
  std::printf("%zu %s of %s (%s bytes of room each)\n", l.disks.size(), l.disks.size() == 1 ? "diskette" : "diskettes",
              in.size.format.name, grouped(in.size.room).c_str());
  // Printed even when the layout stopped at a problem, so that the user sees how full each disk
  // was when it did.
  for (size_t d = 0; d < l.disks.size(); ++d) {
    const Disk& disk = l.disks[d];
    DiskUse u = disk_use(disk.files, in.size.format);
    std::printf("disk %zu  %s%s: %s\n", d + 1, disk.label.c_str(),
                disk.row >= 0 ? (" from line " + std::to_string(rows[size_t(disk.row)].line)).c_str() : "",
                describe(u, in.size).c_str());
    for (size_t k = 0; k < disk.files.size(); ++k)
      std::printf("  %-24s %11s  %s\n", disk.files[k].dosPath.c_str(), grouped(disk.files[k].size).c_str(),
                  disk.notes[k].c_str());
  }
  // Members that packing makes larger are better on the diskette as they are.
  for (const auto& [name, p] : in.packages) {
    // Picks this package's parts out of those of all packages. They were stored in order, so
    // parts[0] is the first part, which read_package starts from. A package that was not placed
    // has none and is skipped.
    std::vector<Part> parts;
    for (const Part& part : l.parts)
      for (size_t k = 0; k < 20; ++k)
        if (same(part.name, part_file_name(name, k).c_str())) parts.push_back(part);
    if (parts.empty()) continue;
    // Captures nothing, so that it can be passed as a plain function; the parts reach it through
    // context, which must point to this vector.
    auto load = [](const std::string& partName, Bytes& out, void* context) {
      for (const Part& part : *static_cast<std::vector<Part>*>(context))
        if (same(part.name, partName.c_str())) {
          out = part.bytes;
          return true;
        }
      return false;
    };
    ReadResult r = read_package(parts[0].bytes, load, &parts);
    for (const Member& m : r.members) {
      Bytes data;
      // The same margin of 32 bytes that instkit check uses in check_disk_set, so the two commands
      // advise alike.
      if (expand_member(m, data).empty() && m.packed.size() > data.size() + 32)
        notes.push_back(name + ": the member " + m.entry.memberName + " takes " + grouped(m.packed.size()) +
                        " bytes packed, " + grouped(data.size()) + " as it is: give it a plain FILE row instead");
    }
  }
  for (const std::string& s : notes) std::printf("note: %s\n", s.c_str());
  // The layout's problem is told before the collected label errors and returns by itself; with
  // --write-rows it is reached only when adding rows did not help.
  if (l.problem != Problem::None) {
    std::string advice;
    if (l.problem == Problem::TooLarge)
      advice = "; the file is larger than a diskette: put it into a package (--package) so that it can span diskettes";
    else if (l.problem == Problem::Overflow || l.problem == Problem::NoRoomForPackage)
      advice = "; an INSERTDISK row must come before line " + std::to_string(rows[l.problemRow].line) +
               " (--write-rows OUT.CFG puts it there)";
    else if (l.problem == Problem::Skipped)
      advice = "; an INSERTDISK row must follow line " + std::to_string(rows[l.problemRow].line) +
               " (--write-rows OUT.CFG puts it there)";
    else if (l.problem == Problem::NoDisk) advice = "; INSERTDISK rows must follow (--write-rows OUT.CFG adds them)";
    return fail("the product does not fit: " + l.why + advice);
  }
  if (!errors.empty()) {
    for (const std::string& e : errors) std::fprintf(stderr, "instkit disks: %s\n", e.c_str());
    return 1;
  }
  // The script goes out only once the layout holds and no row or label is in error, so OUT.CFG is
  // never written for a product that does not fit.
  if (!writeRows.empty()) {
    std::string err;
    if (!write_text(writeRows, join(lines), err)) return fail(err);
    std::printf("script with its INSERTDISK rows written to %s\n", writeRows.c_str());
  }
  if (outDir.empty()) return 0;

  std::error_code ec;
  fs::create_directories(outDir, ec);
  // The parts as files, dated now, for mcopy to take.
  for (size_t p = 0; p < l.parts.size(); ++p) {
    // Numbered by the index in l.parts, the same number the "#part" markers carry.
    std::string path = tempDir + "/part" + std::to_string(p);
    std::string err;
    if (!write_text(path, std::string(l.parts[p].bytes.begin(), l.parts[p].bytes.end()), err)) return fail(err);
  }
  for (size_t d = 0; d < l.disks.size(); ++d) {
    // Markers are replaced in a copy of the list; the layout itself keeps them.
    std::vector<DiskFile> files = l.disks[d].files;
    for (DiskFile& f : files)
      if (f.host.rfind("#part", 0) == 0) f.host = tempDir + "/part" + f.host.substr(5);
    std::string img = outDir + "/disk" + std::to_string(d + 1) + ".img";
    std::string err = write_image(img, in.size.format, l.disks[d].label, files);
    if (!err.empty()) return fail(err);
    std::printf("wrote %s (%s)\n", img.c_str(), l.disks[d].label.c_str());
    if (!dirs) continue;
    std::string tree = outDir + "/disk" + std::to_string(d + 1);
    // Clears the tree of an earlier run; otherwise files that have since moved to another disk
    // would remain in it.
    fs::remove_all(tree, ec);
    fs::create_directories(tree, ec);
    for (const DiskFile& f : files) {
      // DOS paths become host paths, and the directories they imply are made before the copy,
      // which does not create them.
      std::string rel = f.dosPath;
      std::replace(rel.begin(), rel.end(), '\\', '/');
      fs::create_directories(fs::path(tree + "/" + rel).parent_path(), ec);
      fs::copy_file(f.host, tree + "/" + rel, fs::copy_options::overwrite_existing, ec);
      if (ec) return fail(tree + "/" + rel + ": " + ec.message());
      struct stat st;
      if (stat(f.host.c_str(), &st) == 0) {
        // copy_file does not promise to keep the modification time, so it is set from the source
        // by hand, in whole seconds.
        struct timeval times[2] = {{st.st_mtime, 0}, {st.st_mtime, 0}};
        utimes((tree + "/" + rel).c_str(), times);
      }
    }
    std::printf("wrote %s/ (%s)\n", tree.c_str(), l.disks[d].label.c_str());
  }
  return 0;
}

}  // namespace kit
