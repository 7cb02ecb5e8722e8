// Whole installations through dosrun and the built install: disk sets with
// labels, missing files, groups, wildcards, the overwrite rules, drive
// errors answered with Retry or Abort, a full disk, and install.log. Each
// scenario checks the exit status, exactly the files on C: with their
// contents, attributes and time stamps, the log's bytes and the screens.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/pc/machine.h"
#include "tests/support/process.h"

namespace fs = std::filesystem;
using testsupport::read_file;

namespace {

// 1994-03-15 12:00:00 and 1993-01-01 08:00:00, local time, even seconds.
const time_t kNew = [] {
  // mktime counts years from 1900 and months from 0, so 94 and 2 mean March 1994. With tm_isdst at
  // -1 the library works out daylight saving itself. The seconds stay 0 because DOS file times
  // have a two-second step, and an odd value could not come back equal after a copy.
  struct tm tm {};
  tm.tm_year = 94, tm.tm_mon = 2, tm.tm_mday = 15, tm.tm_hour = 12, tm.tm_isdst = -1;
  return mktime(&tm);
}();
const time_t kOld = [] {
  struct tm tm {};
  tm.tm_year = 93, tm.tm_mon = 0, tm.tm_mday = 1, tm.tm_hour = 8, tm.tm_isdst = -1;
  return mktime(&tm);
}();

// The scenarios fill this by position, so an entry with just a path and bytes gets kNew as its
// stamp.
struct HostFile {
  std::string path;  // relative, '/' separated
  std::string bytes;
  time_t mtime = kNew;
};

// An empty label leaves the label option off the mount altogether. The position in the scenario's
// list gives the disk number, counted from 1.
struct Disk {
  std::string label;
  std::vector<HostFile> files;
};

// It lies outside the range of an attribute byte, so it cannot hide a real expectation. DosView
// also returns -1 on failure, but an ANY entry is skipped before that call is made.
enum : int { ANY = -1 };

// A file on C: after the run.
struct Expected {
  std::string path;
  std::string bytes;
  int attributes = ANY;  // DOS attribute byte, or ANY
  time_t mtime = 0;      // 0 = not checked
};

// The tables below fill these fields by position, so a field added or moved in the middle shifts
// the values after it in each scenario.
struct Scenario {
  // This also becomes the last part of the test's name, so it must be unique within its suite and
  // hold just letters, digits and underscores.
  const char* name;
  std::string script;  // after the common head
  std::vector<Disk> disks;
  std::vector<HostFile> onC;  // C: before the run
  // Joined directly to the host path in the mount argument, so a value that is not empty must
  // begin with its comma.
  std::string cOptions;       // ",ro", ",free=N"
  std::string keys;
  int status;
  // Leave the log out of this list: the test adds APP/INSTALL.LOG itself from the field below.
  std::vector<Expected> files;                    // every file on C: afterwards
  // Empty is a check too: the files found must equal the files wanted, so a log left behind then
  // fails the scenario.
  std::string log;                                // INSTALL.LOG under C:\APP, "" = none
  // Rows count from 1 to 25, and the text must cover the full width of the row. Each pair is
  // looked for on its own, so two pairs may be met by different snapshots.
  std::vector<std::pair<int, std::string>> rows;  // a snapshot has this text on this row
  std::vector<std::string> absentFromScreens;
  // Other lines may stand between these, but each entry needs a whole line equal to it.
  std::vector<std::string> trace;  // lines the trace must hold, in order
};

// Every run: the destination asked nothing, the log on.
const std::string kHead = "DEFAULTDIR \"C:\\APP\" NOASKDRIVE NOASKDIR\r\nUNINSTALL yes\r\n";
// This is the log's start when the run has to create C:\APP. Where the directory exists beforehand
// there is no DIRECTORY entry, so those tests write their own DEFAULTDIR line and take the rest of
// this text from UNINSTALLBEGIN on.
const std::string kLogHead =
    "DIRECTORY: C:\\APP\r\n\r\nDEFAULTDIR: C:\\APP\r\n"
    "UNINSTALLBEGINPROMPT: \"Do you want this application removed from your system?\"\r\n"
    "UNINSTALLENDPROMPT: \"This application has been successfully removed from your system.\"\r\n"
    "UNINSTALLTITLEPROMPT: \"UnInstall\"\r\n";

std::string centred(const std::string& text, int width) {
  // An odd blank goes to the right: 20 characters in a width of 43 get 11 blanks before and 12
  // after. The text must not be longer than the width, since a negative count turned into size_t
  // makes the string constructor throw.
  int left = (width - int(text.size())) / 2;
  return std::string(size_t(left), ' ') + text + std::string(size_t(width - left - int(text.size())), ' ');
}

// A snapshot row with text from this screen column on, any glyph elsewhere.
std::string at(int column, const std::string& text) {
  std::string row(80, '?');
  // Columns count from 1 and each byte of the text stands for one glyph. Text that runs past
  // column 80 would lengthen the row, and row_matches then refuses it because the sizes differ.
  row.replace(size_t(column - 1), text.size(), text);
  return row;
}

// Row 21 of a one-line disk prompt: the line in its window of its length + 2.
std::string prompt_row(const std::string& line) {
  int width = int(line.size()) + 2;
  // "Please insert Disk 2" has 20 characters, so its window is 22 wide and starts at column (80 -
  // 22) / 2 + 1 = 30. The blanks on both sides are part of what must match, which pins down both
  // ends of the line.
  int column = (80 - width) / 2 + 1;
  std::string row(80, '?');
  row.replace(size_t(column - 1), size_t(width), " " + line + " ");
  return row;
}

struct Dir : testsupport::TempDir {
  Dir() : TempDir("install-e2e") {}
};

void put(const std::string& root, const HostFile& f) {
  fs::path p = fs::path(root) / f.path;
  fs::create_directories(p.parent_path());
  // The stream is a temporary, closed at the end of this statement. The bytes must be written out
  // before the stamp is set below, or the late write would replace the stamp with the current
  // time.
  std::ofstream(p, std::ios::binary) << f.bytes;
  // UTIME_OMIT leaves the access time as it is; just the modification time is set.
  struct timespec ts[2] = {{0, UTIME_OMIT}, {f.mtime, 0}};
  utimensat(AT_FDCWD, p.c_str(), ts, 0);
}

// The glyph rows of every snapshot.
std::vector<std::vector<std::string>> snapshots(const std::string& text) {
  std::vector<std::vector<std::string>> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // Lines outside a snapshot are passed over until the next header.
    if (line.rfind("=== screen", 0) != 0) continue;
    std::vector<std::string> rows;
    // If the text ends early the snapshot is kept with fewer rows, so a caller must check the size
    // before it picks a row.
    for (int i = 0; i < 25 && std::getline(in, line); ++i) rows.push_back(line);
    out.push_back(rows);
  }
  return out;
}

