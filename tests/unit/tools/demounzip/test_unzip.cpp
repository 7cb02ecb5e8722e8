// The core of the demo's PKUNZIP.COM on the host, over a drive kept in
// memory: archives made by Debian's zip come out as they went in, and
// unsafe names and damaged archives are refused with nothing written.
#include "tools/demounzip/unzip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/archives.h"
#include "tests/support/process.h"

namespace {

using demounzip::Options;
using demounzip::Status;
using testsupport::Bytes;

// The date and time are the DOS words handed over at close; the -n option compares them with those
// of the archive member.
struct File {
  std::string data;
  uint16_t date = 0, time = 0;
};

// A DOS drive in memory: files and directories by their DOS path.
struct Drive {
  Bytes archive;
  std::map<std::string, File> files;
  std::set<std::string> dirs;
  // Data gathers here and reaches the files map only at close, so a file still being written is
  // not visible on the drive.
  std::map<int, std::pair<std::string, std::string>> open;  // handle: path, data
  // DOS gives handles 0 to 4 to the standard devices, so the first file a program opens gets 5.
  int nextHandle = 5;
  std::string said;
  bool diskFull = false;

  // The callbacks capture nothing and find their drive through the context pointer, so the Drive
  // must stay in place while its Io is in use.
  static Drive& of(void* c) { return *static_cast<Drive*>(c); }

  demounzip::Io io() {
    demounzip::Io io{};
    io.context = this;
    io.archiveSize = uint32_t(archive.size());
    io.read_at = [](void* c, uint32_t offset, uint8_t* buffer, uint16_t count) -> int {
      Bytes& a = of(c).archive;
      // Reading exactly at the end gives 0 bytes and only an offset beyond it is an error. In a
      // 100-byte archive, 512 bytes asked at offset 90 give 10.
      if (offset > a.size()) return -1;
      size_t n = std::min<size_t>(count, a.size() - offset);
      memcpy(buffer, a.data() + offset, n);
      return int(n);
    };
    io.file_time = [](void* c, const char* path, uint16_t* date, uint16_t* time) -> int {
      // Here 1 means found and 0 missing, unlike the callbacks below where 0 is success. Paths are
      // compared exactly, including case.
      auto it = of(c).files.find(path);
      if (it == of(c).files.end()) return 0;
      *date = it->second.date, *time = it->second.time;
      return 1;
    };
    io.make_dir = [](void* c, const char* path) -> int {
      // Making a directory that already exists succeeds, and a missing parent is not noticed.
      of(c).dirs.insert(path);
      return 0;
    };
    io.create = [](void* c, const char* path) -> int {
      Drive& d = of(c);
      d.open[d.nextHandle] = {path, ""};
      return d.nextHandle++;
    };
    io.write = [](void* c, int handle, const uint8_t* data, uint16_t count) -> int {
      // A full disk is reported before anything is appended, so the failed write leaves no part of
      // its data.
      if (of(c).diskFull) return -1;
      of(c).open.at(handle).second.append(reinterpret_cast<const char*>(data), count);
      return 0;
    };
    io.close = [](void* c, int handle, uint16_t date, uint16_t time) -> int {
      Drive& d = of(c);
      // The binding copies the pair, so path and data outlive the erase that follows.
      auto [path, data] = d.open.at(handle);
      d.open.erase(handle);
      d.files[path] = File{data, date, time};
      return 0;
    };
    io.remove = [](void* c, const char* path) -> int { return of(c).files.erase(path) ? 0 : -1; };
    io.rename = [](void* c, const char* from, const char* to) -> int {
      Drive& d = of(c);
      auto it = d.files.find(from);
      // Like DOS, renaming onto an existing file fails, so replacing one takes a remove first.
      if (it == d.files.end() || d.files.count(to)) return -1;
      // Inserting into a map leaves its iterators valid, so the entry can be copied first and
      // erased after.
      d.files[to] = it->second;
      d.files.erase(it);
      return 0;
    };
    io.say = [](void* c, const char* text) { of(c).said += text; };
    return io;
  }

