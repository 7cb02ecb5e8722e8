// expand_package on the emulated PC: packages made by the kit and by
// StormLib's implode, parts on later disks, the overwrite rules, each
// failure with its message and answer, and damaged packages.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "install/copy/expand.h"
#include "install/copy/copy_common.h"
#include "install/copy/install_loop.h"
#include "install/copy/package_format.h"
#include "install/base/state.h"
#include "platform/dos.h"
#include "tests/unit/dcl/dcl_testkit.h"
#include "tests/unit/install/copy/package_fixture.h"
#include "tools/kit/package_tool.h"

namespace fs = std::filesystem;

namespace pkgtest {
namespace {

const uint16_t kDate = (14 << 9) | (3 << 5) | 15;  // 1994-03-15
const uint16_t kTime = (12 << 11) | (30 << 5);     // 12:30:00

kit::PackInput input(const std::string& name, const Bytes& data, uint16_t attributes = 0x20, uint16_t date = kDate,
                     uint16_t time = kTime) {
  kit::PackInput in;
  in.memberName = name;
  in.data = data;
  in.attributes = attributes;
  in.date = date;
  in.time = time;
  return in;
}

// The usual three members: text, a binary in a subdirectory, an empty file.
std::vector<kit::PackInput> sample_inputs() {
  return {input("README.TXT", dcltest::make_text(30000)), input("SUB\\DATA.BIN", dcltest::make_binary(20000), 0x21),
          input("EMPTY.DAT", {}, 0x22, kDate, kTime + 1)};
}

std::vector<kit::Part> pack(const std::vector<kit::PackInput>& inputs, std::vector<uint64_t> sizes = {}) {
  kit::PackOptions o;
  o.partSizes = std::move(sizes);
  std::vector<kit::Part> parts;
  EXPECT_EQ(kit::build_package(inputs, o, "APP.PAK", parts), "");
  return parts;
}

std::string as_string(const Bytes& b) { return std::string(b.begin(), b.end()); }

void set32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

constexpr size_t kFirstEntry = PACKAGE_HEADER_SIZE;

// The "FILE: " lines of the log so far.
std::string file_lines() {
  std::string out, log = g_state.logPending.c_str();
  size_t at = 0;
  while ((at = log.find("FILE: ", at)) != std::string::npos) {
    size_t end = log.find('\n', at);
    out += log.substr(at, end - at) + ";";
    at = end;
  }
  return out;
}

class Expand : public PcTest {
 public:
  // Part k goes on disk k.
  void place(const std::vector<kit::Part>& parts) {
    for (size_t k = 0; k < parts.size(); ++k) put(disk(int(k) + 1) + "/" + parts[k].name, parts[k].bytes);
  }
  // A package on disk 1 with a table of the disks' rows around it;
  // kNoPackage when it is no package.
  static constexpr int kNoPackage = -2;
  int expand(int overwrite = OVERWRITE_YES, uint16_t attributes = 0) {
    int result = 0;
    int status = run([&] {
      result = open_package("A:\\APP.PAK") ? expand_package("C:\\APP\\APP.PAK", overwrite, attributes, 0) : kNoPackage;
    });
    return status == -1 ? result : 100 + status;
  }
  void disk_rows(int disks) {
    std::vector<Row> table = {{0, "APP.PAK"}};
    for (int n = 2; n <= disks; ++n) {
      table.push_back({1, "Disk " + std::to_string(n), 0, 1, "DISK" + std::to_string(n)});
      table.push_back({0, n == 2 ? "APP.002" : "APP.003"});
    }
    rows(table);
  }
  int count(const std::string& line) {
    int n = 0;
    for (const std::string& l : trace_lines()) n += l == line;
    return n;
  }
  // Every file under C: that is not below C:\APP.
  std::vector<std::string> outside_app() {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(c())) {
      std::string rel = fs::relative(e.path(), c()).string();
      if (rel != "APP" && rel.rfind("APP/", 0) != 0) out.push_back(rel);
    }
    return out;
  }
  std::string app(const std::string& rel) { return c() + "/APP/" + rel; }
  // expand() for a run that is to end in the fatal exit: its message is on
  // standard output (the script does not count as loaded).
  int expand_capturing(std::string* out, int overwrite = OVERWRITE_YES) {
    g_state.scriptLoaded = 0;
    testing::internal::CaptureStdout();
    int r = expand(overwrite);
    *out = testing::internal::GetCapturedStdout();
    return r;
  }
  // Temporary member files left anywhere on C:.
  std::vector<std::string> temporary_files() {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(c()))
      if (e.path().filename().string().rfind("~PKG", 0) == 0) out.push_back(e.path().string());
    return out;
  }
};

