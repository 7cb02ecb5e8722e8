// Find first / find next: attribute masks, DOS wildcards on 8.3 names, the
// "." entries, and the volume label as DOS reports it.
#include <cstring>

#include "tests/unit/platform/pc/dos/dos_fixture.h"

namespace {

using dostest::DosTest;
using dostest::write_host;

std::string find_all(const char* pattern, uint16_t mask) {
  DosFind f;
  std::string names;
  int r = dos_find_first(pattern, mask, &f);
  if (r != 0) return "error " + std::to_string(r);
  for (; r == 0; r = dos_find_next(&f)) names += std::string(names.empty() ? "" : " ") + f.name;
  return names;
}

class FindTest : public DosTest {
 protected:
  std::string c;
  void SetUp() override {
    DosTest::SetUp();
    c = dir("c");
    write_host(c + "/NORMAL.TXT", "12345");
    write_host(c + "/TEXT.TAT", "");
    write_host(c + "/NOEXT", "");
    write_host(c + "/HIDDEN.TXT", "");
    write_host(c + "/SYSTEM.SYS", "");
    write_host(c + "/BOTH.BIN", "");
    write_host(c + "/RO.TXT", "");
    ::mkdir((c + "/DIR").c_str(), 0755);
    write_host(c + "/DIR/INNER.TXT", "");
    pc::Description d;
    d.mounts.push_back(mount('C', c, "PRODUCT"));
    boot(d);
    dos_set_attributes("C:\\HIDDEN.TXT", DOS_ATTR_HIDDEN);
    dos_set_attributes("C:\\SYSTEM.SYS", DOS_ATTR_SYSTEM);
    dos_set_attributes("C:\\BOTH.BIN", DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM);
    dos_set_attributes("C:\\RO.TXT", DOS_ATTR_READONLY);
  }
};

TEST_F(FindTest, MasksAndWildcards) {
  const uint16_t H = DOS_ATTR_HIDDEN, S = DOS_ATTR_SYSTEM, D = DOS_ATTR_DIRECTORY;
  struct Case {
    const char* pattern;
    uint16_t mask;
    const char* found;
  } cases[] = {
      {"C:\\*.*", 0, "NOEXT NORMAL.TXT RO.TXT TEXT.TAT"},
      {"C:\\*.*", DOS_ATTR_READONLY | DOS_ATTR_ARCHIVE, "NOEXT NORMAL.TXT RO.TXT TEXT.TAT"},
      {"C:\\*.*", H, "HIDDEN.TXT NOEXT NORMAL.TXT RO.TXT TEXT.TAT"},
      {"C:\\*.*", S, "NOEXT NORMAL.TXT RO.TXT SYSTEM.SYS TEXT.TAT"},
      {"C:\\*.*", H | S, "BOTH.BIN HIDDEN.TXT NOEXT NORMAL.TXT RO.TXT SYSTEM.SYS TEXT.TAT"},
      {"C:\\*.*", D, "DIR NOEXT NORMAL.TXT RO.TXT TEXT.TAT"},
      {"C:\\*", D, "DIR NOEXT"},  // no extension in the pattern: none in the name
      {"C:\\*.TXT", H, "HIDDEN.TXT NORMAL.TXT RO.TXT"},
      {"C:\\*.T?T", 0, "NORMAL.TXT RO.TXT TEXT.TAT"},
      {"C:\\?O*.*", 0, "NOEXT NORMAL.TXT RO.TXT"},
      {"C:\\N*X.TXT", 0, "NORMAL.TXT"},  // what follows '*' in a part is ignored
      {"C:\\normal.txt", 0, "NORMAL.TXT"},
      {"C:\\NORMAL.TXTX", 0, "NORMAL.TXT"},  // cut to 8.3 like any name
      {"C:\\DIR\\*.*", 0, "INNER.TXT"},
      {"C:\\DIR\\*.*", D, ". .. INNER.TXT"},
      {"C:\\DIR\\.", D, "DIR"},  // C:\DIR\. is C:\DIR
      {"C:\\NOTHERE.*", 0, "error 18"},
      {"C:\\NODIR\\*.*", 0, "error 3"},
      {"C:\\a|b.*", 0, "error 3"},
      {"Q:\\*.*", 0, "error 15"},
  };
  for (const Case& k : cases) EXPECT_EQ(find_all(k.pattern, k.mask), k.found) << k.pattern << " " << k.mask;
}

// A walk's search for subdirectories: this machine leaves the files out,
// the masks still hide what they hide, and a DOS name that is a file's
// stays a file's when a directory folds to it too.
TEST_F(FindTest, SubdirectoriesForATreeWalk) {
  ::mkdir((c + "/HIDDIR").c_str(), 0755);
  ::mkdir((c + "/low.dir").c_str(), 0755);
  write_host(c + "/SAME.DIR", "");
  ::mkdir((c + "/same.dir").c_str(), 0755);
  ASSERT_EQ(dos_set_attributes("C:\\HIDDIR", DOS_ATTR_HIDDEN), 0);
  auto subdirs = [](const char* pattern, uint16_t mask) {
    DosFind f;
    std::string names;
    int r = dos_find_subdirectories(pattern, mask, &f);
    if (r != 0) return "error " + std::to_string(r);
    for (; r == 0; r = dos_find_next(&f)) {
      if (!(f.attributes & DOS_ATTR_DIRECTORY)) return "file " + std::string(f.name);
      names += std::string(names.empty() ? "" : " ") + f.name;
    }
    return names;
  };
  EXPECT_EQ(subdirs("C:\\*.*", 0), "DIR LOW.DIR");
  EXPECT_EQ(subdirs("C:\\*.*", DOS_ATTR_HIDDEN), "DIR HIDDIR LOW.DIR");
  EXPECT_EQ(subdirs("C:\\DIR\\*.*", 0), ". ..");
  EXPECT_EQ(subdirs("C:\\NORMAL.TXT", 0), "error 18");
  EXPECT_EQ(find_all("C:\\SAME.DIR", DOS_ATTR_DIRECTORY), "SAME.DIR");
  // What the walk went into is found again by its path.
  EXPECT_EQ(find_all("C:\\LOW.DIR\\*.*", DOS_ATTR_DIRECTORY), ". ..");
  EXPECT_EQ(find_all("C:\\HIDDIR\\..\\DIR\\*.*", 0), "INNER.TXT");
}

TEST_F(FindTest, EntryFieldsAndSearchState) {
  DosFind f;
  ASSERT_EQ(dos_find_first("C:\\NORMAL.TXT", 0, &f), 0);
  EXPECT_EQ(f.size, 5u);
  EXPECT_EQ(f.attributes, DOS_ATTR_ARCHIVE);
  EXPECT_NE(f.date, 0);
  ASSERT_EQ(dos_find_first("C:\\*.*", DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_DIRECTORY, &f), 0);
  DosFind copy = f;  // a copy walks on by itself
  ASSERT_EQ(dos_find_next(&f), 0);
  ASSERT_EQ(dos_find_next(&copy), 0);
  EXPECT_STREQ(f.name, copy.name);
  // An abandoned or damaged search ends, it does not read anything else.
  DosFind junk;
  std::memset(&junk, 0x5A, sizeof junk);
  EXPECT_EQ(dos_find_next(&junk), 18);
  junk.reserved[0] = 'F';
  EXPECT_EQ(dos_find_next(&junk), 18);
  for (int i = 0; i < pc::kSearchSlots; ++i) dos_find_first("C:\\*.*", 0, &copy);
  EXPECT_EQ(dos_find_next(&f), 18);  // its slot went to a later search
}

TEST_F(DosTest, VolumeLabelOnlyInTheRootAndOnlyWith08h) {
  struct Case {
    const char* label;
    const char* reported;
  } labels[] = {
      {"DISK1", "DISK1"},
      {"DISK0001", "DISK0001"},
      {"DISK12345", "DISK1234.5"},
      {"DISK12345AB", "DISK1234.5AB"},
      {"setupdisk02", "SETUPDIS.K02"},
  };
  std::string a = dir("a");
  ::mkdir((a + "/SUB").c_str(), 0755);
  write_host(a + "/FILE.TXT", "");
  for (const Case& k : labels) {
    pc::Description d;
    d.mounts.push_back(mount('A', a, k.label));
    boot(d);
    EXPECT_EQ(find_all("A:\\*.*", DOS_ATTR_VOLUME), k.reported) << k.label;
    DosFind f;
    ASSERT_EQ(dos_find_first("A:\\*.*", DOS_ATTR_VOLUME, &f), 0);
    EXPECT_EQ(f.attributes, DOS_ATTR_VOLUME);
  }
  EXPECT_EQ(find_all("A:\\*.*", 0), "FILE.TXT");
  EXPECT_EQ(find_all("A:\\*.*", DOS_ATTR_VOLUME | DOS_ATTR_DIRECTORY), "SETUPDIS.K02 FILE.TXT SUB");
  EXPECT_EQ(find_all("A:\\SUB\\*.*", DOS_ATTR_VOLUME), "error 18");
  EXPECT_EQ(find_all("A:\\X*.*", DOS_ATTR_VOLUME), "error 18");
  pc::Description d;
  d.mounts.push_back(mount('A', a));
  boot(d);
  EXPECT_EQ(find_all("A:\\*.*", DOS_ATTR_VOLUME), "error 18");
}

}  // namespace