  // The options stand in the order -d, -o, -n: keep directories, overwrite, replace older files.
  // The target ends in a backslash because member names are joined straight onto it.
  Status unzip(const Options& o = {true, true, false}, const char* target = "C:\\OUT\\") {
    return demounzip::unzip_archive(io(), target, o);
  }
};

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The running number makes each line different while most of it repeats, which gives deflate long
// matches. 3000 lines come to roughly 110,000 bytes.
std::string text_lines(int n) {
  std::string s;
  for (int i = 0; i < n; ++i)
    s += "note " + std::to_string(i % 97) + " of the starfield, line " + std::to_string(i) + "\r\n";
  return s;
}

// A fixed seed gives the same bytes on every run. The top byte is taken because the low bits of
// such a generator repeat after a short cycle, and zip could then compress them.
std::string noise(size_t n) {
  std::string s(n, 0);
  uint32_t x = 12345;
  for (char& c : s) c = char((x = x * 1103515245u + 12345u) >> 24);
  return s;
}

// Debian's zip over the files given (name, data), with its options.
Bytes zip_of(const std::vector<std::pair<std::string, std::string>>& files, const std::string& option = "") {
  testsupport::TempDir dir("demounzip");
  std::vector<std::string> argv = {ZIP_PROGRAM, "-q", "-X", "-r"};
  if (!option.empty()) argv.push_back(option);
  // The archive lies beside the "in" directory, so zip does not pick it up as a member. Its path
  // must be absolute, since the working directory changes before zip runs.
  argv.push_back(dir.file("A.ZIP"));
  for (const auto& [name, data] : files) {
    // A trailing slash marks a directory. Names must not be empty, or back() is undefined.
    if (name.back() == '/') dir.mkdir("in/" + name);
    else dir.write("in/" + name, data);
  }
  argv.push_back(".");
  // zip names members relative to its working directory.
  std::string cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.file("in"));
  testsupport::RunResult r = testsupport::run(argv);
  // The working directory belongs to the whole process, so it is put back before the result is
  // looked at.
  std::filesystem::current_path(cwd);
  // ASSERT needs a function that returns void, so a failure is only noted here and the archive is
  // read anyway.
  EXPECT_EQ(r.status, 0) << "zip failed (Debian package zip): " << r.err;
  return bytes_of(dir.read("A.ZIP"));
}

// Reads four bytes lowest first at every position, so 04034B50h matches the bytes 50 4B 03 04.
// Adding 4 to i, not subtracting it from the size, keeps inputs under four bytes from wrapping.
// The first match wins, which suits archives of one member.
size_t find(const Bytes& b, uint32_t signature, size_t from = 0) {
  for (size_t i = from; i + 4 <= b.size(); ++i)
    if ((b[i] | b[i + 1] << 8 | b[i + 2] << 16 | uint32_t(b[i + 3]) << 24) == signature) return i;
  return std::string::npos;
}

// Overwrites in place, low byte first, with no bounds check; the field must already exist.
void put16(Bytes& b, size_t at, uint16_t v) { b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8); }
void put32(Bytes& b, size_t at, uint32_t v) { put16(b, at, uint16_t(v)), put16(b, at + 2, uint16_t(v >> 16)); }

