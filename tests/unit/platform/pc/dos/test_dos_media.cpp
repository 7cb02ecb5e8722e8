// Disk sets in the floppy drives, the disk changer's trace lines, and the
// critical errors (INT 24h) of empty drives and write-protected disks.
#include "tests/unit/platform/pc/dos/dos_fixture.h"

namespace {

using dostest::Critical;
using dostest::DosTest;
using dostest::read_host;
using dostest::write_host;

std::string label_of(const char* root) {
  char pattern[8];
  std::snprintf(pattern, sizeof pattern, "%s*.*", root);
  DosFind f;
  int r = dos_find_first(pattern, DOS_ATTR_VOLUME, &f);
  return r == 0 ? f.name : "error " + std::to_string(r);
}

class MediaTest : public DosTest {
 protected:
  std::string d1, d2, c, trace;
  void SetUp() override {
    DosTest::SetUp();
    d1 = dir("disk1");
    d2 = dir("disk2");
    c = dir("c");
    write_host(d1 + "/ONE.TXT", "one");
    ::mkdir((d1 + "/SUB").c_str(), 0755);
    write_host(d2 + "/TWO.TXT", "two");
    trace = tmp + "/trace.txt";
    pc::Description d;
    d.mounts = {mount('A', d1, "DISK1"), mount('A', d2, "DISK2", true), mount('C', c)};
    d.emptyDrives = {'B'};
    d.traceFile = trace;
    boot(d);
  }
};

TEST_F(MediaTest, SwapEjectInsertChangeTheDiskAndTraceIt) {
  EXPECT_EQ(label_of("A:\\"), "DISK1");
  ASSERT_EQ(dos_chdir("A:\\SUB"), 0);
  pc::disk_swap(*m, 'A');
  EXPECT_EQ(label_of("A:\\"), "DISK2");
  char cwd[64];
  dos_getcwd(1, cwd);
  EXPECT_STREQ(cwd, "");  // a new disk starts at its root
  EXPECT_EQ(dos_read_all("A:\\TWO.TXT"), "two");
  pc::disk_swap(*m, 'a');  // past the last disk: the first again
  EXPECT_EQ(dos_read_all("A:\\ONE.TXT"), "one");
  pc::disk_eject(*m, 'A');
  EXPECT_EQ(label_of("A:\\"), "error 21");
  pc::disk_insert(*m, 'A', 2);
  EXPECT_EQ(label_of("A:\\"), "DISK2");
  pc::disk_insert(*m, 'A', 3);  // not in the set: the drive stays empty
  EXPECT_EQ(label_of("A:\\"), "error 21");
  pc::disk_swap(*m, 'A');
  pc::disk_swap(*m, 'C');  // not a floppy drive
  pc::disk_eject(*m, 'D');
  m.reset();
  pc::set_current(nullptr);
  EXPECT_EQ(read_host(trace), "disk A 2\ndisk A 1\ndisk A 0\ndisk A 2\ndisk A 0\ndisk A 1\n");
}

TEST_F(MediaTest, EmptyDriveAndWriteProtectRaiseInt24First) {
  Critical& crit = Critical::get();
  struct Case {
    const char* what;
    int (*call)();
    int error;
    uint8_t drive, write, code;
  } cases[] = {
      {"open on empty B:",
       [] {
         int16_t h;
         return dos_open("B:\\X.TXT", DOS_OPEN_READ, &h);
       },
       21, 1, 0, 2},
      {"find on empty B:",
       [] {
         DosFind f;
         return dos_find_first("B:\\*.*", DOS_ATTR_VOLUME, &f);
       },
       21, 1, 0, 2},
      {"create on empty B:",
       [] {
         int16_t h;
         return dos_create("B:\\X.TXT", 0, &h);
       },
       21, 1, 1, 2},
      {"free space of B:",
       [] {
         uint16_t a, b, c, d;
         return dos_free_space(2, &a, &b, &c, &d);
       },
       21, 1, 0, 2},
      {"chdir on B:", [] { return dos_chdir("B:\\"); }, 21, 1, 0, 2},
      {"create on protected A:",
       [] {
         int16_t h;
         return dos_create("A:\\NEW.TXT", 0, &h);
       },
       19, 0, 1, 0},
      {"delete on protected A:", [] { return dos_delete("A:\\TWO.TXT"); }, 19, 0, 1, 0},
      {"mkdir on protected A:", [] { return dos_mkdir("A:\\NEW"); }, 19, 0, 1, 0},
      {"attributes on protected A:", [] { return dos_set_attributes("A:\\TWO.TXT", 0); }, 19, 0, 1, 0},
  };
  pc::disk_insert(*m, 'A', 2);
  for (const Case& k : cases) {
    crit = Critical();
    EXPECT_EQ(k.call(), k.error) << k.what;
    EXPECT_EQ(crit.calls, 1) << k.what;
    EXPECT_EQ(crit.al, k.drive) << k.what;
    EXPECT_EQ(crit.ah & 1, k.write) << k.what;
    EXPECT_EQ(crit.di, k.code) << k.what;
  }
  // Reading a protected disk is fine; writing through a handle opened for
  // writing is refused there too.
  crit = Critical();
  EXPECT_EQ(dos_read_all("A:\\TWO.TXT"), "two");
  int16_t h;
  ASSERT_EQ(dos_open("A:\\TWO.TXT", DOS_OPEN_READWRITE, &h), 0);
  uint16_t done = 9;
  EXPECT_EQ(dos_write(h, "x", 1, &done), 19);
  EXPECT_EQ(done, 0);
  dos_close(h);
  EXPECT_EQ(read_host(d2 + "/TWO.TXT"), "two");
  EXPECT_EQ(crit.calls, 1);
  // A drive that does not exist is a plain error.
  crit = Critical();
  EXPECT_EQ(dos_open("G:\\X.TXT", DOS_OPEN_READ, &h), 15);
  EXPECT_EQ(crit.calls, 0);
  // A missing file on a good disk is no critical error either.
  EXPECT_EQ(dos_open("C:\\NONE.TXT", DOS_OPEN_READ, &h), 2);
  EXPECT_EQ(crit.calls, 0);
}

TEST_F(MediaTest, OpenHandleNoticesEjectAndDiskChange) {
  Critical& crit = Critical::get();
  int16_t h;
  ASSERT_EQ(dos_open("A:\\ONE.TXT", DOS_OPEN_READ, &h), 0);
  pc::disk_eject(*m, 'A');
  char buf[8];
  uint16_t done;
  EXPECT_EQ(dos_read(h, buf, sizeof buf, &done), 21);
  EXPECT_EQ(crit.di, 2);
  pc::disk_insert(*m, 'A', 2);
  EXPECT_EQ(dos_read(h, buf, sizeof buf, &done), 34);  // invalid disk change
  EXPECT_EQ(crit.di, 15);
  pc::disk_insert(*m, 'A', 1);
  ASSERT_EQ(dos_read(h, buf, sizeof buf, &done), 0);
  EXPECT_EQ(std::string(buf, done), "one");
  dos_close(h);

  // A handler that puts the disk in and answers retry lets the call succeed.
  pc::disk_eject(*m, 'A');
  crit = Critical();
  crit.answer = 1;
  crit.onCall = [] { pc::disk_insert(pc::current(), 'A', 1); };
  EXPECT_EQ(dos_read_all("A:\\ONE.TXT"), "one");
  EXPECT_EQ(crit.calls, 1);
  // One that always answers retry still gets an error in the end.
  pc::disk_eject(*m, 'A');
  crit = Critical();
  crit.answer = 1;
  EXPECT_EQ(dos_open("A:\\ONE.TXT", DOS_OPEN_READ, &h), 21);
  EXPECT_GT(crit.calls, 1);
}

TEST_F(MediaTest, DefaultCriticalErrorHandlerFails) {
  // The handler the PC starts with, not the test's.
  pc::Description d;
  d.emptyDrives = {'A'};
  pc::set_current(nullptr);
  m = std::make_unique<pc::Machine>(d);
  pc::set_current(m.get());
  int16_t h;
  EXPECT_EQ(dos_open("A:\\X", DOS_OPEN_READ, &h), 21);
  EXPECT_EQ(dos_get_drive(), 0);
  set_vector(0x24, nullptr);
  EXPECT_EQ(dos_open("A:\\X", DOS_OPEN_READ, &h), 21);
}

}  // namespace