// The glyphs as the snapshot writes them: code page 437 in UTF-8. The
// texts checked here are ASCII but for a few frame and fill characters.
bool row_matches(const std::string& snapshotRow, const std::string& expected) {
  // '?' in expected stands for any one glyph.
  std::vector<std::string> glyphs;
  for (size_t i = 0; i < snapshotRow.size();) {
    unsigned char c = static_cast<unsigned char>(snapshotRow[i]);
    // The lead byte tells the length of the UTF-8 sequence: 0xE2, which begins the frame
    // characters below, gives 3. Splitting into glyphs first is what makes an index here equal a
    // screen column, since one column may take several bytes.
    size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    glyphs.push_back(snapshotRow.substr(i, n));
    i += n;
  }
  // Expected texts hold one code page 437 byte per column, and this turns it into the UTF-8 form
  // found in the snapshot. A further frame character needs its own case: by default the byte is
  // returned alone, and a lone byte above 0x7F equals no UTF-8 glyph.
  auto glyph = [](char c) -> std::string {
    // Where char is signed, 0xBA is a negative number and would miss its case without the cast.
    switch (static_cast<unsigned char>(c)) {
      case 0xB0: return "\u2591";
      case 0xB3: return "\u2502";
      case 0xBA: return "\u2551";
      default: return std::string(1, c);
    }
  };
  if (glyphs.size() != expected.size()) return false;
  // A question mark that belongs to the text is a wildcard as well, so the one that ends
  // "Overwrite (y/n)?" accepts any glyph in that column.
  for (size_t i = 0; i < expected.size(); ++i)
    if (expected[i] != '?' && glyphs[i] != glyph(expected[i])) return false;
  return true;
}

