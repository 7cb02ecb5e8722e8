/*
 * Measures a script and its diskettes against what the installer can do and appends a DiskFinding
 * for each thing that does not hold. check_script_figures needs the script's lines alone;
 * check_disk_set walks the host directories that stand for the diskettes. That second walk first
 * measures each disk, then gives each FILE row a disk, and only then looks at the single files and
 * follows packages from part to part. Disks and rows are indexed from 0 while line numbers count
 * from 1, hence the subtractions wherever a finding quotes its line. Files that cannot be opened
 * are mostly passed over without a finding.
 */
#include "tools/kit/disk_checks.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "install/base/state.h"
#include "tools/kit/package_tool.h"
#include "tools/kit/script_model.h"

namespace kit {
namespace {

// Every file and directory below dir, by DOS path.
void host_tree(const std::string& dir, const std::string& prefix, std::vector<DiskFile>& out) {
  // A directory that cannot be opened adds nothing and raises no error, so the caller sees it as
  // empty. Each directory is pushed before what lies below it.
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> names;
  while (struct dirent* e = readdir(d))
    if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.emplace_back(e->d_name);
  closedir(d);
  // readdir gives names in no fixed order; sorting makes the result the same on every run.
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    std::string host = dir + "/" + n;
    struct stat st;
    // stat follows symbolic links, so a link counts as its target; a dangling one is dropped here.
    if (stat(host.c_str(), &st) != 0) continue;
    DiskFile f;
    // The prefix grows by one name per level: "b.txt" in "a" becomes A\B.TXT, and the root's own
    // entries have no leading backslash.
    f.dosPath = prefix.empty() ? upper(n) : prefix + "\\" + upper(n);
    f.host = host;
    f.directory = S_ISDIR(st.st_mode);
    f.size = f.directory ? 0 : uint64_t(st.st_size);
    out.push_back(f);
    if (f.directory) host_tree(host, f.dosPath, out);
  }
}

// Takes d from 0 and may be asked for a disk past the end of the set, as for a part that needs one
// more diskette: with two disks, d = 2 gives "disk 3" without a label.
std::string disk_name(const std::vector<CheckDisk>& disks, size_t d) {
  std::string s = "disk " + std::to_string(d + 1);
  if (d < disks.size() && !disks[d].label.empty()) s += " (" + disks[d].label + ")";
  return s;
}

// The host file of a DOS path on a disk, or "".
std::string host_of(const CheckDisk& disk, const std::vector<std::string>& parts) {
  // Only a single match counts. A path that matches several files gives "" just as one that
  // matches none, so callers cannot tell the two apart.
  std::vector<SourceFile> found;
  find_sources(disk.path, parts, 0, "", found);
  return found.size() == 1 ? found[0].host : "";
}

// A package's later parts, looked for in its directory on every diskette.
struct PartSearch {
  // Borrowed, not owned: the disk list must outlive the read_package call that hands this struct
  // back to load_part.
  const std::vector<CheckDisk>* disks;
  std::vector<std::string> dirParts;
};

// The callback read_package uses to fetch a later part by name; context must point to a
// PartSearch. A copy that cannot be read is passed over for the next disk's, and false means that
// no disk gave one.
bool load_part(const std::string& name, Bytes& out, void* context) {
  const PartSearch* s = static_cast<const PartSearch*>(context);
  std::vector<std::string> parts = s->dirParts;
  parts.push_back(name);
  std::string err;
  for (const CheckDisk& disk : *s->disks) {
    std::string host = host_of(disk, parts);
    if (!host.empty() && read_host_file(host, out, err)) return true;
  }
  return false;
}

// A script size: a real number, times 1000 for the first K, 1000000 for M.
int64_t script_size(const std::string& word) {
  // strtod stops at the first character that is not part of the number and gives 0 when there is
  // none. "1.5M" is 1.5 times 1000000, so 1500000, and "720K" is 720000. The factors are decimal
  // here, while parse_kit_size multiplies by 1024.
  double v = std::strtod(word.c_str(), nullptr);
  for (char c : word) {
    if (c == 'K' || c == 'k') {
      v *= 1000;
      break;
    }
    if (c == 'M' || c == 'm') {
      v *= 1000000;
      break;
    }
  }
  return int64_t(v);
}

}  // namespace

int file_table_rows() { return MAX_FILE_ROWS; }