TEST_F(Expand, KitPackageExpandsByteForByteWithDatesAndAttributes) {
  auto inputs = sample_inputs();
  place(pack(inputs));
  ASSERT_EQ(expand(), 0);
  EXPECT_EQ(slurp(app("README.TXT")), as_string(inputs[0].data));
  EXPECT_EQ(slurp(app("SUB/DATA.BIN")), as_string(inputs[1].data));
  EXPECT_TRUE(exists(app("EMPTY.DAT")));
  EXPECT_EQ(slurp(app("EMPTY.DAT")), "");
  uint16_t date = 0, time = 0;
  ASSERT_TRUE(stamp("C:\\APP\\EMPTY.DAT", &date, &time));
  EXPECT_EQ(date, kDate);
  EXPECT_EQ(time, kTime + 1);
  EXPECT_EQ(attributes("C:\\APP\\SUB\\DATA.BIN"), 0x21);
  EXPECT_EQ(attributes("C:\\APP\\EMPTY.DAT"), 0x22);
  EXPECT_EQ(attributes("C:\\APP\\README.TXT"), 0x20);
  EXPECT_EQ(file_lines(), "FILE: C:\\APP\\README.TXT;FILE: C:\\APP\\SUB\\DATA.BIN;FILE: C:\\APP\\EMPTY.DAT;");
}

TEST_F(Expand, RowAttributesReplaceTheMembersOwn) {
  place(pack(sample_inputs()));
  ASSERT_EQ(expand(OVERWRITE_YES, 0x01), 0);
  for (const char* f : {"C:\\APP\\README.TXT", "C:\\APP\\SUB\\DATA.BIN", "C:\\APP\\EMPTY.DAT"})
    EXPECT_EQ(attributes(f), 0x01) << f;
}

// Members imploded by StormLib in every literal mode and dictionary size,
// put into a package by hand.
TEST_F(Expand, StormLibStreamsExpandByteForByte) {
  Bytes package(PACKAGE_HEADER_SIZE);
  std::vector<std::pair<std::string, Bytes>> members;
  int k = 0;
  for (unsigned mode : {0u, 1u})
    for (unsigned dict : {1024u, 2048u, 4096u}) {
      Bytes data = mode ? dcltest::make_text(9000 + k * 1000, k + 1) : dcltest::make_binary(9000 + k * 1000, k + 1);
      Bytes packed;
      ASSERT_EQ(dcltest::storm_implode(data, mode, dict, packed), 0u);
      PackageEntry e{};
      std::snprintf(e.memberName, sizeof e.memberName, "M%d.DAT", k++);
      e.memberAttributes = 0x20;
      e.packedSize = uint32_t(packed.size());
      e.memberDate = kDate;
      e.memberTime = kTime;
      uint8_t entry[PACKAGE_ENTRY_SIZE];
      package_format_entry(e, entry);
      package.insert(package.end(), entry, entry + sizeof entry);
      package.insert(package.end(), packed.begin(), packed.end());
      members.emplace_back(e.memberName, data);
    }
  PackageHeader h{};
  h.magic = PACKAGE_MAGIC;
  h.partKind = PACKAGE_PART_FIRST;
  h.memberCount = uint16_t(members.size());
  package_format_header(h, package.data());
  put(disk(1) + "/APP.PAK", package);
  ASSERT_EQ(expand(), 0);
  for (const auto& [name, data] : members) EXPECT_EQ(slurp(app(name)), as_string(data)) << name;
}

