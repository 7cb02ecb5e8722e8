// Handles, attributes, dates, directories, drives, free space and the
// environment of the PC's DOS.
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <utime.h>

#include <ctime>

#include "tests/unit/platform/pc/dos/dos_fixture.h"

namespace {

using dostest::DosTest;
using dostest::host_exists;
using dostest::read_host;
using dostest::write_host;

TEST_F(DosTest, HandlesReadWriteSeekAndTruncate) {
  std::string c = boot_c();
  int16_t h;
  ASSERT_EQ(dos_create("C:\\DATA.BIN", 0, &h), 0);
  EXPECT_GE(h, 5);
  uint16_t done = 0;
  ASSERT_EQ(dos_write(h, "hello world", 11, &done), 0);
  EXPECT_EQ(done, 11);
  int32_t pos = -1;
  ASSERT_EQ(dos_seek(h, -5, DOS_SEEK_END, &pos), 0);
  EXPECT_EQ(pos, 6);
  char buf[16] = {};
  ASSERT_EQ(dos_read(h, buf, sizeof buf, &done), 0);
  EXPECT_EQ(std::string(buf, done), "world");
  ASSERT_EQ(dos_read(h, buf, sizeof buf, &done), 0);
  EXPECT_EQ(done, 0);  // end of file
  // A write of nothing ends the file at the position, as in DOS.
  ASSERT_EQ(dos_seek(h, 5, DOS_SEEK_SET, &pos), 0);
  ASSERT_EQ(dos_write(h, "", 0, &done), 0);
  EXPECT_EQ(dos_seek(h, 0, 7, &pos), 1);
  EXPECT_EQ(dos_seek(h, -1, DOS_SEEK_SET, &pos), 25);
  // Committing a file handle writes it out; a closed handle is refused.
  EXPECT_EQ(dos_commit(h), 0);
  ASSERT_EQ(dos_close(h), 0);
  EXPECT_EQ(dos_commit(h), 6);
  EXPECT_EQ(read_host(c + "/DATA.BIN"), "hello");

  EXPECT_EQ(dos_close(h), 6);
  EXPECT_EQ(dos_read(42, buf, 1, &done), 6);
  ASSERT_EQ(dos_open("C:\\DATA.BIN", DOS_OPEN_READ, &h), 0);
  EXPECT_EQ(dos_write(h, "x", 1, &done), 5);
  dos_close(h);
  ASSERT_EQ(dos_open("C:\\DATA.BIN", DOS_OPEN_WRITE, &h), 0);
  EXPECT_EQ(dos_read(h, buf, 1, &done), 5);
  dos_close(h);
  EXPECT_EQ(dos_open("C:\\DATA.BIN", 3, &h), 12);
  EXPECT_EQ(dos_open("C:\\", DOS_OPEN_READ, &h), 5);

  // The handle table is DOS's: 20 entries, five taken by the devices.
  int16_t hs[pc::kHandleCount];
  int opened = 0;
  while (opened < pc::kHandleCount && dos_open("C:\\DATA.BIN", DOS_OPEN_READ, &hs[opened]) == 0) ++opened;
  EXPECT_EQ(opened, pc::kHandleCount - pc::kFirstFileHandle);
  EXPECT_EQ(dos_open("C:\\DATA.BIN", DOS_OPEN_READ, &h), 4);
}

TEST_F(DosTest, DevicesAnswerInEveryDirectory) {
  std::string c = dir("c");
  pc::Description d;
  d.mounts.push_back(mount('C', c));
  d.emsKB = 0;
  boot(d);
  dos_mkdir("C:\\SUB");
  int16_t h;
  uint16_t done = 0;
  ASSERT_EQ(dos_open("C:\\SUB\\NUL", DOS_OPEN_WRITE, &h), 0);
  EXPECT_EQ(dos_write(h, "gone", 4, &done), 0);
  EXPECT_EQ(done, 4);
  dos_close(h);
  EXPECT_EQ(dos_open("C:\\NOSUCH\\NUL", DOS_OPEN_READ, &h), 3);
  EXPECT_EQ(dos_open("EMMXXXX0", DOS_OPEN_READ, &h), 2);
  ASSERT_EQ(dos_create("C:\\CON.TXT", 0, &h), 0);
  dos_write(h, "on screen", 9, &done);
  dos_close(h);
  EXPECT_EQ(dostest::Screen::text(), "on screen");
  EXPECT_FALSE(host_exists(c + "/CON.TXT"));

  d.emsKB = 1024;
  boot(d);
  ASSERT_EQ(dos_open("EMMXXXX0", DOS_OPEN_READ, &h), 0);
  dos_close(h);
}

TEST_F(DosTest, AttributesRoundTripWithAndWithoutXattrs) {
  std::string c = boot_c();
  for (bool xattrs : {true, false}) {
    SCOPED_TRACE(xattrs ? "xattr" : "fallback");
    m->dos->xattrDisabled = !xattrs;
    const char* path = "C:\\ATTR.TXT";
    dos_set_attributes(path, 0);
    dos_delete(path);
    ASSERT_EQ(dos_write_file(path, "x"), 0);
    uint16_t a = 0;
    ASSERT_EQ(dos_get_attributes(path, &a), 0);
    EXPECT_EQ(a, DOS_ATTR_ARCHIVE);
    for (uint16_t want : {uint16_t(DOS_ATTR_HIDDEN), uint16_t(DOS_ATTR_SYSTEM | DOS_ATTR_HIDDEN),
                          uint16_t(DOS_ATTR_READONLY | DOS_ATTR_ARCHIVE | DOS_ATTR_HIDDEN), uint16_t(0)}) {
      ASSERT_EQ(dos_set_attributes(path, want), 0) << want;
      ASSERT_EQ(dos_get_attributes(path, &a), 0);
      EXPECT_EQ(a, want);
    }
    uint8_t raw = 0;
    ssize_t n = ::getxattr((c + "/ATTR.TXT").c_str(), "user.DOSATTRIB", &raw, 1);
    if (xattrs) {
      EXPECT_EQ(n, 1);
    } else {
      EXPECT_EQ(n, -1);  // kept beside the file system, not in it
    }
    // Read-only is the host write bits, and DOS refuses to change the file.
    ASSERT_EQ(dos_set_attributes(path, DOS_ATTR_READONLY), 0);
    struct stat st;
    ASSERT_EQ(::stat((c + "/ATTR.TXT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0222, 0u);
    int16_t h;
    EXPECT_EQ(dos_open(path, DOS_OPEN_WRITE, &h), 5);
    EXPECT_EQ(dos_create(path, 0, &h), 5);
    EXPECT_EQ(dos_delete(path), 5);
    EXPECT_EQ(dos_set_attributes(path, DOS_ATTR_DIRECTORY), 5);
  }
  // Writing through a handle sets the archive bit again.
  m->dos->xattrDisabled = false;
  ASSERT_EQ(dos_set_attributes("C:\\ATTR.TXT", 0), 0);
  int16_t h;
  uint16_t done;
  ASSERT_EQ(dos_open("C:\\ATTR.TXT", DOS_OPEN_WRITE, &h), 0);
  dos_write(h, "y", 1, &done);
  dos_close(h);
  uint16_t a = 0;
  dos_get_attributes("C:\\ATTR.TXT", &a);
  EXPECT_EQ(a, DOS_ATTR_ARCHIVE);
  // A read-only file made by create still takes the writes of its handle.
  ASSERT_EQ(dos_create("C:\\RO.TXT", DOS_ATTR_READONLY | DOS_ATTR_HIDDEN, &h), 0);
  EXPECT_EQ(dos_write(h, "abc", 3, &done), 0);
  dos_close(h);
  dos_get_attributes("C:\\RO.TXT", &a);
  EXPECT_EQ(a, DOS_ATTR_READONLY | DOS_ATTR_HIDDEN | DOS_ATTR_ARCHIVE);
  EXPECT_EQ(read_host(c + "/RO.TXT"), "abc");
  ASSERT_EQ(dos_mkdir("C:\\DIR"), 0);
  dos_get_attributes("C:\\DIR", &a);
  EXPECT_EQ(a, DOS_ATTR_DIRECTORY);
  ASSERT_EQ(dos_set_attributes("C:\\DIR", DOS_ATTR_HIDDEN), 0);
  dos_get_attributes("C:\\DIR", &a);
  EXPECT_EQ(a, DOS_ATTR_DIRECTORY | DOS_ATTR_HIDDEN);
}

TEST_F(DosTest, DatesFromHostTimesClampTo1980) {
  std::string c = boot_c();
  write_host(c + "/OLD.TXT", "x");
  struct utimbuf ut = {0, 0};  // 1970
  ASSERT_EQ(::utime((c + "/OLD.TXT").c_str(), &ut), 0);
  int16_t h;
  ASSERT_EQ(dos_open("C:\\OLD.TXT", DOS_OPEN_READWRITE, &h), 0);
  uint16_t date = 0, time = 1;
  ASSERT_EQ(dos_get_file_time(h, &date, &time), 0);
  EXPECT_EQ(date, (1 << 5) | 1);
  EXPECT_EQ(time, 0);

  // 1994-07-15 13:45:30, kept through later writes until the close.
  uint16_t d94 = uint16_t((14 << 9) | (7 << 5) | 15), t94 = uint16_t((13 << 11) | (45 << 5) | 15);
  ASSERT_EQ(dos_set_file_time(h, d94, t94), 0);
  uint16_t done;
  dos_write(h, "more", 4, &done);
  dos_close(h);
  struct stat st;
  ASSERT_EQ(::stat((c + "/OLD.TXT").c_str(), &st), 0);
  struct tm tm;
  time_t mt = st.st_mtime;
  localtime_r(&mt, &tm);
  EXPECT_EQ(tm.tm_year, 94);
  EXPECT_EQ(tm.tm_mon, 6);
  EXPECT_EQ(tm.tm_mday, 15);
  EXPECT_EQ(tm.tm_hour, 13);
  EXPECT_EQ(tm.tm_min, 45);
  EXPECT_EQ(tm.tm_sec, 30);
  ASSERT_EQ(dos_open("C:\\OLD.TXT", DOS_OPEN_READ, &h), 0);
  dos_get_file_time(h, &date, &time);
  dos_close(h);
  EXPECT_EQ(date, d94);
  EXPECT_EQ(time, t94);
}

// A replace puts the new file in place of the old, which stays under its
// second name or goes; it refuses a second name that is taken.
TEST_F(DosTest, ReplaceKeepsOrDropsTheOldFile) {
  std::string c = boot_c();
  ASSERT_EQ(dos_write_file("C:\\CONFIG.SYS", "old"), 0);
  ASSERT_EQ(dos_write_file("C:\\CONFIG.$$$", "new"), 0);
  ASSERT_EQ(dos_write_file("C:\\TAKEN.BAK", "taken"), 0);
  EXPECT_EQ(dos_replace("C:\\CONFIG.$$$", "C:\\CONFIG.SYS", "C:\\TAKEN.BAK"), 5);
  EXPECT_EQ(read_host(c + "/CONFIG.SYS"), "old");
  ASSERT_EQ(dos_replace("C:\\CONFIG.$$$", "C:\\CONFIG.SYS", "C:\\CONFIG.BAK"), 0);
  EXPECT_EQ(read_host(c + "/CONFIG.SYS"), "new");
  EXPECT_EQ(read_host(c + "/CONFIG.BAK"), "old");
  EXPECT_FALSE(host_exists(c + "/CONFIG.$$$"));
  ASSERT_EQ(dos_replace("C:\\CONFIG.BAK", "C:\\CONFIG.SYS", nullptr), 0);
  EXPECT_EQ(read_host(c + "/CONFIG.SYS"), "old");
  EXPECT_FALSE(host_exists(c + "/CONFIG.BAK"));
  ASSERT_EQ(dos_replace("C:\\TAKEN.BAK", "C:\\NEW.TXT", "C:\\X.BAK"), 0);
  EXPECT_EQ(read_host(c + "/NEW.TXT"), "taken");
  EXPECT_FALSE(host_exists(c + "/X.BAK"));
  EXPECT_EQ(dos_replace("C:\\NOSUCH.TXT", "C:\\NEW.TXT", nullptr), 2);
}

TEST_F(DosTest, DirectoriesRenameDeleteAndCurrentDirectory) {
  std::string c = boot_c();
  ASSERT_EQ(dos_mkdir("C:\\APP"), 0);
  EXPECT_EQ(dos_mkdir("C:\\app"), 5);
  ASSERT_EQ(dos_mkdir("C:\\APP\\BIN\\"), 0);
  ASSERT_EQ(dos_chdir("C:\\APP\\BIN"), 0);
  char cwd[64];
  ASSERT_EQ(dos_getcwd(0, cwd), 0);
  EXPECT_STREQ(cwd, "APP\\BIN");
  ASSERT_EQ(dos_write_file("TOOL.EXE", "t"), 0);
  EXPECT_TRUE(host_exists(c + "/APP/BIN/TOOL.EXE"));
  EXPECT_EQ(dos_chdir("NOSUCH"), 3);
  EXPECT_EQ(dos_chdir("TOOL.EXE"), 3);

  // Rename moves a file to another directory; never onto an existing name.
  ASSERT_EQ(dos_write_file("C:\\OTHER.TXT", "o"), 0);
  EXPECT_EQ(dos_rename("TOOL.EXE", "C:\\OTHER.TXT"), 5);
  ASSERT_EQ(dos_rename("TOOL.EXE", "..\\tool2.exe"), 0);
  EXPECT_TRUE(host_exists(c + "/APP/TOOL2.EXE"));
  EXPECT_EQ(dos_rename("C:\\APP\\BIN", "C:\\BIN"), 5);  // directories stay in place
  EXPECT_EQ(dos_rename("NOSUCH.TXT", "X.TXT"), 2);

  EXPECT_EQ(dos_rmdir("C:\\APP\\BIN"), 16);  // the current directory
  EXPECT_EQ(dos_rmdir("C:\\APP"), 16);
  ASSERT_EQ(dos_chdir("\\"), 0);
  EXPECT_EQ(dos_rmdir("C:\\APP"), 5);  // not empty
  ASSERT_EQ(dos_rmdir("C:\\APP\\BIN"), 0);
  EXPECT_EQ(dos_delete("C:\\APP"), 5);
  ASSERT_EQ(dos_delete("C:\\APP\\TOOL2.EXE"), 0);
  EXPECT_EQ(dos_delete("C:\\APP\\TOOL2.EXE"), 2);
  ASSERT_EQ(dos_rmdir("C:\\APP"), 0);
  EXPECT_FALSE(host_exists(c + "/APP"));
}

TEST_F(DosTest, DrivesCurrentDirectoryAndEnvironment) {
  std::string a = dir("a"), c = dir("c"), d = dir("d");
  ::mkdir((d + "/WORK").c_str(), 0755);
  pc::Description desc;
  desc.mounts = {mount('C', c), mount('D', d), mount('A', a)};
  desc.cd = "D:\\work";
  desc.env = {{"CONFIG", "Menu1"}, {"PATH", "C:\\DOS"}};
  desc.dosMajor = 3;
  desc.dosMinor = 30;
  boot(desc);
  EXPECT_EQ(dos_get_drive(), 3);
  char cwd[64];
  ASSERT_EQ(dos_getcwd(4, cwd), 0);
  EXPECT_STREQ(cwd, "WORK");
  EXPECT_EQ(dos_getcwd(6, cwd), 15);
  EXPECT_EQ(dos_set_drive(25), 5);  // the last drive, at least E:
  EXPECT_EQ(dos_get_drive(), 3);    // Z: is not there
  dos_set_drive(0);
  EXPECT_EQ(dos_get_drive(), 0);
  EXPECT_STREQ(dos_getenv("config"), "Menu1");
  EXPECT_STREQ(dos_getenv("COMSPEC"), "C:\\COMMAND.COM");
  EXPECT_STREQ(dos_getenv("PATH"), "C:\\DOS");
  EXPECT_EQ(dos_getenv("NOSUCH"), nullptr);
  uint8_t major = 0, minor = 0;
  dos_version(&major, &minor);
  EXPECT_EQ(major, 3);
  EXPECT_EQ(minor, 30);
  EXPECT_NE(dos_psp_segment(), 0);

  // Without --cd the PC starts on A:, else on the first drive there is.
  desc.cd.clear();
  desc.mounts = {mount('D', d), mount('C', c)};
  desc.env.clear();
  boot(desc);
  EXPECT_EQ(dos_get_drive(), 3);
  EXPECT_STREQ(dos_getenv("PATH"), "");
}

TEST_F(DosTest, FreeSpaceFigureAndAFullDisk) {
  std::string c = dir("c"), d = dir("d");
  pc::Description desc;
  desc.mounts = {mount('C', c, "", false, 3000), mount('D', d)};
  boot(desc);
  auto free_bytes = [](uint8_t drive) -> int64_t {
    uint16_t spc = 0, fr = 0, bps = 0, total = 0;
    if (dos_free_space(drive, &spc, &fr, &bps, &total) != 0) return -1;
    EXPECT_LE(fr, total);
    return int64_t(spc) * fr * bps;
  };
  EXPECT_EQ(free_bytes(3), 2560);  // whole 512-byte clusters of 3000
  int16_t h;
  ASSERT_EQ(dos_create("C:\\BIG.DAT", 0, &h), 0);
  std::string block(2000, 'x');
  uint16_t done = 0;
  ASSERT_EQ(dos_write(h, block.data(), 2000, &done), 0);
  EXPECT_EQ(done, 2000);
  EXPECT_EQ(free_bytes(3), 512);
  // Only what fits is written; DOS reports the short count, not an error.
  ASSERT_EQ(dos_write(h, block.data(), 2000, &done), 0);
  EXPECT_EQ(done, 1000);
  EXPECT_EQ(free_bytes(3), 0);
  ASSERT_EQ(dos_write(h, block.data(), 10, &done), 0);
  EXPECT_EQ(done, 0);
  // Overwriting inside the file takes no space.
  ASSERT_EQ(dos_seek(h, 0, DOS_SEEK_SET, nullptr), 0);
  ASSERT_EQ(dos_write(h, block.data(), 100, &done), 0);
  EXPECT_EQ(done, 100);
  dos_close(h);
  EXPECT_EQ(dostest::read_host(c + "/BIG.DAT").size(), 3000u);
  ASSERT_EQ(dos_delete("C:\\BIG.DAT"), 0);
  EXPECT_EQ(free_bytes(3), 2560);

  // From the host, capped at what DOS can report.
  struct statvfs v;
  ASSERT_EQ(::statvfs(d.c_str(), &v), 0);
  int64_t host = int64_t(v.f_bavail) * int64_t(v.f_frsize);
  int64_t got = free_bytes(4);
  EXPECT_LE(got, 2147450880);
  if (host >= 2147450880) {
    EXPECT_EQ(got, 2147450880);
  } else {
    EXPECT_NEAR(double(got), double(host), 65536.0 * 2);
  }
  EXPECT_EQ(free_bytes(7), -1);
}

}  // namespace

// What this layer remembers of the host's directories gives way to changes
// made behind its back: names added by the host, in any case, after the
// layer's own creates in the same directory and after its own lookups.
TEST_F(DosTest, HostChangesBetweenCallsAreSeen) {
  std::string c = boot_c();
  ASSERT_EQ(dos_mkdir("C:\\APP"), 0);
  ASSERT_EQ(dos_write_file("C:\\APP\\OWN.TXT", "own"), 0);
  EXPECT_EQ(dos_read_all("C:\\APP\\LATE.TXT"), "<open failed>");
  write_host(c + "/APP/late.txt", "late");
  // A later tick of the host's clock: the directory's mtime moves on.
  struct timespec later[2] = {{0, UTIME_OMIT}, {time(nullptr) + 5, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (c + "/APP").c_str(), later, 0), 0);
  EXPECT_EQ(dos_read_all("C:\\APP\\LATE.TXT"), "late");
  // A directory the host made under a walked one, and a file in it.
  ::mkdir((c + "/APP/sub").c_str(), 0755);
  write_host(c + "/APP/sub/deep.txt", "deep");
  later[1].tv_sec += 5;
  ASSERT_EQ(::utimensat(AT_FDCWD, (c + "/APP").c_str(), later, 0), 0);
  EXPECT_EQ(dos_read_all("C:\\APP\\SUB\\DEEP.TXT"), "deep");
  // Removed by the host: gone for DOS too.
  ::unlink((c + "/APP/late.txt").c_str());
  EXPECT_EQ(dos_read_all("C:\\APP\\LATE.TXT"), "<open failed>");
  DosFind f;
  EXPECT_EQ(dos_find_first("C:\\APP\\LATE.*", 0, &f), 18);
}