// Attributes and stamps as DOS sees them, on a machine of our own over the
// same C: directory.
struct DosView {
  // Makes its machine the current one, which the dos_ calls then work on. Keep one view alive at a
  // time: the destructor sets the current machine to null and does not restore an earlier one.
  explicit DosView(const std::string& c) {
    pc::Description d;
    pc::MountSpec m;
    m.letter = 'C';
    m.path = c;
    d.mounts.push_back(m);
    machine = std::make_unique<pc::Machine>(d);
    pc::set_current(machine.get());
  }
  // The body runs before the members are destroyed, so the current pointer is cleared while the
  // machine still exists.
  ~DosView() { pc::set_current(nullptr); }
  // Takes the path as the scenarios write it, with '/', and turns APP/A.TXT into C:\APP\A.TXT. A
  // failed call gives -1, which equals no attribute value, so the comparison in the test fails and
  // shows it.
  int attributes(const std::string& relative) {
    std::string dos = "C:\\" + relative;
    for (char& ch : dos)
      if (ch == '/') ch = '\\';
    uint16_t a = 0;
    return dos_get_attributes(dos.c_str(), &a) == 0 ? a : -1;
  }
  std::unique_ptr<pc::Machine> machine;
};

// GoogleTest finds this by overload and prints the scenario's name for the parameter; without it
// the structure would be shown as raw bytes.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

class Install : public testing::TestWithParam<Scenario> {};

// Lays out the disks and C: as host directories, runs the installer once in dosrun, then compares
// what is left on C:, the screens and the trace. Most checks are EXPECT, so one run reports
// several differences together.
TEST_P(Install, Scenario) {
  const Scenario& s = GetParam();
  Dir root;
  std::vector<std::string> argv = {DOSRUN_PATH};
  for (size_t i = 0; i < s.disks.size(); ++i) {
    std::string dir = root.file("disk" + std::to_string(i + 1));
    fs::create_directories(dir);
    for (const HostFile& f : s.disks[i].files) put(dir, f);
    if (i == 0) {
      put(dir, {"INSTALL.CFG", kHead + s.script});
      fs::copy_file(INSTALL_PATH, dir + "/INSTALL.EXE");
      fs::permissions(dir + "/INSTALL.EXE", fs::perms::owner_all, fs::perm_options::add);
    }
    // Repeating the mount for A adds one more disk to that drive's set, in list order. The keys
    // then change disks with <Swap A>, or pick one by number as in <Disk A 2>.
    argv.insert(argv.end(), {"--mount", "A", dir + (s.disks[i].label.empty() ? "" : ",label=" + s.disks[i].label)});
  }
  std::string c = root.file("c");
  // Needed even when the scenario puts nothing on C:, since the mount and the directory walk after
  // the run both use this directory.
  fs::create_directories(c);
  for (const HostFile& f : s.onC) put(c, f);
  std::ofstream(root.file("keys.txt")) << s.keys;
  argv.insert(argv.end(), {"--mount", "C", c + s.cOptions, "--cd", "A:\\", "--keys", root.file("keys.txt"), "--screens",
                           root.file("screens.txt"), "--trace", root.file("trace.txt"), "A:\\INSTALL.EXE"});
  testsupport::RunResult r = testsupport::run(argv);
  int status = r.status;
  const std::string& err = r.err;
  // A sanitizer can report a problem and let the program go on to its usual exit status, so its
  // messages are searched for in the error output as well.
  EXPECT_EQ(err.find("runtime error"), std::string::npos) << err;
  EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
  EXPECT_EQ(status, s.status);

  // Exactly the expected files, the log included.
  std::map<std::string, std::string> found;
  // Directories are not collected, so an empty one left by the run goes unnoticed here.
  for (const auto& e : fs::recursive_directory_iterator(c))
    if (e.is_regular_file()) found[fs::relative(e.path(), c).string()] = read_file(e.path().string());
  std::map<std::string, std::string> wanted;
  // Keyed by path, so the order in which a scenario lists its files does not matter.
  for (const Expected& e : s.files) wanted[e.path] = e.bytes;
  if (!s.log.empty()) wanted["APP/INSTALL.LOG"] = s.log;
  EXPECT_EQ(found, wanted);
  {
    // The view lives in a block of its own and is opened after the run has ended, so it reads the
    // attributes that the run left on the host files.
    DosView dos(c);
    for (const Expected& e : s.files) {
      if (e.attributes != ANY) {
        EXPECT_EQ(dos.attributes(e.path), e.attributes) << e.path;
      }
      struct stat st;
      // A file that is not there is passed over, because the comparison of the two maps has
      // already reported it.
      if (e.mtime && stat((c + "/" + e.path).c_str(), &st) == 0) {
        EXPECT_EQ(st.st_mtime, e.mtime) << e.path;
      }
    }
    // Hidden at the end of a complete run only.
    if (!s.log.empty()) {
      // The whole byte is compared: after status 0 the log must be hidden with no archive bit, and
      // after any other status it must carry the archive bit alone.
      EXPECT_EQ(dos.attributes("APP/INSTALL.LOG"), s.status == 0 ? DOS_ATTR_HIDDEN : DOS_ATTR_ARCHIVE);
    }
  }

  auto shots = snapshots(read_file(root.file("screens.txt")));
  // With no snapshots at all, the check for absent texts would pass without having looked at
  // anything.
  ASSERT_FALSE(shots.empty());
  for (const auto& [row, text] : s.rows) {
    bool seen = false;
    std::string shown;
    for (const auto& shot : shots) {
      // The last snapshot may be cut short, and the row picked below would then be out of range.
      if (shot.size() != 25) continue;
      // The loop goes on after a match, so that the failure message can list this row from each
      // complete snapshot.
      if (row_matches(shot[size_t(row - 1)], text)) seen = true;
      shown += "\n  [" + shot[size_t(row - 1)] + "]";
    }
    EXPECT_TRUE(seen) << "row " << row << ": [" << text << "]; the snapshots show:" << shown;
  }
  std::string all = read_file(root.file("screens.txt"));
  // Searches the raw file, so a text that the screen breaks over two rows would not be found.
  for (const std::string& text : s.absentFromScreens) EXPECT_EQ(all.find(text), std::string::npos) << text;
  std::istringstream trace(read_file(root.file("trace.txt")));
  std::string line;
  size_t next = 0;
  // One pass with a cursor: a trace line is used at most once, so "beep", "disk A 2", "beep",
  // "disk A 3" needs two separate beeps, one before each change of disk.
  while (next < s.trace.size() && std::getline(trace, line))
    if (line == s.trace[next]) ++next;
  // The name of the missing line is looked up just when the cursor stopped early; at the end of
  // the list there is no entry to read.
  EXPECT_EQ(next, s.trace.size()) << "trace line missing: " << (next < s.trace.size() ? s.trace[next] : "");
}

