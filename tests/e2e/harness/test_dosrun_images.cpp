// dosrun with FAT images for drives: the sample product installed from
// diskette images (made by mtools) gives the C: that the same disks as
// directories give, also onto a hard-disk image; images dosrun cannot use
// are refused before the program starts.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::run;
using testsupport::TempDir;

const std::string kDemo = SOURCE_DIR "/examples/demo";
const std::string kKeys =
    "<Enter> <Enter> Ann <Space> Smith <Enter> <Down> <Space> <Down> <Space> <Enter> <Enter> "
    "<Enter> <Swap A> <Enter> y <Enter> <Enter>\n";

testsupport::RunResult tool(const std::string& name, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/usr/bin/" + name};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv);
}

// Every file below root: its path, bytes, mtime ("new" for a file the run
// made: its date is the clock's) and write bit.
std::map<std::string, std::string> tree(const fs::path& root, time_t start) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    std::string rel = fs::relative(e.path(), root).string();
    struct stat st;
    ::stat(e.path().c_str(), &st);
    if (e.is_directory()) {
      out[rel + "/"] = "";
      continue;
    }
    std::string date = st.st_mtime >= start - 2 ? "new" : std::to_string(st.st_mtime);
    out[rel] = read_file(e.path()) + "|" + date + "|" + ((st.st_mode & 0200) ? "rw" : "ro");
  }
  return out;
}

// Dates of their own for the files below dir (even seconds, as DOS keeps
// them), by name: a date that is copied shows.
void stamp(const std::string& dir) {
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    time_t when = 770464800 + 2 * time_t(std::hash<std::string>()(e.path().filename()) % 100000);  // from 1994-06-01
    struct timespec t[2] = {{when, 0}, {when, 0}};
    ::utimensat(AT_FDCWD, e.path().c_str(), t, 0);
  }
}

class DosrunImages : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("MTOOLS_SKIP_CHECK", "1", 1);
    // The demo's two disks as directories, the Linux installer stripped so
    // that it fits a diskette.
    fs::copy(kDemo + "/disk1", dirs.file("disk1"), fs::copy_options::recursive);
    fs::copy(kDemo + "/disk2", dirs.file("disk2"), fs::copy_options::recursive);
    ASSERT_EQ(run({STRIP_PROGRAM, "-o", dirs.file("disk1/INSTALL.EXE"), INSTALL_HOST}).status, 0);
    std::vector<std::string> pack = {INSTKIT, "pack", "-s", "3000", dirs.file("disk1/NOTES.PAK")};
    for (const auto& e : fs::directory_iterator(kDemo + "/package")) pack.push_back(e.path().string());
    auto r = run(pack);
    ASSERT_EQ(r.status, 0) << r.err;
    fs::rename(dirs.file("disk1/NOTES.002"), dirs.file("disk2/NOTES.002"));
    stamp(dirs.file("disk1"));
    stamp(dirs.file("disk2"));
    // A sanitizer build is too large for a diskette even stripped: its
    // disk 1 is then a larger image.
    uintmax_t program = fs::file_size(dirs.file("disk1/INSTALL.EXE"));
    for (int n : {1, 2}) {
      std::string img = image(n);
      std::vector<std::string> size = {"-f", "1440"};
      if (n == 1 && program > 1200000) size = {"-T", std::to_string(program / 512 * 2 + 8192), "-h", "4", "-s", "32"};
      std::vector<std::string> format = {"-C", "-v", "DEMO" + std::to_string(n), "-i", img};
      format.insert(format.end(), size.begin(), size.end());
      format.push_back("::");
      ASSERT_EQ(tool("mformat", format).status, 0);
      std::vector<std::string> copy = {"-s", "-m", "-i", img};
      for (const auto& e : fs::directory_iterator(dirs.file("disk" + std::to_string(n)))) copy.push_back(e.path());
      copy.push_back("::");
      r = tool("mcopy", copy);
      ASSERT_EQ(r.status, 0) << r.err;
    }
    testsupport::write_file(dirs.file("keys"), kKeys);
  }

  std::string image(int n) { return dirs.file("disk" + std::to_string(n) + ".img"); }

  testsupport::RunResult dosrun(const std::vector<std::string>& mounts, const std::string& screens) {
    std::vector<std::string> argv = {DOSRUN};
    argv.insert(argv.end(), mounts.begin(), mounts.end());
    for (const char* a : {"--cd", "A:\\", "--keys"}) argv.push_back(a);
    argv.push_back(dirs.file("keys"));
    argv.push_back("--screens");
    argv.push_back(screens);
    argv.push_back("A:\\INSTALL.EXE");
    return run(argv);
  }

  std::string fresh_c(const std::string& name) {
    fs::copy(kDemo + "/c", dirs.file(name), fs::copy_options::recursive);
    stamp(dirs.file(name));
    return dirs.file(name);
  }

  TempDir dirs{"dosrun-images"};
  time_t start = time(nullptr);
};