// The data of SUB\DATA.BIN starts on disk 1 and ends on disk 2: one prompt,
// and the install loop skips the row of the part it consumed.
TEST_F(Expand, PartsOnLaterDisksWithOnePromptEach) {
  auto inputs = sample_inputs();
  inputs[1].data = dcltest::make_random(20000);
  auto parts = pack(inputs, {9000, 9000, 40000});
  ASSERT_EQ(parts.size(), 3u);
  place(parts);
  disk_rows(3);
  keys("<Swap A> <Enter> <Swap A> <Enter>");
  install_files();
  EXPECT_EQ(slurp(app("README.TXT")), as_string(inputs[0].data));
  EXPECT_EQ(slurp(app("SUB/DATA.BIN")), as_string(inputs[1].data));
  EXPECT_TRUE(exists(app("EMPTY.DAT")));
  EXPECT_EQ(count("beep"), 2);
  EXPECT_EQ(count("disk A 2"), 1);
  EXPECT_EQ(count("disk A 3"), 1);
  // The parts themselves were not copied as files.
  EXPECT_FALSE(exists(app("APP.002")));
  EXPECT_FALSE(exists(app("APP.003")));
  EXPECT_EQ(is_continuation_name("app.002"), 1);
  EXPECT_EQ(is_continuation_name("APP.003"), 1);
  EXPECT_EQ(is_continuation_name("APP.PAK"), 0);
  EXPECT_EQ(installIndex, g_state.fileCount);
  // The package's row is kept as installed, the disk rows it passed as they were.
  EXPECT_STREQ(g_state.files.get(0).name.c_str(), "APP.PAK");
  for (int row : {1, 3}) {
    FileEntry disk = g_state.files.get(row);
    EXPECT_EQ(disk.kind, FILE_KIND_DISK) << row;
    ASSERT_NE(disk.checkFile, nullptr) << row;
    EXPECT_STREQ(disk.checkFile->c_str(), row == 1 ? "DISK2" : "DISK3");
  }
}

TEST_F(Expand, NextPartAskedForAgainUntilItIsThere) {
  auto inputs = sample_inputs();
  place(pack(inputs, {16000}));
  rows({{0, "APP.PAK"}, {1, "Disk 2"}, {0, "APP.002"}});
  // The first key comes with disk 1 still in the drive.
  keys("<Enter> <Swap A> <Enter>");
  EXPECT_EQ(expand(), 0);
  EXPECT_EQ(slurp(app("SUB/DATA.BIN")), as_string(inputs[1].data));
  EXPECT_EQ(count("beep"), 2);
}

// Existing C:\APP\README.TXT ("old", 1994-03-15 12:30) against the member.
struct OverwriteCase {
  const char* name;
  int overwrite;
  uint16_t memberDate, memberTime;
  const char* keys;
  bool replaced;
};

class Overwrite : public Expand, public testing::WithParamInterface<OverwriteCase> {};

TEST_P(Overwrite, PolicyPerMember) {
  const OverwriteCase& p = GetParam();
  Bytes fresh = dcltest::make_text(5000);
  // The member's data spans the parts: skipping it must still land on the
  // next entry, on disk 2.
  auto parts = pack(
      {input("README.TXT", dcltest::make_random(3000), 0x20, p.memberDate, p.memberTime), input("NEXT.TXT", fresh)},
      {2000});
  place(parts);
  rows({{0, "APP.PAK"}, {1, "Disk 2"}, {0, "APP.002"}, {1, "Disk 3"}, {0, "APP.003"}});
  put(app("README.TXT"), "old", host_time(kDate, kTime));
  keys(std::string(p.keys) + " <Swap A> <Enter> <Swap A> <Enter>");
  ASSERT_EQ(expand(p.overwrite), 0);
  EXPECT_EQ(slurp(app("README.TXT")) != "old", p.replaced);
  EXPECT_EQ(slurp(app("NEXT.TXT")), as_string(fresh));
  EXPECT_EQ(file_lines(),
            p.replaced ? "FILE: C:\\APP\\README.TXT;FILE: C:\\APP\\NEXT.TXT;" : "FILE: C:\\APP\\NEXT.TXT;");
}