// Runs that end with status 0. In every_overwrite_rule the keys are "x y n": x is no answer, so y
// replaces ASKY.TXT and n keeps ASKN.TXT. NEW replaces the file with the older stamp but keeps
// SAME.TXT, whose stamp is equal, and the log names just the three files that were written.
INSTANTIATE_TEST_SUITE_P(
    Disks, Install,
    testing::Values(
        Scenario{"two_disks_with_labels",
                 "FILE \"A.TXT\"\r\nINSERTDISK \"Disk 2\" \"DISK2\"\r\nFILE \"B.TXT\" ATTRIBUTE=\"RA\"\r\n",
                 {{"DISK1", {{"A.TXT", "a", kOld}}}, {"DISK2", {{"B.TXT", "b"}}}},
                 {},
                 "",
                 "<Swap A> <Enter>",
                 0,
                 {{"APP/A.TXT", "a", 0, kOld}, {"APP/B.TXT", "b", DOS_ATTR_READONLY | DOS_ATTR_ARCHIVE, kNew}},
                 kLogHead + "FILE: C:\\APP\\A.TXT\r\nFILE: C:\\APP\\B.TXT\r\n",
                 {{21, prompt_row("Please insert Disk 2")},
                  {25, " [Esc] to quit." + std::string(65, ' ')},
                  // The copy before the prompt names its destination.
                  {9, at(19, "\xBA Installing file: ")},
                  {10, at(19, "\xBA C:\\APP\\A.TXT ")}},
                 {"File not found"},
                 {"disk A 2", "run cls"}},
        Scenario{"wrong_label_is_asked_again",
                 "INSERTDISK \"Disk 2\" \"SETUPDISK02\"\r\nFILE \"B.TXT\"\r\n",
                 {{"DISK1", {}}, {"DISK3", {{"B.TXT", "wrong"}}}, {"SETUPDISK02", {{"B.TXT", "right"}}}},
                 {},
                 "",
                 "<Swap A> <Enter> <Swap A> <Enter>",
                 0,
                 {{"APP/B.TXT", "right", 0}},
                 kLogHead + "FILE: C:\\APP\\B.TXT\r\n",
                 {{21, prompt_row("Please insert Disk 2")}},
                 {},
                 {"beep", "disk A 2", "beep", "disk A 3"}},
        Scenario{"file_missing_from_the_disk",
                 "INSERTDISK \"Disk 2\"\r\nFILE \"B.TXT\"\r\n",
                 {{"DISK1", {}}, {"", {}}, {"", {{"B.TXT", "b"}}}},
                 {},
                 "",
                 "<Swap A> <Enter> <Swap A> <Enter>",
                 0,
                 {{"APP/B.TXT", "b"}},
                 kLogHead + "FILE: C:\\APP\\B.TXT\r\n",
                 {{21, "?????????????????? File not found on the install disk: B.TXT ???????????????????"},
                  {22, "??????????????????" + centred("Please insert Disk 2", 43) + "???????????????????"}},
                 {},
                 {"disk A 2", "disk A 3"}},
        Scenario{"unselected_groups_need_no_disk",
                 "BEGINGROUP\r\n1 [X] One\r\n2 [ ] Two\r\nENDGROUP\r\n"
                 "FILE \"A.TXT\" GROUP=1\r\nINSERTDISK \"Disk 2\" \"DISK2\"\r\nFILE \"B.TXT\" GROUP=2\r\n"
                 "FILE \"C.TXT\" GROUP=2\r\n",
                 {{"DISK1", {{"A.TXT", "a"}}}, {"DISK2", {{"B.TXT", "b"}, {"C.TXT", "c"}}}},
                 {},
                 "",
                 "<Enter>",
                 0,
                 {{"APP/A.TXT", "a"}},
                 kLogHead + "FILE: C:\\APP\\A.TXT\r\n",
                 {},
                 {"Please insert"},
                 {}},
        Scenario{
            "wildcards_and_directories",
            "FILE \"DATA\\*.DAT\" SOURCE=\"DATA\"\r\nFILE \"\\TOOLS\\T.EXE\"\r\n",
            {{"DISK1",
              {{"DATA/C.DAT", "c"}, {"DATA/A.DAT", "a"}, {"DATA/B.DAT", "b"}, {"DATA/X.TXT", "x"}, {"T.EXE", "t"}}}},
            {},
            "",
            "",
            0,
            {{"APP/DATA/A.DAT", "a"}, {"APP/DATA/B.DAT", "b"}, {"APP/DATA/C.DAT", "c"}, {"TOOLS/T.EXE", "t"}},
            kLogHead + "DIRECTORY: C:\\APP\\DATA\r\n\r\nFILE: C:\\APP\\DATA\\A.DAT\r\nFILE: C:\\APP\\DATA\\B.DAT\r\n"
                       "FILE: C:\\APP\\DATA\\C.DAT\r\nDIRECTORY: C:\\TOOLS\r\n\r\nFILE: C:\\TOOLS\\T.EXE\r\n",
            {},
            {},
            {}},
        // Directory values are used as the script wrote them: a trailing
        // backslash stays in texts and joins names written without one;
        // where two meet in a path they are one.
        Scenario{"directory_values_keep_their_backslash",
                 "DEFAULTDIR \"C:\\APP\\\" NOASKDRIVE NOASKDIR\r\nDIR2 \"C:\\DATA\\\" NOASKDRIVE NOASKDIR\r\n"
                 "FILE \"$DIR2$README.TXT\"\r\nFILE \"$DIR2$\\NOTES.TXT\"\r\n"
                 "ADDTEXT \"path=$DIR2$\" \"SET.INI\" \"1\"\r\n"
                 "IF ISFILE($DEFAULTDIR$OLD.EXE)\r\nADDTEXT \"old=yes\" \"$DEFAULTDIR$\\SET.INI\" \"-1\"\r\nENDIF\r\n",
                 {{"DISK1", {{"README.TXT", "r"}, {"NOTES.TXT", "n"}}}},
                 {{"APP/OLD.EXE", "o"}},
                 "",
                 "",
                 0,
                 {{"APP/OLD.EXE", "o"},
                  {"DATA/README.TXT", "r"},
                  {"DATA/NOTES.TXT", "n"},
                  {"APP/SET.INI", "path=C:\\DATA\\\r\nold=yes\r\n"}},
                 "DEFAULTDIR: C:\\APP\\\r\nDIRECTORY: C:\\DATA\r\n\r\n" +
                     kLogHead.substr(kLogHead.find("UNINSTALLBEGIN")) +
                     "FILE: C:\\DATA\\README.TXT\r\nFILE: C:\\DATA\\NOTES.TXT\r\nFILE: C:\\APP\\SET.INI\r\n"
                     "ADDTEXT: \"\", C:\\APP\\SET.INI, \"path=C:\\DATA\\\"\r\n"
                     "ADDTEXT: \"\", C:\\APP\\SET.INI, \"old=yes\"\r\n",
                 {},
                 {},
                 {}},
        Scenario{"every_overwrite_rule",
                 "FILE \"YES.TXT\" OVERWRITE=YES\r\nFILE \"NO.TXT\" OVERWRITE=NO\r\n"
                 "FILE \"NEWER.TXT\" OVERWRITE=NEW\r\nFILE \"SAME.TXT\" OVERWRITE=NEW\r\n"
                 "FILE \"ASKY.TXT\" OVERWRITE=ASK\r\nFILE \"ASKN.TXT\" OVERWRITE=ASK\r\n",
                 {{"DISK1",
                   {{"YES.TXT", "new"},
                    {"NO.TXT", "new"},
                    {"NEWER.TXT", "new"},
                    {"SAME.TXT", "new"},
                    {"ASKY.TXT", "new"},
                    {"ASKN.TXT", "new"}}}},
                 {{"APP/YES.TXT", "old", kNew},
                  {"APP/NO.TXT", "old", kOld},
                  {"APP/NEWER.TXT", "old", kOld},
                  {"APP/SAME.TXT", "old", kNew},
                  {"APP/ASKY.TXT", "old"},
                  {"APP/ASKN.TXT", "old"}},
                 "",
                 "x y n",
                 0,
                 {{"APP/YES.TXT", "new", 0, kNew},
                  {"APP/NO.TXT", "old", ANY, kOld},
                  {"APP/NEWER.TXT", "new", 0, kNew},
                  {"APP/SAME.TXT", "old"},
                  {"APP/ASKY.TXT", "new"},
                  {"APP/ASKN.TXT", "old"}},
                 "DEFAULTDIR: C:\\APP\r\n" + kLogHead.substr(kLogHead.find("UNINSTALLBEGIN")) +
                     "FILE: C:\\APP\\YES.TXT\r\nFILE: C:\\APP\\NEWER.TXT\r\nFILE: C:\\APP\\ASKY.TXT\r\n",
                 {{9, at(19, "\xBA File exists. Overwrite (y/n)?")}, {10, at(19, "\xBA ASKY.TXT ")}},
                 {},
                 {}}),
    [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

// Runs that meet an error or are quit; all but the first end with status 1. In disk_fills_up the
// one-byte A.TXT fits into the 20000 bytes free, but the 40000 bytes of BIG.DAT do not: no part of
// it may stay on C:, C.TXT is not installed, and the log keeps its entry for A.TXT.
INSTANTIATE_TEST_SUITE_P(
    Errors, Install,
    testing::Values(Scenario{"empty_drive_then_retry",
                             "INSERTDISK \"Disk 2\" \"DISK2\"\r\nFILE \"B.TXT\"\r\n",
                             {{"DISK1", {}}, {"DISK2", {{"B.TXT", "b"}}}},
                             {},
                             "",
                             "<Eject A> <Enter> x <Disk A 2> r",
                             0,
                             {{"APP/B.TXT", "b"}},
                             kLogHead + "FILE: C:\\APP\\B.TXT\r\n",
                             {{22, at(13, " Drive not ready error reading drive A. Abort, Retry ? ")}},
                             {},
                             {"disk A 0", "disk A 2"}},
                    Scenario{"write_protected_destination_then_abort",
                             "FILE \"A.TXT\"\r\nFILE \"OLD.TXT\" OVERWRITE=YES\r\n",
                             {{"DISK1", {{"A.TXT", "a"}, {"OLD.TXT", "new"}}}},
                             {{"APP/OLD.TXT", "old"}},
                             ",ro",
                             "a",
                             1,
                             {{"APP/OLD.TXT", "old"}},
                             "",
                             {{22, at(13, " Write-protected error writing drive C. Abort, Retry ? ")}},
                             {},
                             {"run cls"}},
                    Scenario{"quit_at_a_disk_prompt_leaves_a_visible_log",
                             "FILE \"A.TXT\"\r\nINSERTDISK \"Disk 2\" \"DISK2\"\r\nFILE \"B.TXT\"\r\n",
                             {{"DISK1", {{"A.TXT", "a"}}}, {"DISK2", {{"B.TXT", "b"}}}},
                             {},
                             "",
                             "<Esc> y",
                             1,
                             {{"APP/A.TXT", "a"}},
                             kLogHead + "FILE: C:\\APP\\A.TXT\r\n",
                             {{22, at(23, centred("Do you wish to quit (y/n)?", 36))}},
                             {},
                             {}},
                    Scenario{"disk_fills_up",
                             "FILE \"A.TXT\"\r\nFILE \"BIG.DAT\"\r\nFILE \"C.TXT\"\r\n",
                             {{"DISK1", {{"A.TXT", "a"}, {"BIG.DAT", std::string(40000, 'b')}, {"C.TXT", "c"}}}},
                             {{"KEEP.TXT", "mine"}},
                             ",free=20000",
                             "<Enter>",
                             1,
                             {{"KEEP.TXT", "mine"}, {"APP/A.TXT", "a"}},
                             kLogHead + "FILE: C:\\APP\\A.TXT\r\n",
                             {{20, at(5, "\xB3  Not enough disk space on the destination drive for installation.")}},
                             {},
                             {}},
                    Scenario{"file_not_found_before_any_disk",
                             "FILE \"A.TXT\"\r\nFILE \"GONE.EXE\"\r\nINSERTDISK \"Disk 2\"\r\nFILE \"B.TXT\"\r\n",
                             {{"DISK1", {{"A.TXT", "a"}}}, {"DISK2", {{"GONE.EXE", "g"}}}},
                             {},
                             "",
                             "<Enter>",
                             1,
                             {{"APP/A.TXT", "a"}},
                             kLogHead + "FILE: C:\\APP\\A.TXT\r\n",
                             {{20, at(15, "\xB3  File not found on the install disk: GONE.EXE")}},
                             {"Please insert"},
                             {}}),
    [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

// Both runs share one C: directory, so the second meets the hidden log and the installed file of
// the first. It must keep the old entries and add its own after them.
TEST(InstallTwice, SecondRunAppendsToTheHiddenLog) {
  Dir root;
  std::string a = root.file("a"), c = root.file("c");
  // OVERWRITE=YES lets the second run replace A.TXT without a question, although its stamp is the
  // same. That is why the empty keys file is enough for both runs.
  put(a, {"INSTALL.CFG", kHead + "FILE \"A.TXT\" OVERWRITE=YES\r\n"});
  put(a, {"A.TXT", "a"});
  fs::copy_file(INSTALL_PATH, a + "/INSTALL.EXE");
  fs::permissions(a + "/INSTALL.EXE", fs::perms::owner_all, fs::perm_options::add);
  fs::create_directories(c);
  std::ofstream(root.file("keys.txt")) << "";
  const std::vector<std::string> argv = {
      DOSRUN_PATH,           "--mount",        "A", a, "--mount", "C", c, "--cd", "A:\\", "--keys",
      root.file("keys.txt"), "A:\\INSTALL.EXE"};
  // Without a complete first run there is no hidden log to append to, so the test stops here if it
  // fails.
  ASSERT_EQ(testsupport::run(argv).status, 0);
  ASSERT_EQ(testsupport::run(argv).status, 0);
  // C:\APP exists by now, so the second part has no DIRECTORY entry and begins with DEFAULTDIR.
  const std::string second =
      "DEFAULTDIR: C:\\APP\r\n" + kLogHead.substr(kLogHead.find("UNINSTALLBEGIN")) + "FILE: C:\\APP\\A.TXT\r\n";
  EXPECT_EQ(read_file(c + "/APP/INSTALL.LOG"), kLogHead + "FILE: C:\\APP\\A.TXT\r\n" + second);
  DosView dos(c);
  // The log has to be hidden again after the append, with no other attribute set.
  EXPECT_EQ(dos.attributes("APP/INSTALL.LOG"), DOS_ATTR_HIDDEN);
}

}  // namespace