// Appends at most two findings: an error for the first row beyond the table, and a warning (error
// false) for a MINDISKSPACE figure that items inherit.
void check_script_figures(const std::vector<std::string>& lines, std::vector<DiskFinding>& out) {
  std::vector<DiskRow> rows = disk_rows(lines);
  if (int(rows.size()) > MAX_FILE_ROWS) {
    // Counted from 0, this index is the first row that no longer fits, so the finding points at
    // the line where the table overflows and not at the script's last row.
    const DiskRow& r = rows[size_t(MAX_FILE_ROWS)];
    out.push_back({true, r.line, lines[size_t(r.line - 1)],
                   "row " + std::to_string(MAX_FILE_ROWS + 1) +
                       " of FILE and INSERTDISK rows: the installer's table "
                       "holds " +
                       std::to_string(MAX_FILE_ROWS) + " (the script has " + std::to_string(rows.size()) +
                       "); put files together in a package or an archive"});
  }
  // MINDISKSPACE: the figure without a group counts once, and once more
  // for every ticked item that has no figure of its own.
  Structure st = scan(lines);
  // Numbers of the items that can be ticked, in script order, gathered from the lines that scan
  // reports as text.
  std::vector<int> items;
  for (const TextLine& t : st.text) {
    const std::string& text = lines[size_t(t.line - 1)];
    if (t.section != Section::Group || text.empty() || text[0] < '0' || text[0] > '9') continue;
    if (text.find("[ ]") == std::string::npos && text.find("[X]") == std::string::npos) continue;
    // At most two digits are read: "7 [ ] Maps" gives 7 and "12 [X] Maps" gives 12.
    int n = text[0] - '0';
    if (text.size() > 1 && text[1] >= '0' && text[1] <= '9') n = n * 10 + (text[1] - '0');
    items.push_back(n);
  }
  // Items with a figure of their own; their sizes are summed in others, and the global figure is
  // not charged for them again.
  std::set<int> own;
  int globalLine = 0;
  int64_t global = 0, others = 0;
  // Line numbers of displayed text. Without this set a sentence on the screen that happens to
  // begin with MINDISKSPACE would be read as a command.
  std::set<int> text;
  for (const TextLine& t : st.text) text.insert(t.line);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string value;
    if (text.count(int(i) + 1) || !same(keyword_of(lines[i], &value), "MINDISKSPACE")) continue;
    std::istringstream in(value);
    std::string size, group;
    in >> size >> group;
    // A second word that begins with a digit makes the figure belong to that item. Otherwise it is
    // the global one, and a later global figure replaces an earlier one.
    if (!group.empty() && group[0] >= '0' && group[0] <= '9') {
      own.insert(std::atoi(group.c_str()));
      others += script_size(size);
    } else {
      global = script_size(size);
      globalLine = int(i) + 1;
    }
  }
  // With no global figure, a global figure of 0 or no items to tick, nothing is added up more than
  // once and there is nothing to warn of.
  if (!globalLine || global == 0 || items.empty()) return;
  std::vector<int> inheriting;
  for (int n : items)
    if (!own.count(n)) inheriting.push_back(n);
  if (inheriting.empty()) return;
  std::string list;
  for (int n : inheriting) list += (list.empty() ? "" : ", ") + std::to_string(n);
  // Once for the script and once per inheriting item. With 1000000 global, items 1, 2 and 3, and
  // 500000 for item 2, items 1 and 3 inherit: 1000000 * 3 + 500000 = 3500000.
  int64_t total = global * int64_t(1 + inheriting.size()) + others;
  out.push_back({false, globalLine, lines[size_t(globalLine - 1)],
                 "this figure is required once and again for every ticked item without a MINDISKSPACE of its own "
                 "(item" +
                     std::string(inheriting.size() == 1 ? " " : "s ") + list +
                     "): with all items ticked the "
                     "installer requires " +
                     grouped(uint64_t(total)) +
                     " bytes free (give each item its own figure, "
                     "MINDISKSPACE size n)"});
}

