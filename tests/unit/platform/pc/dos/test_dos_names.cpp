// DOS names on host directories: what a created name becomes on the host,
// which host entries DOS can see, and that no path leaves its drive.
#include "tests/unit/platform/pc/dos/dos_fixture.h"

namespace {

using dostest::DosTest;
using dostest::host_exists;
using dostest::read_host;
using dostest::write_host;

// Maps DOS paths onto a host directory mounted as C: and checks the result from both sides, by DOS
// error code and by what lies on the host. boot_c() returns that directory's host path, so a test
// can place entries there that DOS itself would not create. The tests cover creating names,
// finding existing ones and keeping paths inside the drive. Error 2 is file not found, 3 path not
// found, 5 access denied and 15 invalid drive.
TEST_F(DosTest, CreatedNamesAreUpperCaseAndCutTo83) {
  std::string c = boot_c();
  // The cases below that go through SUB need it to exist.
  dos_mkdir("C:\\SUB");
  // A name is first upper-cased and cut, so LongFileName.Text becomes LONGFILE.TEX. Characters DOS
  // forbids, a second dot or an empty part give 3, as a missing directory does, but a wildcard
  // gives 2.
  struct Case {
    const char* dosPath;
    int error;
    const char* hostName;  // below c/, when created
  } cases[] = {
      {"C:\\readme.txt", 0, "README.TXT"},
      {"C:\\LongFileName.Text", 0, "LONGFILE.TEX"},
      {"c:/sub/Mixed.Md", 0, "SUB/MIXED.MD"},
      {"C:\\noext.", 0, "NOEXT"},
      {"C:\\SUB\\..\\.\\UP.TXT", 0, "UP.TXT"},
      {"C:\\a|b.txt", 3, nullptr},
      {"C:\\a b.txt", 3, nullptr},
      {"C:\\a\"b", 3, nullptr},
      {"C:\\x+y", 3, nullptr},
      {"C:\\a.b.c", 3, nullptr},
      {"C:\\.profile", 3, nullptr},
      {"C:\\star*.txt", 2, nullptr},
      {"C:\\SUB\\\\DOUBLE", 3, nullptr},
      {"C:\\NODIR\\FILE.TXT", 3, nullptr},
      {"C:\\SUB\\", 3, nullptr},
      {"Q:\\FILE.TXT", 15, nullptr},
  };
  for (const Case& k : cases) {
    int16_t h = -1;
    EXPECT_EQ(dos_create(k.dosPath, 0, &h), k.error) << k.dosPath;
    if (k.error == 0) {
      dos_close(h);
      EXPECT_TRUE(host_exists(c + "/" + k.hostName)) << k.dosPath;
    }
  }
}

TEST_F(DosTest, LookupIgnoresCaseAndHidesNonDosNames) {
  std::string c = boot_c();
  ::mkdir((c + "/Sub").c_str(), 0755);
  // Written straight to the host, so these names keep a case and length that DOS would have
  // changed.
  write_host(c + "/Sub/Inner.Dat", "inner");
  write_host(c + "/readme.txt", "lower");
  write_host(c + "/long file name.txt", "x");
  write_host(c + "/toolongname.txt", "x");
  write_host(c + "/ext.toolong", "x");
  write_host(c + "/.hidden", "x");
  ::mkfifo((c + "/PIPE").c_str(), 0644);  // reading it would block

  EXPECT_EQ(dos_read_all("C:\\README.TXT"), "lower");
  EXPECT_EQ(dos_read_all("c:\\sub\\inner.dat"), "inner");
  EXPECT_EQ(dos_read_all("C:\\SUB\\INNER.DAT"), "inner");
  int16_t h;
  EXPECT_EQ(dos_open("C:\\PIPE", DOS_OPEN_READ, &h), 2);
  // DOS cuts a long name to 8.3 before looking: TOOLONGN.TXT is not there.
  EXPECT_EQ(dos_open("C:\\toolongname.txt", DOS_OPEN_READ, &h), 2);

  DosFind f;
  std::string names;
  // The mask lets hidden and system entries through, so a name that is absent from the list was
  // left out for its form or file type, not its attributes.
  for (int r = dos_find_first("C:\\*.*", DOS_ATTR_DIRECTORY | DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM, &f); r == 0;
       r = dos_find_next(&f))
    names += std::string(f.name) + " ";
  EXPECT_EQ(names, "README.TXT SUB ");

  // The same DOS name twice on the host: the upper-case one is the file.
  write_host(c + "/README.TXT", "upper");
  // readme.txt is still there with "lower", so this read shows which of the two wins.
  EXPECT_EQ(dos_read_all("C:\\readme.txt"), "upper");
  // Creating over a lower-case host name truncates that file, keeps its name.
  ASSERT_EQ(dos_write_file("C:\\SUB\\INNER.DAT", "new"), 0);
  EXPECT_EQ(read_host(c + "/Sub/Inner.Dat"), "new");
  EXPECT_FALSE(host_exists(c + "/Sub/INNER.DAT"));
}

TEST_F(DosTest, DotDotAndSymlinksNeverLeaveTheDrive) {
  std::string outside = dir("outside");
  write_host(outside + "/SECRET.TXT", "secret");
  write_host(tmp + "/PEER.TXT", "peer");
  std::string c = boot_c();
  ::mkdir((c + "/SUB").c_str(), 0755);
  write_host(c + "/SUB/IN.TXT", "in");
  // Three links lead out of the drive, one of them by a relative path, and two stay inside. Only
  // the latter may be followed.
  ASSERT_EQ(::symlink(outside.c_str(), (c + "/ESCAPE").c_str()), 0);
  ASSERT_EQ(::symlink((outside + "/SECRET.TXT").c_str(), (c + "/LINK.TXT").c_str()), 0);
  ASSERT_EQ(::symlink("../PEER.TXT", (c + "/REL.TXT").c_str()), 0);
  ASSERT_EQ(::symlink("SUB/IN.TXT", (c + "/INSIDE.TXT").c_str()), 0);
  ASSERT_EQ(::symlink("SUB", (c + "/INDIR").c_str()), 0);
  // The relative paths below start from SUB.
  ASSERT_EQ(dos_chdir("C:\\SUB"), 0);

  // A ".." at the root stays there: ..\SUB\..\..\SUB\IN.TXT goes root, SUB, root, root, SUB and
  // finds the file. An escaping link gives 3 as a directory within the path and 2 as the file
  // itself.
  struct Case {
    const char* path;
    int error;
    const char* content;
  } cases[] = {
      {"..\\..\\..\\PEER.TXT", 2, nullptr},
      {"C:\\..\\PEER.TXT", 2, nullptr},
      {"..\\SUB\\..\\..\\SUB\\IN.TXT", 0, "in"},
      {"C:\\ESCAPE\\SECRET.TXT", 3, nullptr},
      {"C:\\LINK.TXT", 2, nullptr},
      {"C:\\REL.TXT", 2, nullptr},
      {"C:\\INSIDE.TXT", 0, "in"},
      {"C:\\INDIR\\IN.TXT", 0, "in"},
      {"C:\\INDIR\\..\\INSIDE.TXT", 0, "in"},
  };
  for (const Case& k : cases) {
    int16_t h = -1;
    EXPECT_EQ(dos_open(k.path, DOS_OPEN_READ, &h), k.error) << k.path;
    if (k.error == 0) {
      dos_close(h);
      EXPECT_EQ(dos_read_all(k.path), k.content) << k.path;
    }
  }
  EXPECT_EQ(dos_chdir("C:\\ESCAPE"), 3);
  // Climbing too far is no error; it ends at the root, for which dos_getcwd gives an empty string.
  EXPECT_EQ(dos_chdir("..\\..\\.."), 0);
  char cwd[64];
  ASSERT_EQ(dos_getcwd(3, cwd), 0);
  EXPECT_STREQ(cwd, "");

  // Writing never goes through an escaping link.
  int16_t h;
  // A lookup treats the link as missing, but its name is taken on the host. Creating must
  // therefore fail with 5, as following the link would truncate SECRET.TXT.
  EXPECT_EQ(dos_create("C:\\LINK.TXT", 0, &h), 5);
  EXPECT_EQ(dos_delete("C:\\LINK.TXT"), 2);
  EXPECT_EQ(dos_mkdir("C:\\ESCAPE"), 5);
  // The refused rename must also leave its source in place, which is checked below.
  EXPECT_EQ(dos_rename("C:\\SUB\\IN.TXT", "C:\\ESCAPE"), 5);
  EXPECT_EQ(read_host(outside + "/SECRET.TXT"), "secret");
  EXPECT_TRUE(host_exists(c + "/SUB/IN.TXT"));
  EXPECT_EQ(pc::host_path_of(*m, "C:\\ESCAPE\\SECRET.TXT"), "");
  // A link inside the drive is resolved to its target, not returned under its own name.
  EXPECT_EQ(pc::host_path_of(*m, "C:\\INSIDE.TXT"), c + "/SUB/IN.TXT");
}

}  // namespace
