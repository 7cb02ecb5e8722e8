// FAT images as the PC's disks, against Debian's mtools and fsck.fat: what
// mformat and mcopy make reads back through DOS, what DOS writes reads back
// through mtools and passes fsck.fat, and broken images are refused.
#include <sys/stat.h>
#include <utime.h>

#include <cstring>

#include "platform/pc/dos/fat_image.h"
#include "tests/unit/platform/pc/dos/dos_fixture.h"

namespace dostest {
namespace {

using testsupport::run;

// Each test makes a FAT image on the host with format(), fills it with mcopy(), mounts it with
// boot_image() and works on it through DOS calls. What DOS wrote is checked from the host side by
// fsck_clean(), mtype() or a plain read of the image, and only after TearDown(). One test walks
// the whole geometry table, while the others pick an entry by index. The partition test wraps a
// formatted volume in a disk of its own, and the last test damages single bytes or sizes before
// opening.
struct Geometry {
  const char* name;
  std::vector<std::string> format;  // mformat's size arguments
  int fatBits;
  int rootEntries;
};

// The order counts: other tests take entries 0 (360k), 3 (1440k) and 5 (the hard disk) by index.
// The hard disk is 40960 sectors of 512 bytes, 20 MB, and is the one FAT16 entry.
const Geometry kGeometries[] = {
    {"360k", {"-f", "360"}, 12, 112},   {"720k", {"-f", "720"}, 12, 112},
    {"1200k", {"-f", "1200"}, 12, 224}, {"1440k", {"-f", "1440"}, 12, 224},
    {"2880k", {"-f", "2880"}, 12, 240}, {"hard20m", {"-T", "40960", "-h", "4", "-s", "32"}, 16, 512},
};

class DosImage : public DosTest {
 protected:
  void SetUp() override {
    DosTest::SetUp();
    // Set before the first mtools call, so that the tools skip most of their own sanity checks on
    // the images.
    setenv("MTOOLS_SKIP_CHECK", "1", 1);
  }

  testsupport::RunResult mtool(const std::string& tool, std::vector<std::string> args) {
    // args is a by-value copy, so putting the program path in front leaves the caller's list
    // alone.
    args.insert(args.begin(), "/usr/bin/" + tool);
    return run(args);
  }

  // An image of this geometry with label, made by mformat.
  std::string format(const Geometry& g, const std::string& label) {
    // The file name depends on the geometry alone, so formatting the same geometry again within a
    // test reuses the path.
    std::string img = tmp + "/" + g.name + ".img";
    std::vector<std::string> args = {"-C", "-i", img, "-v", label};
    args.insert(args.end(), g.format.begin(), g.format.end());
    args.push_back("::");
    auto r = mtool("mformat", args);
    EXPECT_EQ(r.status, 0) << r.err;
    return img;
  }

  void mcopy(const std::string& img, const std::string& host, const std::string& dos) {
    // -m keeps the host file's modification time, which the date checks need. A failed ASSERT here
    // leaves only this helper; the calling test runs on.
    auto r = mtool("mcopy", {"-m", "-i", img, host, "::" + dos});
    ASSERT_EQ(r.status, 0) << r.err;
  }

  std::string mtype(const std::string& img, const std::string& dos) {
    // The target "-" sends the file to standard output. A failure comes back as text, so the
    // caller's comparison fails and shows the tool's message.
    auto r = mtool("mcopy", {"-n", "-i", img, "::" + dos, "-"});
    return r.status == 0 ? r.out : "<mcopy failed: " + r.err + ">";
  }

  void fsck_clean(const std::string& img) {
    // -n makes the check read-only: damage gives a non-zero status instead of being repaired,
    // which would hide it.
    auto r = run({"/sbin/fsck.fat", "-n", img});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
  }

  void boot_image(char letter, const std::string& img, bool readOnly = false) {
    pc::Description d;
    d.mounts.push_back(mount(letter, img, "", readOnly));
    boot(d);
  }

