// instkit try on the sample product's diskette images (the DOS build of the
// installer, made by instkit disks): DOSBox and, with --dosrun, the
// emulated PC from copies of the same images, and what the command says of
// the two.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::run;

const std::string kDemo = SOURCE_DIR "/examples/demo";
const std::string kInstall =
    "<Enter> <Enter> Ann <Space> Smith <Enter> <Down> <Space> <Down> <Space> <Enter> <Enter> "
    "<Enter> <Swap A> <Enter> y <Enter> <Enter>\n";

// How many snapshots a screens file holds.
size_t rig_screens(const std::string& text) {
  size_t n = 0;
  for (size_t at = text.find("=== screen "); at != std::string::npos; at = text.find("=== screen ", at + 1)) ++n;
  return n;
}

class InstkitTry : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new testsupport::TempDir("instkit-try");
    // The demo's diskettes as make-dos-disks.sh makes them: instkit disks
    // lays them out and writes the images, instkit check --strict passes
    // them.
    auto r = run({"/bin/bash", kDemo + "/make-dos-disks.sh", BUILD_DIR, dir->path});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // The Linux builds fit a diskette stripped.
    ASSERT_EQ(run({STRIP_PROGRAM, "-o", dir->file("install"), INSTALL_HOST}).status, 0);
    ASSERT_EQ(run({STRIP_PROGRAM, "-o", dir->file("uninstall"), UNINSTALL_HOST}).status, 0);
  }
  static void TearDownTestSuite() { delete dir; }

  static testsupport::RunResult instkit_try(const std::string& keys, std::vector<std::string> options) {
    testsupport::write_file(dir->file("keys"), keys);
    std::vector<std::string> argv = {
        INSTKIT, "try",    "--rig",           RIG_COM, "--dosbox",    DOSBOX_PROGRAM, "--dosrun-program",
        DOSRUN,  "--keys", dir->file("keys"), "--c",   dir->file("c")};
    argv.insert(argv.end(), options.begin(), options.end());
    return run(argv);
  }

  static testsupport::TempDir* dir;
};

testsupport::TempDir* InstkitTry::dir = nullptr;

TEST_F(InstkitTry, TheDemoImagesInstallTheSameUnderDosboxAndDosrun) {
  struct Case {
    const char* name;
    std::string keys;
    int status;
    const char* tab;  // ",ro" on both diskettes
  };
  const Case cases[] = {
      {"full install, disk 2 at <Swap A>", kInstall, 0, ""},
      {"write-protected diskettes", kInstall, 0, ",ro"},
      {"quit at the first page", "<Enter> <Esc> y\n", 1, ""},
      {"keys run out", "<Enter>\n", 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir->file("out"));
    auto r =
        instkit_try(c.keys, {"--screens", dir->file("screens"), "--out", dir->file("out"), "--dosrun",
                             dir->file("install"), dir->file("disk1.img") + c.tab, dir->file("disk2.img") + c.tab});
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_NE(r.out.find("dosrun: the same screens, exit status and C: drive"), std::string::npos) << r.out << r.err;
    std::string screens = read_file(dir->file("screens"));
    EXPECT_NE(screens.find("exit " + std::to_string(c.status)), std::string::npos);
    EXPECT_EQ(read_file(dir->file("out/screens-dosbox.txt")), screens);
    EXPECT_EQ(rig_screens(read_file(dir->file("out/screens-dosrun.txt"))), rig_screens(screens));
  }
  // What the full install left (the last case quit): the read-only file as
  // the script asks, and the images themselves untouched.
  auto r = instkit_try(kInstall, {"--out", dir->file("out2"), dir->file("disk1.img"), dir->file("disk2.img")});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  struct stat st;
  ASSERT_EQ(::stat(dir->file("out2/c/STARNOTE/STARNOTE.HLP").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);
  EXPECT_EQ(run({"/usr/bin/mdir", "-i", dir->file("disk1.img"), "::INSTALL.LOG"}).status, 1);
}

// A single-file installer: the script only in the store of INSTALL.EXE.
// Under dosrun the Linux build carries the same store.
TEST_F(InstkitTry, AStoreInTheInstallerGoesWithTheLinuxBuild) {
  std::string img = dir->file("single1.img"), exe = dir->file("DOS.EXE"), withStore = dir->file("STORE.EXE");
  fs::copy_file(dir->file("disk1.img"), img, fs::copy_options::overwrite_existing);
  ASSERT_EQ(run({"/usr/bin/mcopy", "-n", "-i", img, "::INSTALL.EXE", exe}).status, 0);
  ASSERT_EQ(run({INSTKIT, "store", "add", "-o", withStore, exe, kDemo + "/disk1/INSTALL.CFG"}).status, 0);
  ASSERT_EQ(run({"/usr/bin/mcopy", "-o", "-i", img, withStore, "::INSTALL.EXE"}).status, 0);
  ASSERT_EQ(run({"/usr/bin/mdel", "-i", img, "::INSTALL.CFG"}).status, 0);
  auto r = instkit_try("<Enter> <Esc> y\n", {"--dosrun", dir->file("install"), img, dir->file("disk2.img")});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("dosrun: the same screens"), std::string::npos) << r.out << r.err;
}

TEST_F(InstkitTry, SaysWhereTheRunsDifferAndRefusesWhatItCannotRun) {
  // Another program in the installer's place under dosrun.
  auto r = instkit_try("<Enter> <Esc> y\n",
                       {"--dosrun", dir->file("uninstall"), dir->file("disk1.img"), dir->file("disk2.img")});
  EXPECT_EQ(r.status, 4) << r.out << r.err;
  EXPECT_NE(r.out.find("dosrun differs:"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("screens: 4 under DOSBox, 1 under dosrun"), std::string::npos) << r.out;

  std::string bytes = read_file(dir->file("disk1.img"));
  testsupport::write_file(dir->file("short.img"), bytes.substr(0, 100000));
  struct Case {
    std::string keys;
    std::vector<std::string> options;
    const char* message;
  };
  const Case cases[] = {
      {"<Enter>", {dir->file("short.img")}, "truncated"},
      {"<Nonsense>", {dir->file("disk1.img")}, "--keys"},
      {"<Enter>", {}, "no diskette image given"},
      {"<Enter>", {"--dosrun", dir->file("nothing"), dir->file("disk1.img")}, "is not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto e = instkit_try(c.keys, c.options);
    EXPECT_EQ(e.status, 2);
    EXPECT_NE(e.err.find(c.message), std::string::npos) << e.err;
  }
}

}  // namespace
