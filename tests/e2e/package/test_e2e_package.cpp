// The kit's pack, list and extract as a user runs them, and a whole
// installation through dosrun that expands a package spread over two
// disks and a .zip archive through the PC's pkunzip in its window.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "install/copy/package_format.h"
#include "tests/support/process.h"
#include "tests/support/zip.h"

namespace fs = std::filesystem;

namespace {

// Runs the built pack tool and installer as child processes on files in a scratch directory, then
// checks exit status, printed text and the resulting file trees. Source contents come from seeded
// generators, so a test rebuilds the expected bytes by repeating the same size and seed. Pack
// writes its parts side by side, and a test has to move them into the other disk directories
// before it lists, extracts or installs. The refusal tests pack a valid package first and then
// patch its bytes in place. The installation test stands outside the fixture and prepares its own
// disks.
struct Dir : testsupport::TempDir {
  Dir() : TempDir("package-e2e") {}
};

using Result = testsupport::RunResult;
using testsupport::read_file;
using testsupport::run;
using testsupport::write_file;

// Compressible filler, repeating seven words. The seed is a by-value copy stepped by a linear
// congruential generator, so equal arguments give equal bytes on each call.
std::string text(size_t n, unsigned seed) {
  std::string s;
  const char* words[] = {"disk ", "install ", "the ", "file ", "setup\r\n", "program ", "of "};
  while (s.size() < n) s += words[((seed = seed * 1103515245u + 12345u) >> 16) % 7];
  // The loop stops at or beyond n, so the last word may be cut to make the length exact.
  s.resize(n);
  return s;
}

// Bytes that hardly compress, so a packed member stays near its full size and forces a package
// into further parts. Each byte is bits 16 to 23 of the generator state.
std::string noise(size_t n, unsigned seed) {
  std::string s(n, 0);
  for (char& c : s) c = char((seed = seed * 1103515245u + 12345u) >> 16);
  return s;
}

// Maps paths relative to root, with the host's separators, to file contents. Directories are left
// out, so an empty one goes unnoticed, and a missing root gives the same empty map as an empty
// one.
std::map<std::string, std::string> tree(const std::string& root) {
  std::map<std::string, std::string> out;
  if (!fs::exists(root)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) out[fs::relative(e.path(), root).string()] = read_file(e.path().string());
  return out;
}

// Names and sizes, with a flag for contents that differ: readable when a
// comparison fails.
std::string summary(const std::map<std::string, std::string>& files,
                    const std::map<std::string, std::string>& want = {}) {
  // Rows come out in the map's sorted order, so two summaries can be compared as strings. The
  // expected side is built without a second map and never says "differs", so one changed byte
  // makes the strings unequal even when the sizes agree.
  std::string out;
  for (const auto& [name, bytes] : files) {
    auto w = want.find(name);
    out += name + " " + std::to_string(bytes.size()) + (w != want.end() && w->second != bytes ? " differs" : "") + "\n";
  }
  return out;
}

class Kit : public testing::Test {
 protected:
  // One compressible, one incompressible and one empty source, 20000 + 12000 + 0 = 32000 bytes,
  // the total the listing is checked for.
  void SetUp() override {
    write_file(d.file("src/readme.txt"), text(20000, 1));
    write_file(d.file("src/bin/tool.exe"), noise(12000, 2));
    write_file(d.file("src/bin/empty.dat"), "");
    fs::create_directories(d.file("disk1"));
    fs::create_directories(d.file("disk2"));
    fs::create_directories(d.file("disk3"));
  }
  // Takes its arguments by value because the program path is inserted in front of them. The caller
  // judges the status: in these tests 1 is a refused job and 2 a bad option value.
  Result kit(std::vector<std::string> args) {
    args.insert(args.begin(), INSTKIT_PATH);
    return run(args);
  }
  Dir d;
};

// Three disks' worth of parts: each part goes to its own disk, and list and
// extract find them again there.
TEST_F(Kit, PackListExtractAcrossDisks) {
  Result r = kit({"pack", "-m", "auto", "-d", "auto", "-s", "8k", d.file("disk1/APP.PAK"), d.file("src")});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(fs::exists(d.file("disk1/APP.003")));
  // Exactly three parts are pinned down here, because the moves and the expected output below name
  // each of them.
  ASSERT_FALSE(fs::exists(d.file("disk1/APP.004")));
  // The last part's size depends on how well the data packs, so it is measured. The two before it
  // are full at 8k = 8192 bytes; a last part of 1000 would make the total 17384.
  size_t last = fs::file_size(d.file("disk1/APP.003"));
  EXPECT_EQ(r.out, d.file("disk1/APP.PAK") + " 8192 bytes\n" + d.file("disk1/APP.002") + " 8192 bytes\n" +
                       d.file("disk1/APP.003") + " " + std::to_string(last) + " bytes\n3 parts, " +
                       std::to_string(2 * 8192 + last) + " bytes in all\n");
  // Renamed to lower case on purpose: the part must be found whatever the case of its name on the
  // host.
  fs::rename(d.file("disk1/APP.002"), d.file("disk2/app.002"));
  fs::rename(d.file("disk1/APP.003"), d.file("disk3/APP.003"));

  r = kit({"list", d.file("disk1/APP.PAK"), d.file("disk2"), d.file("disk3")});
  ASSERT_EQ(r.status, 0) << r.err;
  // Cuts one member's row out of the listing, from its name to the end of the line. An unknown
  // name gives an empty string, in which the searches below fail. It reads r by reference, so it
  // has to be used before r takes the next result.
  auto line_of = [&](const std::string& name) {
    size_t at = r.out.find(name + " ");
    return at == std::string::npos ? std::string() : r.out.substr(at, r.out.find('\n', at) - at);
  };
  // The blanks around the number keep a 0 inside a larger figure from matching.
  EXPECT_NE(line_of("BIN\\EMPTY.DAT").find(" 0 "), std::string::npos) << r.out;
  EXPECT_NE(line_of("BIN\\TOOL.EXE").find(" 12000 "), std::string::npos) << r.out;
  EXPECT_NE(line_of("README.TXT").find(" 20000 "), std::string::npos) << r.out;
  EXPECT_NE(line_of("BIN\\TOOL.EXE").find("APP.PAK"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')).find("member"), 0u) << "a header line: " << r.out;
  EXPECT_NE(r.out.find("\n3 members, 32000 bytes ("), std::string::npos) << r.out;

  fs::create_directories(d.file("out"));
  r = kit({"extract", "-C", d.file("out"), d.file("disk1/APP.PAK"), d.file("disk2"), d.file("disk3")});
  ASSERT_EQ(r.status, 0) << r.err;
  // Members carry upper-case names relative to src, although the sources are lower case and src
  // itself was the argument.
  std::map<std::string, std::string> want = {
      {"README.TXT", text(20000, 1)}, {"BIN/TOOL.EXE", noise(12000, 2)}, {"BIN/EMPTY.DAT", ""}};
  EXPECT_EQ(summary(tree(d.file("out")), want), summary(want));
  EXPECT_EQ(fs::last_write_time(d.file("out/README.TXT")).time_since_epoch().count() != 0, true);

  // A part that cannot be found is named; existing files are kept.
  r = kit({"list", d.file("disk1/APP.PAK"), d.file("disk2")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("part APP.003 not found"), std::string::npos) << r.err;
  // Different contents show whether extract touched the file: without -o it must refuse, and with
  // -o it must replace it.
  write_file(d.file("out/README.TXT"), "mine");
  r = kit({"extract", "-C", d.file("out"), d.file("disk1/APP.PAK"), d.file("disk2"), d.file("disk3")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read_file(d.file("out/README.TXT")), "mine");
  r = kit({"extract", "-o", "-C", d.file("out"), d.file("disk1/APP.PAK"), d.file("disk2"), d.file("disk3")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(d.file("out/README.TXT")), text(20000, 1));
}

TEST_F(Kit, RefusesNamesAndSizesItCannotHonour) {
  // Twelve characters before the dot and four after it, beyond 8.3 on both sides.
  write_file(d.file("long/longfilename.text"), "x");
  Result r = kit({"pack", d.file("disk1/A.PAK"), d.file("long")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no DOS path of 8.3 names"), std::string::npos) << r.err;
  // The same file is accepted once "=" gives it a DOS name to be stored under.
  r = kit({"pack", d.file("disk1/A.PAK"), d.file("long/longfilename.text") + "=DOCS\\LONG.TXT"});
  EXPECT_EQ(r.status, 0) << r.err;
  r = kit({"pack", "-s", "200", d.file("disk1/B.PAK"), d.file("src")});
  EXPECT_EQ(r.status, 1);
  r = kit({"pack", "-m", "fast", d.file("disk1/B.PAK"), d.file("src")});
  EXPECT_EQ(r.status, 2);
  // Neither of the two failed runs may leave a package behind.
  EXPECT_FALSE(fs::exists(d.file("disk1/B.PAK")));
}

// A package whose member would climb out of the target: nothing at all is
// written, not even the harmless member before it.
TEST_F(Kit, ExtractRefusesMembersLeavingTheTarget) {
  // A parent step, a rooted path, a drive prefix, and a path that goes down one level and up two,
  // which ends one above the target.
  for (const char* bad : {"..\\EVIL.TXT", "\\EVIL.TXT", "C:EVIL.TXT", "SUB\\..\\..\\EVIL.TXT"}) {
    // Packed afresh in each round, since the round before overwrote the placeholder name this one
    // searches for.
    ASSERT_EQ(
        kit({"pack", d.file("disk1/APP.PAK"), d.file("src/readme.txt"), d.file("src/bin/empty.dat") + "=ZZZZ.TXT"})
            .status,
        0);
    std::string bytes = read_file(d.file("disk1/APP.PAK"));
    size_t at = bytes.find("ZZZZ.TXT");
    ASSERT_NE(at, std::string::npos);
    // The whole name field is replaced, padded with NULs. Old and new have the same length, so the
    // data behind it keeps its offset.
    std::string name(PACKAGE_MEMBER_NAME_SIZE, '\0');
    name.replace(0, std::strlen(bad), bad);
    bytes.replace(at, name.size(), name);
    write_file(d.file("disk1/APP.PAK"), bytes);
    // The target lies one level below out, so a member that climbs one step would land in out,
    // where the tree check sees it.
    fs::create_directories(d.file("out/in"));
    Result r = kit({"extract", "-C", d.file("out/in"), d.file("disk1/APP.PAK")});
    EXPECT_EQ(r.status, 1) << bad;
    EXPECT_NE(r.err.find("would leave the target directory; nothing extracted"), std::string::npos) << r.err;
    EXPECT_EQ(summary(tree(d.file("out"))), "") << bad;
  }
}

// Files that are no package, and a package whose member name would drive
// the terminal: a message and status 1, never a crash or raw control bytes.
TEST_F(Kit, ListAndExtractRefuseWhatIsNoPackage) {
  d.write("four.pak", "PK\x03\x04");
  d.write("text.pak", text(3000, 4));
  // An empty file, one of only four bytes that starts like a zip archive, and 3000 bytes of plain
  // text.
  for (const std::string& file : {std::string("/dev/null"), d.file("four.pak"), d.file("text.pak")})
    for (const char* command : {"list", "extract"}) {
      // Extract is aimed at disk1, which is empty so far, so the check after the loop shows that
      // nothing was written.
      Result r = std::string(command) == "list" ? kit({command, file}) : kit({command, "-C", d.file("disk1"), file});
      EXPECT_EQ(r.status, 1) << command << " " << file << ": " << r.err;
      EXPECT_NE(r.err.find("not a package"), std::string::npos) << command << " " << file << ": " << r.err;
    }
  EXPECT_TRUE(fs::is_empty(d.file("disk1")));

  ASSERT_EQ(kit({"pack", d.file("disk2/APP.PAK"), d.file("src/bin/empty.dat") + "=ZZZZ.TXT"}).status, 0);
  std::string bytes = read_file(d.file("disk2/APP.PAK"));
  size_t at = bytes.find("ZZZZ.TXT");
  ASSERT_NE(at, std::string::npos);
  // ESC ] 2 ; X Y Z BEL is eight bytes, exactly as long as ZZZZ.TXT, so nothing shifts. A terminal
  // would take it as an order to set its window title.
  bytes.replace(at, 8, "\x1b]2;XYZ\x07");
  write_file(d.file("disk2/APP.PAK"), bytes);
  for (const char* command : {"list", "extract"}) {
    Result r = std::string(command) == "list" ? kit({command, d.file("disk2/APP.PAK")})
                                              : kit({command, "-C", d.file("disk3"), d.file("disk2/APP.PAK")});
    EXPECT_EQ((r.out + r.err).find_first_of("\x1b\x07"), std::string::npos) << command << ": " << r.out << r.err;
    // The control bytes must appear spelled out as \x1B and \x07, so the name stays recognisable
    // in the message.
    EXPECT_NE((r.out + r.err).find("\\x1B]2;XYZ\\x07"), std::string::npos) << command << ": " << r.out << r.err;
  }
}

// --- a whole installation --------------------------------------------------

using testsupport::zip_of;

TEST(Install, PackageOverTwoDisksAndAZipArchive) {
  Dir d;
  write_file(d.file("src/readme.txt"), text(20000, 3));
  write_file(d.file("src/sub/tool.exe"), noise(12000, 4));
  for (const char* dir : {"disk1", "disk2", "c"}) fs::create_directories(d.file(dir));
  // 14k is 14336 bytes: the noise alone takes most of it, and the packed text pushes the package
  // into a second part. The checks below hold it to exactly two.
  Result r = run({INSTKIT_PATH, "pack", "-s", "14k", d.file("disk1/APP.PAK"), d.file("src")});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(fs::exists(d.file("disk1/APP.002")));
  ASSERT_FALSE(fs::exists(d.file("disk1/APP.003")));
  fs::rename(d.file("disk1/APP.002"), d.file("disk2/APP.002"));
  write_file(d.file("disk1/DATA.ZIP"), zip_of("notes.txt", "from the zip\r\n"));
  write_file(d.file("disk1/INSTALL.CFG"),
             "DEFAULTDIR \"C:\\APP\" NOASKDRIVE NOASKDIR\r\nUNINSTALL yes\r\n"
             "FILE \"DATA.ZIP\" COMPRESSED OVERWRITE=YES\r\n"
             "FILE \"APP.PAK\"\r\n"
             "INSERTDISK \"Disk 2\" \"DISK2\"\r\n"
             "FILE \"APP.002\"\r\n");
  fs::copy_file(INSTALL_PATH, d.file("disk1/INSTALL.EXE"));
  fs::permissions(d.file("disk1/INSTALL.EXE"), fs::perms::owner_all, fs::perm_options::add);
  // The first key puts the other disk into drive A, the second answers the prompt. In the reverse
  // order the prompt would be answered with disk 1 still in the drive.
  write_file(d.file("keys.txt"), "<Swap A> <Enter>");
  // Drive A is mounted twice, which gives it two disks to swap between; the run starts from the
  // first, where INSTALL.EXE lies.
  r = run({DOSRUN_PATH, "--mount", "A", d.file("disk1") + ",label=DISK1", "--mount", "A",
           d.file("disk2") + ",label=DISK2", "--mount", "C", d.file("c"), "--cd", "A:\\", "--keys", d.file("keys.txt"),
           "--screens", d.file("screens.txt"), "--trace", d.file("trace.txt"), "A:\\INSTALL.EXE"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
  std::map<std::string, std::string> files = tree(d.file("c"));
  // The log is taken out of the tree comparison because its rows are checked one by one below.
  files.erase("APP/INSTALL.LOG");
  std::map<std::string, std::string> want = {
      {"APP/README.TXT", text(20000, 3)}, {"APP/SUB/TOOL.EXE", noise(12000, 4)}, {"APP/NOTES.TXT", "from the zip\r\n"}};
  EXPECT_EQ(summary(files, want), summary(want));
  std::string log = read_file(d.file("c/APP/INSTALL.LOG"));
  EXPECT_NE(log.find("FILE: C:\\APP\\README.TXT\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("FILE: C:\\APP\\SUB\\TOOL.EXE\r\n"), std::string::npos) << log;
  // The file from the zip is written by pkunzip, not by the installer, and gets no row in the log.
  EXPECT_EQ(log.find("NOTES.TXT"), std::string::npos) << log;
  std::string trace = read_file(d.file("trace.txt"));
  EXPECT_NE(trace.find("run pkunzip A:\\DATA.ZIP -d -o C:\\APP\\\n"), std::string::npos) << trace;
  // One prompt for disk 2, asked by the package; the INSERTDISK row after
  // it asks nothing more.
  size_t beeps = 0;
  for (size_t at = 0; (at = trace.find("beep\n", at)) != std::string::npos; ++at) ++beeps;
  EXPECT_EQ(beeps, 1u) << trace;
}

}  // namespace