  static std::string pattern(size_t n, uint32_t seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
      // The same seed gives the same bytes, and a shorter string is a prefix of a longer one. The
      // unsigned arithmetic wraps by definition, and the byte is taken from bits 16 to 23 because
      // the low bits of such a generator repeat quickly.
      seed = seed * 1103515245u + 12345u;
      s[i] = char(seed >> 16);
    }
    return s;
  }
};

// A date DOS packs: 1994-06-01 12:00:00 local time.
constexpr uint16_t kDate = uint16_t((14 << 9) | (6 << 5) | 1), kTime = uint16_t(12 << 11);

TEST_F(DosImage, ReadsWhatMtoolsMakesAndMtoolsReadsWhatItWrites) {
  for (const Geometry& g : kGeometries) {
    SCOPED_TRACE(g.name);
    // A label has eight characters of name and three of extension: "KIT DISK" fills the first part
    // and " 1" falls into the second, hence "KIT DISK. 1" below.
    std::string img = format(g, "KIT DISK 1");
    std::string big = pattern(100000, 7), small = "hello, disk\r\n";
    write_host(tmp + "/BIG.BIN", big);
    write_host(tmp + "/SMALL.TXT", small);
    // Only the second field, the modification time, matters. kDate is 14 * 512 + 6 * 32 + 1 =
    // 7361, with years counted from 1980, and kTime is 12 * 2048 = 24576; the search must return
    // these same numbers.
    struct utimbuf old = {0, pc::dos::unpack_time(kDate, kTime)};
    ::utime((tmp + "/SMALL.TXT").c_str(), &old);
    ASSERT_EQ(mtool("mmd", {"-i", img, "::SUB"}).status, 0);
    mcopy(img, tmp + "/BIG.BIN", "SUB/BIG.BIN");
    mcopy(img, tmp + "/SMALL.TXT", "SMALL.TXT");
    ASSERT_EQ(mtool("mattrib", {"-i", img, "+r", "+h", "::SMALL.TXT"}).status, 0);

    boot_image('A', img);
    DosFind f;
    ASSERT_EQ(dos_find_first("A:\\*.*", DOS_ATTR_VOLUME, &f), 0);
    EXPECT_STREQ(f.name, "KIT DISK. 1");  // name and extension, as for a host label
    EXPECT_EQ(dos_read_all("A:\\SUB\\BIG.BIN"), big);
    EXPECT_EQ(dos_read_all("a:\\small.txt"), small);
    ASSERT_EQ(dos_find_first("A:\\SMALL.TXT", 0, &f), 18) << "hidden files need the hidden bit";
    ASSERT_EQ(dos_find_first("A:\\SMALL.TXT", DOS_ATTR_HIDDEN, &f), 0);
    EXPECT_EQ(f.attributes, DOS_ATTR_READONLY | DOS_ATTR_HIDDEN | DOS_ATTR_ARCHIVE);
    EXPECT_EQ(f.date, kDate);
    EXPECT_EQ(f.time, kTime);
    EXPECT_EQ(f.size, small.size());
    ASSERT_EQ(dos_find_first("A:\\SUB\\*.*", DOS_ATTR_DIRECTORY, &f), 0);
    EXPECT_STREQ(f.name, ".");

    // Free space as mtools counts it.
    uint16_t spc, freeClusters, bps, total;
    // Drives count from 1 here, so 1 is A:.
    ASSERT_EQ(dos_free_space(1, &spc, &freeClusters, &bps, &total), 0);
    std::string mdir = mtool("mdir", {"-i", img, "::"}).out;
    std::string freeText;
    size_t at = mdir.rfind(" bytes free");
    ASSERT_NE(at, std::string::npos) << mdir;
    // Steps back to the start of the line holding the total. mdir groups the digits with spaces,
    // so only the digits are kept.
    size_t from = mdir.rfind('\n', at) + 1;
    for (char c : mdir.substr(from, at - from))
      if (c >= '0' && c <= '9') freeText += c;
    EXPECT_EQ(uint64_t(freeClusters) * spc * bps, std::stoull(freeText));

    // Writes: a file grown past many clusters and cut again, a directory,
    // a rename into it, a deletion, attributes and a date.
    std::string grown = pattern(70000, 9);
    // 70000 bytes are more than a 16-bit count can hold, so the file is written as 30000 bytes and
    // then grown by 40000 at its end.
    ASSERT_EQ(dos_write_file("A:\\NEW.DAT", grown.substr(0, 30000)), 0);
    int16_t h;
    ASSERT_EQ(dos_open("A:\\NEW.DAT", DOS_OPEN_READWRITE, &h), 0);
    int32_t pos;
    ASSERT_EQ(dos_seek(h, 0, DOS_SEEK_END, &pos), 0);
    uint16_t done;
    ASSERT_EQ(dos_write(h, grown.data() + 30000, 40000, &done), 0);
    // Set after the last write, and it must survive the close: mdir is expected to show this date
    // at the end.
    ASSERT_EQ(dos_set_file_time(h, kDate, kTime), 0);
    ASSERT_EQ(dos_close(h), 0);
    ASSERT_EQ(dos_mkdir("A:\\SUB\\DEEP"), 0);
    ASSERT_EQ(dos_write_file("A:\\SUB\\DEEP\\CUT.TXT", pattern(5000, 3)), 0);
    ASSERT_EQ(dos_open("A:\\SUB\\DEEP\\CUT.TXT", DOS_OPEN_WRITE, &h), 0);
    ASSERT_EQ(dos_seek(h, 100, DOS_SEEK_SET, &pos), 0);
    // A write of zero bytes cuts the file at the current position, here from 5000 bytes to 100.
    ASSERT_EQ(dos_write(h, "", 0, &done), 0);
    ASSERT_EQ(dos_close(h), 0);
    ASSERT_EQ(dos_write_file("A:\\MOVE.ME", "moved"), 0);
    ASSERT_EQ(dos_rename("A:\\MOVE.ME", "A:\\SUB\\MOVED.TXT"), 0);
    ASSERT_EQ(dos_delete("A:\\SUB\\BIG.BIN"), 0);
    ASSERT_EQ(dos_set_attributes("A:\\NEW.DAT", DOS_ATTR_READONLY | DOS_ATTR_SYSTEM), 0);
    EXPECT_EQ(dos_delete("A:\\NEW.DAT"), 5);
    // Called by hand for each geometry, ahead of the host-side checks. googletest calls it once
    // more after the test, so it must stand repeated calls.
    TearDown();

    fsck_clean(img);
    EXPECT_EQ(mtype(img, "NEW.DAT"), grown);
    EXPECT_EQ(mtype(img, "SUB/DEEP/CUT.TXT"), pattern(5000, 3).substr(0, 100));
    EXPECT_EQ(mtype(img, "SUB/MOVED.TXT"), "moved");
    std::string listing = mtool("mdir", {"-a", "-i", img, "::SUB"}).out;
    EXPECT_EQ(listing.find("BIG"), std::string::npos) << listing;
    EXPECT_NE(listing.find("DEEP"), std::string::npos) << listing;
    std::string attrs = mtool("mattrib", {"-i", img, "::NEW.DAT"}).out;
    EXPECT_NE(attrs.find("R"), std::string::npos) << attrs;
    EXPECT_NE(attrs.find("S"), std::string::npos) << attrs;
    EXPECT_NE(attrs.find("A"), std::string::npos) << attrs;
    EXPECT_NE(mtool("mdir", {"-a", "-i", img, "::NEW.DAT"}).out.find("1994-06-01  12:00"), std::string::npos);

    std::string error;
    auto image = pc::fat::Image::open(img, true, error);
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(image->fat_bits(), g.fatBits);
  }
}

TEST_F(DosImage, AFullRootRefusesTheNextFileAndAFullDiskWritesWhatFits) {
  const Geometry& g = kGeometries[0];  // 360k: 112 root entries, the label in one of them
  std::string img = format(g, "ROOT");
  boot_image('A', img);
  // The label takes one of the 112 entries, so 111 files, F0 to F110, fill the root.
  for (int i = 0; i < g.rootEntries - 1; ++i) {
    std::string name = "A:\\F" + std::to_string(i) + ".TXT";
    ASSERT_EQ(dos_write_file(name.c_str(), "x"), 0) << name;
  }
  int16_t h;
  EXPECT_EQ(dos_create("A:\\ONEMORE.TXT", 0, &h), 5);
  EXPECT_EQ(dos_mkdir("A:\\ONEMORE"), 5);
  // A subdirectory grows instead; room goes to 0 and a write stops there.
  ASSERT_EQ(dos_delete("A:\\F0.TXT"), 0);
  ASSERT_EQ(dos_mkdir("A:\\MANY"), 0);
  // With "." and ".." this makes 42 entries of 32 bytes, 1344 in all, more than the 1024-byte
  // cluster of a 360k disk, so the directory has to grow.
  for (int i = 0; i < 40; ++i) ASSERT_EQ(dos_write_file(("A:\\MANY\\G" + std::to_string(i)).c_str(), "y"), 0);
  uint16_t spc, freeClusters, bps, total;
  ASSERT_EQ(dos_free_space(1, &spc, &freeClusters, &bps, &total), 0);
  // Measured before FILL exists. Its entry still fits in the directory's second cluster and an
  // empty file owns no cluster, so all of this room is left for its data.
  uint32_t room = uint32_t(freeClusters) * spc * bps;
  ASSERT_EQ(dos_create("A:\\MANY\\FILL", 0, &h), 0);
  std::string block(60000, 'z');
  uint32_t written = 0;
  // Starts non-zero to enter the loop. A full disk is no error: the call succeeds with a short
  // count, and a count of 0 ends the loop.
  uint16_t done = 1;
  while (done > 0 && dos_write(h, block.data(), uint16_t(block.size()), &done) == 0) written += done;
  dos_close(h);
  EXPECT_EQ(written, room);
  ASSERT_EQ(dos_free_space(1, &spc, &freeClusters, &bps, &total), 0);
  EXPECT_EQ(freeClusters, 0);
  TearDown();
  fsck_clean(img);
  EXPECT_EQ(mtype(img, "MANY/FILL").size(), room);
}

// A hard disk with a partition table, as other emulators make them: the
// first FAT partition is the drive.
TEST_F(DosImage, APartitionedHardDiskIsItsFirstFatPartition) {
  std::string vol = format(kGeometries[5], "PARTED");
  write_host(tmp + "/OLD.TXT", "from mtools");
  mcopy(vol, tmp + "/OLD.TXT", "OLD.TXT");
  std::string volume = read_host(vol);
  // The volume starts at sector 63; the sectors before it hold the partition table and are
  // otherwise zero.
  std::string disk(63 * 512, '\0');
  uint32_t sectors = uint32_t(volume.size() / 512);
  // The first of the four table entries: active flag, a FAT16 type, start sector 63 and the sector
  // count, low byte first. The cylinder/head/sector fields stay zero, so the partition must be
  // found by its sector numbers.
  char* entry = &disk[446];
  entry[0] = char(0x80);
  entry[4] = 0x06;
  entry[8] = 63;
  for (int i = 0; i < 4; ++i) entry[12 + i] = char(sectors >> (8 * i));
  disk[510] = 0x55;
  disk[511] = char(0xAA);
  std::string img = tmp + "/parted.img";
  write_host(img, disk + volume);
  boot_image('C', img);
  EXPECT_EQ(dos_read_all("C:\\OLD.TXT"), "from mtools");
  ASSERT_EQ(dos_write_file("C:\\NEW.TXT", "from DOS"), 0);
  DosFind f;
  ASSERT_EQ(dos_find_first("C:\\*.*", DOS_ATTR_VOLUME, &f), 0);
  EXPECT_STREQ(f.name, "PARTED");
  TearDown();
  // mtools takes a byte offset after "@@": 63 * 512 = 32256.
  EXPECT_EQ(mtype(img + "@@32256", "NEW.TXT"), "from DOS");
  // Writing to the drive must leave everything ahead of the partition unchanged.
  EXPECT_EQ(read_host(img).substr(0, 63 * 512), disk);
}

TEST_F(DosImage, AReadOnlyImageRaisesWriteProtectAndIsLeftAsItWas) {
  std::string img = format(kGeometries[3], "RO");
  // Taken before booting, so a write made merely by mounting would show up too.
  std::string before = read_host(img);
  boot_image('B', img, true);
  EXPECT_EQ(dos_write_file("B:\\X.TXT", "x"), 19);
  EXPECT_EQ(Critical::get().calls, 1);
  EXPECT_EQ(Critical::get().di, 0);  // write-protected
  EXPECT_EQ(Critical::get().al, 1);  // drive B:
  TearDown();
  EXPECT_EQ(read_host(img), before);
}

// Broken images: a reason when they are opened, "drive not ready" through
// DOS, and never a crash.
TEST_F(DosImage, BrokenImagesAreRefusedWithAReason) {
  struct Case {
    const char* name;
    void (*damage)(std::string& bytes);
    const char* reason;
  };
  // 1.44 MB layout: FAT at 512, root at 512 * 19, data (cluster 2) at 512 * 33.
  auto fat12 = [](std::string& b, uint32_t c, uint32_t v) {
    // Two 12-bit entries share three bytes. Cluster 3 starts at 512 + 9 / 2 = 516 and, being odd,
    // uses the upper 12 bits; the low four belong to cluster 2 and are kept. Only the first FAT
    // copy is changed.
    size_t at = 512 + c * 3 / 2;
    uint32_t w = uint8_t(b[at]) | uint8_t(b[at + 1]) << 8;
    w = c & 1 ? (w & 0xF) | v << 4 : (w & 0xF000) | v;
    b[at] = char(w);
    b[at + 1] = char(w >> 8);
  };
  // The damage functions are plain function pointers, so their lambdas cannot capture; a static
  // can be used without capturing.
  static decltype(fat12) setFat = fat12;
  // A.TXT runs 2, 3, 4. Pointing 3 back to 2 makes a loop, and 0xFEF (4079) lies past the last
  // cluster, 2848. The root holds the label, A.TXT and B.TXT, so the last case changes B.TXT's
  // start cluster from 5 to 2, which A.TXT owns.
  const Case cases[] = {
      {"truncated", [](std::string& b) { b.resize(b.size() / 2); }, "truncated"},
      {"too short", [](std::string& b) { b.resize(100); }, "too short"},
      {"no boot sector", [](std::string& b) { std::memset(&b[0], 0, 512); }, "bytes per sector"},
      {"sectors per cluster", [](std::string& b) { b[13] = 3; }, "sectors per cluster"},
      {"loop", [](std::string& b) { setFat(b, 3, 2); }, "loops"},
      {"off the disk", [](std::string& b) { setFat(b, 3, 0xFF0 - 1); }, "broken"},
      {"cross-linked", [](std::string& b) { b[512 * 19 + 2 * 32 + 26] = 2; }, "cross-linked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string img = format(kGeometries[3], "BAD");
    write_host(tmp + "/A.TXT", std::string(1500, 'a'));  // clusters 2..4
    write_host(tmp + "/B.TXT", "b");                     // cluster 5
    mcopy(img, tmp + "/A.TXT", "A.TXT");
    mcopy(img, tmp + "/B.TXT", "B.TXT");
    std::string bytes = read_host(img);
    c.damage(bytes);
    write_host(img, bytes);
    std::string error;
    EXPECT_FALSE(pc::fat::Image::open(img, false, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    boot_image('A', img);
    // Clears what the previous case recorded, so the code checked below comes from this image.
    Critical::get() = Critical();
    // B.TXT's own chain is intact in several cases, yet it cannot be opened: one fault makes the
    // whole image unusable.
    EXPECT_EQ(dos_read_all("A:\\B.TXT"), "<open failed>");
    EXPECT_EQ(Critical::get().di, 2);  // drive not ready
    TearDown();
  }
}

}  // namespace
}  // namespace dostest