TEST_F(DosrunImages, TheDemoFromImagesGivesTheSameCAsFromDirectories) {
  std::string c1 = fresh_c("c-dirs"), c2 = fresh_c("c-images");
  auto a = dosrun({"--mount", "A", dirs.file("disk1") + ",label=DEMO1", "--mount", "A",
                   dirs.file("disk2") + ",label=DEMO2", "--mount", "C", c1},
                  dirs.file("screens-dirs"));
  ASSERT_EQ(a.status, 0) << a.err;
  auto b =
      dosrun({"--mount", "A", image(1), "--mount", "A", image(2), "--mount", "C", c2}, dirs.file("screens-images"));
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(tree(c1, start), tree(c2, start));
  EXPECT_EQ(read_file(dirs.file("screens-dirs")), read_file(dirs.file("screens-images")));
  // A set may mix: disk 2 stays a directory.
  std::string c3 = fresh_c("c-mixed");
  auto m = dosrun({"--mount", "A", image(1), "--mount", "A", dirs.file("disk2") + ",label=DEMO2", "--mount", "C", c3},
                  dirs.file("screens-mixed"));
  ASSERT_EQ(m.status, 0) << m.err;
  EXPECT_EQ(tree(c1, start), tree(c3, start));
}

TEST_F(DosrunImages, AnImageForCHoldsWhatTheDirectoryGets) {
  std::string c1 = fresh_c("c-dirs");
  auto a = dosrun({"--mount", "A", image(1), "--mount", "A", image(2), "--mount", "C", c1}, dirs.file("s1"));
  ASSERT_EQ(a.status, 0) << a.err;
  // The same start on a 20 MB FAT16 image.
  std::string c2 = fresh_c("c-start");
  std::string cimg = dirs.file("c.img");
  ASSERT_EQ(tool("mformat", {"-C", "-T", "40960", "-h", "4", "-s", "32", "-v", "HARDDISK", "-i", cimg, "::"}).status,
            0);
  std::vector<std::string> copy = {"-s", "-m", "-i", cimg};
  for (const auto& e : fs::directory_iterator(c2)) copy.push_back(e.path());
  copy.push_back("::");
  ASSERT_EQ(tool("mcopy", copy).status, 0);
  auto b = dosrun({"--mount", "A", image(1), "--mount", "A", image(2), "--mount", "C", cimg}, dirs.file("s2"));
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(run({"/sbin/fsck.fat", "-n", cimg}).status, 0);
  std::string out = dirs.file("c-out");
  fs::create_directory(out);
  ASSERT_EQ(tool("mcopy", {"-s", "-m", "-n", "-i", cimg, "::*", out}).status, 0);
  // mtools writes the dates back to the host files; the write bit is the
  // host's own business there, so only names, bytes and dates are compared.
  auto strip = [](std::map<std::string, std::string> t) {
    for (auto& [k, v] : t) v = v.substr(0, v.rfind('|'));
    return t;
  };
  EXPECT_EQ(strip(tree(c1, start)), strip(tree(out, start)));
  EXPECT_EQ(read_file(dirs.file("s1")), read_file(dirs.file("s2")));
}

TEST_F(DosrunImages, ImagesItCannotUseAreRefusedBeforeTheProgramStarts) {
  std::string truncated = dirs.file("short.img");
  std::string bytes = read_file(image(1));
  testsupport::write_file(truncated, bytes.substr(0, bytes.size() / 3));
  std::string dosProgram = dirs.file("dosprog.img");
  ASSERT_EQ(tool("mformat", {"-C", "-f", "1440", "-i", dosProgram, "::"}).status, 0);
  testsupport::write_file(dirs.file("INSTALL.EXE"), "MZ\x90\x00 a DOS program");
  ASSERT_EQ(tool("mcopy", {"-i", dosProgram, dirs.file("INSTALL.EXE"), "::INSTALL.EXE"}).status, 0);
  struct Case {
    std::vector<std::string> mount;
    std::string message;
  };
  const Case cases[] = {
      {{"--mount", "A", truncated}, "truncated"},
      {{"--mount", "A", image(1) + ",label=OTHER"}, "an image has its own volume label"},
      {{"--mount", "A", image(1) + ",free=1000"}, "an image has its own free space"},
      {{"--mount", "A", "/dev/null"}, "neither a directory nor a disk image"},
      {{"--mount", "A", dosProgram}, "a DOS program; dosrun runs the Linux build"},
      {{"--mount", "A", image(1), "--mount", "B", image(1)}, "also mounted on A:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto r = dosrun(c.mount, dirs.file("screens"));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

}  // namespace