// Disks must come in the order the user would insert them, since disks[0] is taken for the
// installer's own diskette and a package's next part is expected at the next index. An empty set
// returns at once, which the later uses of disks[0] rely on.
void check_disk_set(const std::vector<std::string>& lines, const std::vector<CheckDisk>& disks,
                    std::vector<DiskFinding>& out) {
  if (disks.empty()) return;
  // What each diskette holds, against what it can.
  for (size_t d = 0; d < disks.size(); ++d) {
    std::vector<DiskFile> files;
    host_tree(disks[d].path, "", files);
    const DisketteSize& size = disks[d].size;
    if (size.room == 0) continue;  // no size to measure against
    DiskUse u = disk_use(files, size.format);
    // Whole clusters are what counts, directories included, so many small files can overflow a
    // diskette although the sum of their sizes is below its room.
    uint64_t bytes = u.clusters * size.format.clusterBytes;
    if (bytes > size.room)
      out.push_back({true, 0, "",
                     disks[d].given + ": its files take " + grouped(bytes) + " bytes in whole clusters, and a " +
                         size.format.name + " diskette holds " + grouped(size.room)});
    // rootEntries already includes the volume label; the message takes 1 off to name the files and
    // directories alone.
    if (u.rootEntries > size.format.rootEntries)
      out.push_back({true, 0, "",
                     disks[d].given + ": " + std::to_string(u.rootEntries - 1) +
                         " files and directories in the root, with the volume label " + std::to_string(u.rootEntries) +
                         " entries; a " + size.format.name + " diskette's root holds " +
                         std::to_string(size.format.rootEntries)});
  }
  std::vector<DiskRow> rows = disk_rows(lines);
  // The diskette of each row: disk 1 first, then the one with the
  // INSERTDISK row's label, else the next given.
  std::vector<size_t> diskOf(rows.size(), 0);
  // ordinal counts INSERTDISK rows whether or not a label matched, so a row without a known label
  // falls back to its own place in the script: the second such row means index 2. That index can
  // lie beyond disks, and whoever uses diskOf as an index has to test it first.
  size_t d = 0, ordinal = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].insertDisk) {
      ++ordinal;
      d = ordinal;
      // A matching label overrides the position, so diskettes given in another order than the
      // script's still get their rows.
      for (size_t k = 0; k < disks.size(); ++k)
        if (!rows[i].label.empty() && same(disks[k].label, rows[i].label.c_str())) d = k;
    }
    diskOf[i] = d;
  }
  // UNINSTALL yes needs the uninstaller beside the installer.
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string value;
    if (!same(keyword_of(lines[i], &value), "UNINSTALL") || !same(take_text(value), "yes")) continue;
    // Looked for in the root of disk 1 only; a copy on a later diskette does not satisfy the
    // check.
    if (host_of(disks[0], {"UNINSTAL.EXE"}).empty())
      out.push_back({true, int(i) + 1, lines[i],
                     "UNINSTALL yes, but " + disks[0].given +
                         " holds no UNINSTAL.EXE: the user has nothing to "
                         "undo the installation with (put build/dos/UNINSTAL.EXE on disk 1)"});
  }
  // The picture is read from the first diskette, before any other is asked
  // for; without it the installer shows none and says nothing.
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string value;
    if (!same(keyword_of(lines[i], &value), "INTROSCREEN")) continue;
    std::string name = take_text(value);
    // Names built from a variable, starting at a root or carrying a drive letter cannot be tied to
    // a place on disk 1, so they are left unchecked.
    if (name.empty() || name.find('$') != std::string::npos || name[0] == '\\' || (name.size() > 1 && name[1] == ':'))
      continue;
    if (host_of(disks[0], dos_parts(name)).empty())
      out.push_back({false, int(i) + 1, lines[i],
                     "the picture " + upper(name) + " is not on " + disks[0].given +
                         ": the installer shows no picture and says nothing"});
  }
  // The README as the pager shows it: 74 columns.
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string value;
    if (!same(keyword_of(lines[i], &value), "SHOWREADME")) continue;
    std::string name = take_text(value);
    std::vector<std::string> parts = dos_parts(name);
    if (parts.empty() || name.find('$') != std::string::npos) continue;
    std::string host;
    // Only the last part of the name is looked up, in the root of each disk, and the first disk
    // that has it supplies the text. SHOWREADME may name the file by the directory it is installed
    // to.
    for (const CheckDisk& disk : disks)
      if (host.empty()) host = host_of(disk, {parts.back()});
    if (host.empty()) continue;
    // Binary mode keeps the carriage return, which is taken off before measuring; left on, a line
    // of exactly 74 characters would count as 75.
    std::ifstream in(host, std::ios::binary);
    std::string line;
    int number = 0, wide = 0, first = 0;
    size_t widest = 0;
    while (std::getline(in, line)) {
      ++number;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.size() > 74) {
        ++wide;
        if (!first) first = number;
        widest = std::max(widest, line.size());
      }
    }
    if (wide)
      out.push_back({false, int(i) + 1, lines[i],
                     upper(parts.back()) + " has " + std::to_string(wide) + (wide == 1 ? " line" : " lines") +
                         " wider than the 74 columns the README pager shows (the first is line " +
                         std::to_string(first) + ", " + std::to_string(widest) +
                         " characters at the most); the rest of each is cut off"});
  }
  // Packages: their parts on successive diskettes, nothing between a
  // package that goes on and the next diskette, members that grow.
  std::set<std::string> partNames;  // continuation parts, skipped as rows
  for (size_t i = 0; i < rows.size(); ++i) {
    const DiskRow& r = rows[i];
    // Rows whose disk was not given, or whose source has no parts to look for, are not followed.
    if (r.insertDisk || r.sourceParts.empty() || diskOf[i] >= disks.size()) continue;
    std::string host = host_of(disks[diskOf[i]], r.sourceParts);
    if (host.empty()) continue;
    Bytes first;
    std::string err;
    // The size test comes before package_parse_header, which is handed the bare pointer and no
    // length.
    if (!read_host_file(host, first, err) || first.size() < PACKAGE_HEADER_SIZE) continue;
    PackageHeader h;
    package_parse_header(first.data(), &h);
    // Ordinary files fail the magic, and a later part in a row of its own fails the kind, so each
    // package is followed from its first part alone.
    if (h.magic != PACKAGE_MAGIC || h.partKind != PACKAGE_PART_FIRST) continue;
    std::string name = upper(r.sourceParts.back());
    std::vector<std::string> dirParts(r.sourceParts.begin(), r.sourceParts.end() - 1);
    // The parts, each on the diskette after the one before.
    std::string next = h.nextPart;
    size_t at = diskOf[i];
    // The disk index of each part found in its right place, first part included. The checks
    // further down use it even when the chain breaks off early.
    std::vector<size_t> partDisk = {at};
    // Each round adds one part or leaves the loop, so the walk ends after 20 parts at the latest.
    while (!next.empty() && partDisk.size() < 20) {
      partNames.insert(upper(next));
      // One past the previous part's disk; after the last disk it equals disks.size(), which
      // disk_name can still put into words.
      size_t want = at + 1;
      std::vector<std::string> p = dirParts;
      p.push_back(next);
      size_t found = SIZE_MAX;
      for (size_t k = 0; k < disks.size() && found == SIZE_MAX; ++k)
        if (!host_of(disks[k], p).empty()) found = k;
      std::string partText = upper(next) + ", part " + std::to_string(partDisk.size() + 1) + " of " + name;
      if (found == SIZE_MAX) {
        out.push_back({true, r.line, lines[size_t(r.line - 1)],
                       partText + ", is on none of the diskettes; the installer asks for " + disk_name(disks, want) +
                           " for ever"});
        break;
      }
      if (found != want) {
        out.push_back({true, r.line, lines[size_t(r.line - 1)],
                       partText + ", is on " + disk_name(disks, found) + "; the installer looks for it on " +
                           disk_name(disks, want) +
                           ", the diskette after the part before, and asks for that disk "
                           "for ever (the parts go on successive diskettes, in order)"});
        break;
      }
      Bytes bytes;
      std::string h2 = host_of(disks[found], p);
      // A part that cannot be read or is shorter than a header ends the chain here, since its
      // nextPart cannot be known.
      if (!read_host_file(h2, bytes, err) || bytes.size() < PACKAGE_HEADER_SIZE) break;
      PackageHeader ph;
      package_parse_header(bytes.data(), &ph);
      partDisk.push_back(found);
      at = found;
      next = ph.nextPart;
    }
    // Rows the install loop passes over once the package goes on: those
    // after it on its disk, and on every disk but the part's last.
    for (size_t k = 0; k + 1 < partDisk.size(); ++k) {
      // With parts on disks 0, 1 and 2 the rows of disks 0 and 1 are tested and those of disk 2
      // are not, because the package ends there. On disk 0 only rows after the package's own
      // count, as the earlier ones are installed by then.
      for (size_t j = 0; j < rows.size(); ++j) {
        if (rows[j].insertDisk || diskOf[j] != partDisk[k] || (k == 0 && j <= i)) continue;
        // A row for a continuation part is expected after the package, so it is no lost row; it is
        // known by its source name here and by the name in the row below.
        if (!rows[j].sourceParts.empty() && partNames.count(upper(rows[j].sourceParts.back()))) continue;
        if (!rows[j].sourceParts.empty() && partNames.count(upper(dos_parts(rows[j].name).back()))) continue;
        out.push_back({true, rows[j].line, lines[size_t(rows[j].line - 1)],
                       "never installed: the package " + name + " of line " + std::to_string(r.line) +
                           " goes on to the next diskette, and the installer then moves on to the next INSERTDISK "
                           "row, past this one (put the row before line " +
                           std::to_string(r.line) + " or after the next INSERTDISK)"});
      }
    }
    // Members that packing made larger.
    PartSearch search{&disks, dirParts};
    // load_part gets search back as its context, so later parts are sought in the same directory
    // as the first, on whichever disk has them.
    ReadResult package = read_package(first, load_part, &search);
    for (const Member& m : package.members) {
      Bytes data;
      // expand_member returns an error text, empty on success; a member that does not expand has
      // no plain size to compare with. For one of 1000 bytes, 1032 packed still passes and 1033 is
      // reported.
      if (!expand_member(m, data).empty()) continue;
      // A few bytes more on a small member cost nothing on a diskette.
      if (m.packed.size() > data.size() + 32)
        out.push_back({false, r.line, lines[size_t(r.line - 1)],
                       std::string("the member ") + m.entry.memberName + " takes " + grouped(m.packed.size()) +
                           " bytes packed, " + grouped(data.size()) + " as it is: give it a plain FILE row instead"});
    }
  }
}

}  // namespace kit