// The CRC-32 that zip uses, worked out bit by bit and apart from the code under test. The text
// 123456789 gives CBF43926h.
uint32_t crc_of(const std::string& s) {
  uint32_t c = 0xFFFFFFFF;
  for (unsigned char ch : s) {
    c ^= ch;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return c ^ 0xFFFFFFFF;
}

// One member whose data is the raw deflate stream given: a stored
// member of our archive maker with its method, size and CRC set after.
Bytes deflated_member(const Bytes& stream, const std::string& expanded) {
  Bytes zip = testsupport::make_zip({{"DATA.TXT", std::string(stream.begin(), stream.end())}});
  // Method, CRC and expanded size stand in both the local header and the directory and are set
  // alike in both, so that only the stream can be at fault. The packed size stays as made: it is
  // the length of the stream.
  size_t local = find(zip, 0x04034B50), central = find(zip, 0x02014B50);
  put16(zip, local + 8, 8), put16(zip, central + 10, 8);
  put32(zip, local + 14, crc_of(expanded)), put32(zip, central + 16, crc_of(expanded));
  put32(zip, local + 22, uint32_t(expanded.size())), put32(zip, central + 24, uint32_t(expanded.size()));
  return zip;
}

TEST(DemoUnzip, ExpandsWhatDebiansZipMakes) {
  const std::vector<std::pair<std::string, std::string>> files = {
      {"TUTORIAL.TXT", text_lines(3000)},  // past the 32 KB window, long matches
      {"RANDOM.BIN", noise(70000)},        // stored blocks inside deflate
      {"EMPTY.TXT", ""},
      {"SUB/", ""},
      {"SUB/DEEP/KEYS.TXT", "F1 help\r\n"},
  };
  struct Case {
    const char* name;
    std::string zipOption;
  } cases[] = {{"deflated", ""}, {"stored", "-0"}, {"strongest", "-9"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drive d;
    d.archive = zip_of(files, c.zipOption);
    ASSERT_EQ(d.unzip(), demounzip::UNZIP_OK) << d.said;
    // Five entries go in, but SUB/ is a directory; the empty file counts.
    EXPECT_EQ(d.files.size(), 4u) << d.said;
    for (const auto& [name, data] : files) {
      if (name.back() == '/') continue;
      std::string path = "C:\\OUT\\" + name;
      for (char& ch : path)
        if (ch == '/') ch = '\\';
      ASSERT_TRUE(d.files.count(path)) << path;
      EXPECT_EQ(d.files[path].data, data) << path;
    }
    EXPECT_TRUE(d.dirs.count("C:\\OUT\\SUB\\DEEP")) << d.said;
  }

  // Without -d the directories are dropped.
  Drive flat;
  flat.archive = zip_of(files);
  ASSERT_EQ(flat.unzip({false, true, false}), demounzip::UNZIP_OK) << flat.said;
  EXPECT_EQ(flat.files.count("C:\\OUT\\KEYS.TXT"), 1u);
  EXPECT_EQ(flat.dirs.count("C:\\OUT\\SUB"), 0u);
}

TEST(DemoUnzip, TheDemosArchiveGoesWhereTheInstallerAsks) {
  Drive d;
  d.archive = bytes_of(testsupport::read_file(DEMO_TUTORIAL_ZIP));
  ASSERT_EQ(d.unzip({true, true, false}, "C:\\STARNOTE\\"), demounzip::UNZIP_OK) << d.said;
  EXPECT_EQ(d.files.count("C:\\STARNOTE\\TUTORIAL.TXT"), 1u);
  // The exact size ties this test to the demo's KEYS.TXT and changes when that file is edited.
  EXPECT_EQ(d.files["C:\\STARNOTE\\KEYS.TXT"].data.size(), 51u);
  EXPECT_NE(d.said.find(" Inflating: C:\\STARNOTE\\TUTORIAL.TXT"), std::string::npos) << d.said;
}

TEST(DemoUnzip, RefusesNamesThatLeaveTheTarget) {
  // A ".." part is refused even where the path would end inside the target, as in SUB\..\EVIL.TXT.
  // Also refused are names with a root or drive, empty parts, parts made only of dots, spaces,
  // control characters and wildcards.
  const char* unsafe[] = {"../EVIL.TXT",
                          "SUB/../../EVIL.TXT",
                          "/EVIL.TXT",
                          "\\EVIL.TXT",
                          "C:EVIL.TXT",
                          "C:\\EVIL.TXT",
                          "SUB\\..\\EVIL.TXT",
                          "..",
                          ".",
                          "SUB//EVIL.TXT",
                          "SUB/./X.TXT",
                          "",
                          "A\tB.TXT",
                          "A?.TXT",
                          "...",
                          "SUB/.../X.TXT",
                          ".. ",
                          "A B.TXT"};
  for (const char* name : unsafe) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(demounzip::is_safe_name(name));
    // A sound member first: nothing at all is written.
    Drive d;
    d.archive = testsupport::make_zip({{"GOOD.TXT", "fine"}, {name, "gotcha"}});
    EXPECT_EQ(d.unzip(), demounzip::UNZIP_UNSAFE_NAME);
    // An empty drive although the first member is sound means that all names are checked before
    // the first file is made.
    EXPECT_TRUE(d.files.empty());
    EXPECT_TRUE(d.dirs.empty());
    EXPECT_NE(d.said.find("PKUNZIP: unsafe member name"), std::string::npos) << d.said;
  }
  // Both kinds of slash separate parts, a trailing one names a directory, and dots within a name
  // are allowed.
  for (const char* name : {"A.TXT", "SUB/A.TXT", "SUB\\A.TXT", "SUB/", "A..B", "SUB/DEEP/"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(demounzip::is_safe_name(name));
  }
}

TEST(DemoUnzip, RefusesDamagedArchivesAndKeepsTheOldFile) {
  const std::string text = text_lines(800);
  const Bytes good = zip_of({{"DATA.TXT", text}});
  const size_t local = find(good, 0x04034B50), central = find(good, 0x02014B50), end = find(good, 0x06054B50);
  // A local header is 30 bytes, then come the name and the extra field, whose lengths stand at 26
  // and 28. Only their low bytes are read, enough for lengths under 256. DATA.TXT without an extra
  // field puts the data at local + 38.
  const size_t data = local + 30 + good[local + 26] + good[local + 28];
  struct Case {
    const char* name;
    Bytes archive;
    Status status;
  };
  std::vector<Case> cases;
  // Takes the good archive by copy and alters a single byte, so each case has one cause.
  auto changed = [&](const char* name, size_t at, uint8_t value, Status s) {
    Bytes b = good;
    b[at] = value;
    cases.push_back({name, b, s});
  };
  changed("crc in the directory", central + 16, uint8_t(good[central + 16] ^ 1), demounzip::UNZIP_DAMAGED);
  changed("a byte of the data", data + 40, uint8_t(good[data + 40] ^ 0x55), demounzip::UNZIP_DAMAGED);
  changed("size in the directory", central + 24, uint8_t(good[central + 24] ^ 4), demounzip::UNZIP_DAMAGED);
  changed("local header signature", local, 'X', demounzip::UNZIP_DAMAGED);
  // Byte 19 of the end record is the top byte of the directory offset. 7Fh there makes it about 2
  // GB, far past the end; the next two cases do the same to other 32-bit fields.
  changed("directory offset past the end", end + 19, 0x7F, demounzip::UNZIP_DAMAGED);
  changed("local offset past the end", central + 45, 0x7F, demounzip::UNZIP_DAMAGED);
  changed("packed size past the end", central + 23, 0x7F, demounzip::UNZIP_DAMAGED);
  // Bit 0 of the flags marks an encrypted member. That and an unknown method are reported as
  // unsupported, not as damage.
  changed("encrypted", central + 8, uint8_t(good[central + 8] | 1), demounzip::UNZIP_UNSUPPORTED);
  changed("method 12", central + 10, 12, demounzip::UNZIP_UNSUPPORTED);
  cases.push_back({"cut in half", Bytes(good.begin(), good.begin() + long(good.size() / 2)), demounzip::UNZIP_DAMAGED});
  cases.push_back({"not a zip", bytes_of(text), demounzip::UNZIP_DAMAGED});
  cases.push_back({"empty", {}, demounzip::UNZIP_DAMAGED});
  // Hand-made streams: the reserved block type, a match before the start,
  // a stored block whose length check fails, and a stream cut short.
  cases.push_back({"block type 3", deflated_member({0x07, 0x00}, "x"), demounzip::UNZIP_DAMAGED});
  // Bits are read lowest first: 1 is the final block, 01 the fixed codes, 0000010 a match of
  // length 4, and 00000 distance 1. Nothing has been put out yet, so there is no byte to copy
  // from.
  cases.push_back({"distance too far", deflated_member({0x03, 0x01, 0x00}, "aaaa"), demounzip::UNZIP_DAMAGED});
  // The length is 0001h, so its complement should be FFFEh, not FFFFh.
  cases.push_back(
      {"stored length check", deflated_member({0x01, 0x01, 0x00, 0xFF, 0xFF, 'a'}, "a"), demounzip::UNZIP_DAMAGED});
  // 4Bh holds the block header and the first five of the eight bits of "a", so the input ends
  // inside a code.
  cases.push_back({"stream cut short", deflated_member({0x4B}, "a"), demounzip::UNZIP_DAMAGED});
  // This stream expands to "aa" while the headers promise one byte.
  cases.push_back(
      {"more data than the size", deflated_member({0x4B, 0x4C, 0x04, 0x00}, "a"), demounzip::UNZIP_DAMAGED});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drive d;
    // The default options overwrite, so the old file survives only if the new data is checked
    // before it takes the name.
    d.files["C:\\OUT\\DATA.TXT"] = File{"the old one", 1, 1};
    d.archive = c.archive;
    EXPECT_EQ(d.unzip(), c.status) << d.said;
    // One file left means that a partly written temporary file was removed after the failure.
    EXPECT_EQ(d.files.size(), 1u) << "the temporary file is left: " << d.said;
    EXPECT_EQ(d.files["C:\\OUT\\DATA.TXT"].data, "the old one");
    EXPECT_NE(d.said.find("PKUNZIP: "), std::string::npos);
  }

  // The hand-made streams themselves are sound when they are right.
  Drive ok;
  ok.archive = deflated_member({0x4B, 0x04, 0x00}, "a");
  EXPECT_EQ(ok.unzip(), demounzip::UNZIP_OK) << ok.said;
  EXPECT_EQ(ok.files["C:\\OUT\\DATA.TXT"].data, "a");

  Drive full;
  full.archive = good;
  full.diskFull = true;
  EXPECT_EQ(full.unzip(), demounzip::UNZIP_CANNOT_WRITE) << full.said;
  EXPECT_TRUE(full.files.empty());
}

TEST(DemoUnzip, OverwriteOptions) {
  // The member has date 2000h and time 1000h. The existing files share that time, so the date
  // alone decides; DOS date words keep the year in the high bits and compare in order of time.
  Bytes zip = testsupport::make_zip({{"NOTE.TXT", "new", 0x2000, 0x1000}});
  struct Case {
    const char* name;
    Options options;
    uint16_t existingDate;
    std::string expected;
  } cases[] = {
      {"neither keeps it", {true, false, false}, 0x1000, "old"},
      {"-o replaces", {true, true, false}, 0x3000, "new"},
      {"-n replaces an older file", {true, false, true}, 0x1000, "new"},
      {"-n keeps a newer file", {true, false, true}, 0x3000, "old"},
      {"-n keeps the same date", {true, false, true}, 0x2000, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drive d;
    d.archive = zip;
    d.files["C:\\OUT\\NOTE.TXT"] = File{"old", c.existingDate, 0x1000};
    EXPECT_EQ(d.unzip(c.options), demounzip::UNZIP_OK) << d.said;
    EXPECT_EQ(d.files["C:\\OUT\\NOTE.TXT"].data, c.expected);
    EXPECT_EQ(d.files.size(), 1u);
  }
}

}  // namespace