INSTANTIATE_TEST_SUITE_P(Rules, Overwrite,
                         testing::Values(OverwriteCase{"no", OVERWRITE_NO, kDate + 1, kTime, "", false},
                                         OverwriteCase{"yes", OVERWRITE_YES, kDate - 1, kTime, "", true},
                                         OverwriteCase{"ask_yes", OVERWRITE_ASK, kDate, kTime, "y", true},
                                         OverwriteCase{"ask_no", OVERWRITE_ASK, kDate, kTime, "x n", false},
                                         OverwriteCase{"new_equal", OVERWRITE_NEW, kDate, kTime, "", false},
                                         OverwriteCase{"new_later_time", OVERWRITE_NEW, kDate, kTime + 1, "", true},
                                         OverwriteCase{"new_later_date", OVERWRITE_NEW, kDate + 1, 0, "", true},
                                         OverwriteCase{"new_older", OVERWRITE_NEW, kDate - 1, kTime + 5, "", false}),
                         [](const testing::TestParamInfo<OverwriteCase>& i) { return std::string(i.param.name); });

// A member cut off on the way (the destination full, the source disk
// gone and Abort chosen) leaves the user's old file as it was, no partial
// or temporary file, and no log line for it.
TEST_F(Expand, MemberCutOffLeavesTheOldFile) {
  const struct {
    const char* name;
    int64_t freeOnC;
    const char* keys;
  } cases[] = {
      {"destination_full", 40000, "y"},
      {"source_disk_gone_then_abort", -1, "<Eject A> y a"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    start(k.freeOnC);
    fs::remove_all(c() + "/APP");
    auto inputs = sample_inputs();
    place(pack(inputs));
    put(app("SUB/DATA.BIN"), "old");
    keys(k.keys);
    std::string out;
    EXPECT_EQ(expand_capturing(&out, OVERWRITE_ASK), 101) << out;
    EXPECT_TRUE(slurp(app("README.TXT")) == as_string(inputs[0].data));
    EXPECT_EQ(slurp(app("SUB/DATA.BIN")), "old");
    EXPECT_FALSE(exists(app("EMPTY.DAT")));
    EXPECT_EQ(temporary_files(), std::vector<std::string>{});
    EXPECT_EQ(file_lines().find("DATA.BIN"), std::string::npos);
  }
}

// On a nearly full disk a member that does not fit beside the old file is
// written over it, in its space.
TEST_F(Expand, NearlyFullDiskExpandsOverTheOldFile) {
  start(2000);
  Bytes data = dcltest::make_binary(20000);
  place(pack({input("SUB\\DATA.BIN", data)}));
  put(app("SUB/DATA.BIN"), std::string(20000, 'o'));
  g_state.progressTotal = 1000000;
  ASSERT_EQ(expand(OVERWRITE_YES), 0);
  EXPECT_TRUE(slurp(app("SUB/DATA.BIN")) == as_string(data));
  EXPECT_EQ(temporary_files(), std::vector<std::string>{});
  EXPECT_EQ(file_lines(), "FILE: C:\\APP\\SUB\\DATA.BIN;");
  // The bytes of the copy that did not fit are not counted.
  EXPECT_EQ(g_state.progressDone, 20000);
}

// A drive error while a member is read offers Abort/Retry as a plain copy
// does; Retry with the disk back goes on where the read stopped.
TEST_F(Expand, DriveErrorWhileReadingOffersRetry) {
  auto inputs = sample_inputs();
  // More than the reads before the question take in.
  inputs[1].data = dcltest::make_binary(80000);
  place(pack(inputs));
  put(app("SUB/DATA.BIN"), "old");
  keys("<Eject A> y");
  EXPECT_EQ(expand(OVERWRITE_ASK), 103);
  EXPECT_NE(screen_text().find(" Drive not ready error reading drive A. Abort, Retry ? "), std::string::npos)
      << screen_text();
  EXPECT_EQ(slurp(app("SUB/DATA.BIN")), "old");

  start();
  fs::remove_all(c() + "/APP");
  place(pack(inputs));
  put(app("SUB/DATA.BIN"), "old");
  keys("<Eject A> y <Disk A 1> r");
  ASSERT_EQ(expand(OVERWRITE_ASK), 0);
  EXPECT_TRUE(slurp(app("SUB/DATA.BIN")) == as_string(inputs[1].data));
  EXPECT_TRUE(exists(app("EMPTY.DAT")));
  EXPECT_EQ(temporary_files(), std::vector<std::string>{});
  EXPECT_EQ(file_lines(), "FILE: C:\\APP\\README.TXT;FILE: C:\\APP\\SUB\\DATA.BIN;FILE: C:\\APP\\EMPTY.DAT;");
}

TEST_F(Expand, YesReplacesAReadOnlyFile) {
  place(pack({input("README.TXT", to_bytes("new"))}));
  put(app("README.TXT"), "old");
  ASSERT_EQ(dos_set_attributes("C:\\APP\\README.TXT", 0x01), 0);
  ASSERT_EQ(expand(OVERWRITE_YES), 0);
  EXPECT_EQ(slurp(app("README.TXT")), "new");
}

TEST_F(Expand, ProgressCountsExpandedAndSkippedBytes) {
  auto inputs = sample_inputs();
  place(pack(inputs));
  put(app("README.TXT"), std::string(777, 'x'));
  g_state.progressTotal = 1000000;
  ASSERT_EQ(expand(OVERWRITE_NO), 0);
  EXPECT_EQ(g_state.progressDone, int32_t(777 + inputs[1].data.size()));
}

TEST_F(Expand, NoPackageIsLeftToTheCopy) {
  put(disk(1) + "/APP.PAK", "just a text file that is long enough to hold a header, and more text here");
  EXPECT_EQ(expand(), kNoPackage);
  Bytes wrongKind = pack(sample_inputs())[0].bytes;
  wrongKind[18] = PACKAGE_PART_NEXT;
  put(disk(1) + "/APP.PAK", wrongKind);
  EXPECT_EQ(expand(), kNoPackage);
  EXPECT_FALSE(exists(app("")));
  EXPECT_EQ(is_spanning_package("A:\\APP.PAK"), 0);
}

TEST_F(Expand, SpanningPackagesAreRecognised) {
  auto parts = pack(sample_inputs(), {16000});
  place(parts);
  put(disk(1) + "/ONE.PAK", pack(sample_inputs())[0].bytes);
  put(disk(1) + "/APP.002", parts[1].bytes);
  put(disk(1) + "/SHORT.PAK", Bytes(parts[0].bytes.begin(), parts[0].bytes.begin() + 57));
  EXPECT_EQ(is_spanning_package("A:\\APP.PAK"), 1);
  EXPECT_EQ(is_spanning_package("A:\\ONE.PAK"), 0);
  EXPECT_EQ(is_spanning_package("A:\\APP.002"), 0);
  EXPECT_EQ(is_spanning_package("A:\\SHORT.PAK"), 0);
  EXPECT_EQ(is_spanning_package("A:\\NONE.PAK"), 0);
}

// A package that ends before its members do is an error with its message,
// not a package passed over.
TEST_F(Expand, MissingEntriesEndTheRunWithTheirMessage) {
  std::string out;
  // A member passed over under NO whose data runs past the last part.
  auto past = pack(sample_inputs())[0].bytes;
  set32(past, kFirstEntry + 136, 0x7FFFFFFF);
  put(disk(1) + "/APP.PAK", past);
  put(app("README.TXT"), "keep");
  EXPECT_EQ(expand_capturing(&out, OVERWRITE_NO), 101);
  EXPECT_NE(out.find("Reading file error: A:\\APP.PAK "), std::string::npos) << out;
  EXPECT_EQ(slurp(app("README.TXT")), "keep");

  // Three members announced, two there, no next part.
  auto single = pack(sample_inputs())[0].bytes;
  single[16] = 4;
  put(disk(1) + "/APP.PAK", single);
  EXPECT_EQ(expand_capturing(&out), 101);
  EXPECT_NE(out.find("Reading file error: A:\\APP.PAK"), std::string::npos) << out;
  EXPECT_TRUE(exists(app("EMPTY.DAT")));

  // The next part holds its header and less than an entry.
  auto parts = pack({input("A.TXT", to_bytes("a")), input("B.TXT", to_bytes("b"))});
  Bytes& first = parts[0].bytes;
  std::memcpy(&first[0], "APP.002", 8);
  first[16] = 3;
  Bytes second(PACKAGE_HEADER_SIZE + 100, 0);
  PackageHeader h{};
  h.magic = PACKAGE_MAGIC;
  h.partKind = PACKAGE_PART_NEXT;
  package_format_header(h, second.data());
  place({parts[0], {"APP.002", second}});
  rows({{0, "APP.PAK"}, {1, "Disk 2"}});
  keys("<Swap A> <Enter>");
  EXPECT_EQ(expand_capturing(&out), 101);
  EXPECT_NE(out.find("Reading file error: A:\\APP.002"), std::string::npos) << out;
}

// Bad compressed data ends the run with its message; the user's old file
// stays as it was and no partial member is left.
TEST_F(Expand, CorruptStreamIsAnErrorAndLeavesTheOldFile) {
  auto parts = pack({input("README.TXT", dcltest::make_text(20000)), input("B.TXT", to_bytes("b"))});
  Bytes& b = parts[0].bytes;
  // From here on only literals: the stream never reaches its end marker.
  uint32_t size = uint32_t(b[kFirstEntry + 136] | b[kFirstEntry + 137] << 8);
  for (size_t i = 2000; i < kFirstEntry + PACKAGE_ENTRY_SIZE + size; ++i) b[i] = 0;
  place(parts);
  put(app("README.TXT"), "keep");
  std::string out;
  EXPECT_EQ(expand_capturing(&out), 101);
  EXPECT_NE(out.find(" Invalid compressed file A:\\APP.PAK \n"), std::string::npos) << out;
  EXPECT_EQ(slurp(app("README.TXT")), "keep");
  EXPECT_FALSE(exists(app("B.TXT")));
  EXPECT_EQ(temporary_files(), std::vector<std::string>{});
  EXPECT_EQ(file_lines(), "");
}

// The fatal exits end the program with status 1 and their message (shown
// on standard output before the script counts as loaded).
struct FatalCase {
  const char* name;
  std::function<void(Expand&)> setup;
  const char* message;
};

class Fatal : public Expand, public testing::WithParamInterface<FatalCase> {};

TEST_P(Fatal, EndsWithItsMessage) {
  g_state.scriptLoaded = 0;
  GetParam().setup(*this);
  testing::internal::CaptureStdout();
  int r = expand();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(r, 101);
  EXPECT_NE(out.find(GetParam().message), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Failures, Fatal,
                         testing::Values(FatalCase{"next_part_with_wrong_part_kind",
                                                   [](Expand& t) {
                                                     auto parts = pack(sample_inputs(), {16000});
                                                     parts[1].bytes[18] = PACKAGE_PART_FIRST;
                                                     t.place(parts);
                                                     t.rows({{0, "APP.PAK"}, {1, "Disk 2"}});
                                                     t.keys("<Swap A> <Enter>");
                                                   },
                                                   " Invalid compressed file A:\\APP.002 \n"},
                                         FatalCase{"destination_cannot_be_created",
                                                   [](Expand& t) {
                                                     t.place(pack(sample_inputs()));
                                                     fs::create_directories(t.app("README.TXT"));
                                                   },
                                                   " Cannot create file C:\\APP\\README.TXT "},
                                         FatalCase{"disk_full",
                                                   [](Expand& t) {
                                                     t.start(12000);
                                                     g_state.scriptLoaded = 0;
                                                     t.place(pack(sample_inputs()));
                                                   },
                                                   "  Writing disk error !!!\n"}),
                         [](const testing::TestParamInfo<FatalCase>& i) { return std::string(i.param.name); });

// Damaged packages: an error with its message, never a file outside
// C:\APP, never a partial member.
struct DamageCase {
  const char* name;
  std::function<void(std::vector<kit::Part>&)> damage;
  const char* message;  // of the fatal exit, or ""
};

void set_name(Bytes& part, size_t entryAt, const char* name) {
  std::memset(&part[entryAt], 0, PACKAGE_MEMBER_NAME_SIZE);
  std::memcpy(&part[entryAt], name, std::strlen(name));
}

const char kBadPackage[] = " Invalid compressed file A:\\APP.PAK \n";

class Damaged : public Expand, public testing::WithParamInterface<DamageCase> {};

TEST_P(Damaged, EndsTheRunAndStaysInside) {
  auto parts = pack({input("A.TXT", dcltest::make_text(3000)), input("B.TXT", dcltest::make_text(2000, 9))});
  GetParam().damage(parts);
  place(parts);
  rows({{0, "APP.PAK"}});
  keys(std::string(40, 'x'));
  std::string out;
  EXPECT_EQ(expand_capturing(&out), 101);
  EXPECT_EQ(outside_app(), std::vector<std::string>{});
  EXPECT_EQ(temporary_files(), std::vector<std::string>{});
  EXPECT_NE(out.find(GetParam().message), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Packages, Damaged,
    testing::Values(
        DamageCase{"truncated_entry", [](auto& p) { p[0].bytes.resize(p[0].bytes.size() - 2100); },
                   "Reading file error: A:\\APP.PAK"},
        // The stream ends long before the data its entry states.
        DamageCase{"stated_size_past_the_end", [](auto& p) { set32(p[0].bytes, kFirstEntry + 136, 0x7FFFFFFF); },
                   kBadPackage},
        DamageCase{"stated_size_too_small", [](auto& p) { set32(p[0].bytes, kFirstEntry + 136, 100); }, kBadPackage},
        // The stream's end code comes before the last byte of its data.
        DamageCase{"stream_ends_before_its_data",
                   [](auto& p) {
                     Bytes& b = p[0].bytes;
                     uint32_t size = uint32_t(b[kFirstEntry + 136] | b[kFirstEntry + 137] << 8);
                     b.insert(b.begin() + long(kFirstEntry + PACKAGE_ENTRY_SIZE + size), 1, 0xEE);
                     set32(b, kFirstEntry + 136, size + 1);
                   },
                   kBadPackage},
        DamageCase{"parent_directory", [](auto& p) { set_name(p[0].bytes, kFirstEntry, "..\\EVIL.TXT"); }, kBadPackage},
        DamageCase{"parent_inside", [](auto& p) { set_name(p[0].bytes, kFirstEntry, "SUB\\..\\..\\EVIL.TXT"); },
                   kBadPackage},
        DamageCase{"three_dots", [](auto& p) { set_name(p[0].bytes, kFirstEntry, "...\\EVIL.TXT"); }, kBadPackage},
        DamageCase{"leading_backslash", [](auto& p) { set_name(p[0].bytes, kFirstEntry, "\\EVIL.TXT"); }, kBadPackage},
        DamageCase{"leading_slash", [](auto& p) { set_name(p[0].bytes, kFirstEntry, "/EVIL.TXT"); }, kBadPackage},
        DamageCase{"drive", [](auto& p) { set_name(p[0].bytes, kFirstEntry, "C:EVIL.TXT"); }, kBadPackage},
        DamageCase{"drive_root", [](auto& p) { set_name(p[0].bytes, kFirstEntry, "C:\\EVIL.TXT"); }, kBadPackage},
        DamageCase{"device", [](auto& p) { set_name(p[0].bytes, kFirstEntry, "SUB\\CON.TXT"); }, kBadPackage},
        DamageCase{"empty_name", [](auto& p) { set_name(p[0].bytes, kFirstEntry, ""); }, kBadPackage},
        DamageCase{"unterminated_name",
                   [](auto& p) { std::memset(&p[0].bytes[kFirstEntry], 'A', PACKAGE_MEMBER_NAME_SIZE); }, kBadPackage},
        DamageCase{"next_part_with_a_path",
                   [](auto& p) {
                     std::memcpy(&p[0].bytes[0], "..\\X.002\0", 9);
                     p[0].bytes[16] = 9;  // more members than there are
                   },
                   "Reading file error: A:\\..\\X.002"}),
    [](const testing::TestParamInfo<DamageCase>& i) { return std::string(i.param.name); });

// Parts that name one another in a circle: the run records 19 part names,
// and the twentieth part is refused. A member skipped under NO whose
// stated size never comes to an end walks the circle.
TEST_F(Expand, MorePartsThanNamesAreRefused) {
  auto parts = pack({input("A.TXT", dcltest::make_text(3000))});
  std::memcpy(&parts[0].bytes[0], "APP.002", 8);
  set32(parts[0].bytes, kFirstEntry + 136, 1000000);
  put(app("A.TXT"), "keep");
  // APP.002 holds only its header and names itself.
  Bytes loop(PACKAGE_HEADER_SIZE);
  PackageHeader h{};
  std::strcpy(h.nextPart, "APP.002");
  h.magic = PACKAGE_MAGIC;
  h.partKind = PACKAGE_PART_NEXT;
  package_format_header(h, loop.data());
  put(disk(1) + "/APP.PAK", parts[0].bytes);
  put(disk(1) + "/APP.002", loop);
  rows({});
  std::string enters;
  for (int i = 0; i < 30; ++i) enters += "<Enter> ";
  keys(enters);
  std::string out;
  EXPECT_EQ(expand_capturing(&out, OVERWRITE_NO), 101);
  EXPECT_EQ(slurp(app("A.TXT")), "keep");
  EXPECT_EQ(count("beep"), 19);
  EXPECT_NE(out.find("Reading file error: A:\\APP.002"), std::string::npos) << out;
  EXPECT_EQ(is_continuation_name("APP.002"), 1);
}

TEST_F(Expand, KeysRunningOutInAPromptLoseNothingHeld) {
  place(pack(sample_inputs(), {16000}));
  rows({{0, "APP.PAK"}, {1, "Disk 2", 0, 1, "DISK2"}});
  // The program ends in the disk prompt; the guard lets go of the package.
  EXPECT_EQ(expand(), 103);
}

TEST(DirectoryOf, DriveAndDirectoryWithoutTheLastBackslash) {
  struct {
    const char* path;
    const char* want;
  } cases[] = {{"C:\\APP\\SUB\\X.DAT", "C:\\APP\\SUB"},
               {"C:\\X.DAT", "C:"},
               {"X.DAT", ""},
               {"C:X.DAT", "C:"},
               {"\\A\\B", "\\A"}};
  for (const auto& c : cases) {
    char out[64];
    directory_of(c.path, out, sizeof out);
    EXPECT_STREQ(out, c.want) << c.path;
  }
}

}  // namespace
}  // namespace pkgtest
