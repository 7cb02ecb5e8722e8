// Source files: store members and ordinary files, reads, seeks, lines,
// damaged stores and the two path builders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "install/base/source.h"
#include "install/base/state.h"
#include "platform/dos.h"
#include "tests/unit/install/base/pc_fixture.h"

using testpc::StoreMember;

namespace {

// The 7-byte buffer forces several reads: "hello store" comes as 7 bytes, then 4, then 0. A failed
// read (-1) ends the loop just as the end of the data does, so callers compare the text to notice
// it.
std::string read_all(SourceReader* r) {
  std::string out;
  char buf[7];
  for (;;) {
    int16_t n = source_read(r, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, size_t(n));
  }
  return out;
}

struct StoreTest : testing::Test {
  // Declared before pc, so the machine is destroyed first and its drive's directory is still there
  // while it shuts down.
  testpc::TempDir a;
  std::unique_ptr<testpc::Pc> pc;

  // Every test here calls this before its first source_open. The image has to be on the drive
  // before store_attach looks for it, and the drive needs the machine, hence the order write,
  // build, attach.
  void start(const std::string& image) {
    a.write("INSTALL.EXE", image);
    pc = std::make_unique<testpc::Pc>(testpc::describe({{'A', a.path}}));
    store_attach("A:\\INSTALL.EXE");
  }
};

TEST_F(StoreTest, MemberOpensThroughEveryPathForm) {
  start(testpc::build_store("MZ-program",
                            {{"SETUP.CFG", "TITLE \"x\"\n"}, {"README.TXT", "hello store", 0x1A2B, 0x3C4D, 0x21}}));
  for (const char* path : {"A:\\DATA\\README.TXT", "readme.txt", "C:README.TXT", "\\X\\Readme.Txt", "Z:\\readme.TXT"}) {
    SCOPED_TRACE(path);
    SourceReader* r = source_open(path);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->handle, -1);
    EXPECT_EQ(source_size(r), 11);
    uint16_t date = 0, time = 0;
    EXPECT_EQ(source_date_time(r, &date, &time), 0);
    EXPECT_EQ(date, 0x1A2B);
    EXPECT_EQ(time, 0x3C4D);
    EXPECT_EQ(r->attributes, 0x21);
    EXPECT_EQ(read_all(r), "hello store");
    source_close(r);
  }
  // Names that are not members go to the disk (where there is nothing).
  EXPECT_EQ(source_open("A:\\README"), nullptr);
  EXPECT_EQ(source_open("A:\\README.TX"), nullptr);
}

// Both readers work through one DOS handle, so each has to keep its own position and limit. The
// reads are interleaved to show that one does not move the other.
TEST_F(StoreTest, MemberReadsStopAtTheEndAndSeeksClamp) {
  start(testpc::build_store("MZ", {{"A.BIN", "0123456789"}, {"B.BIN", "abcdef"}}));
  SourceReader* r = source_open("A.BIN");
  SourceReader* other = source_open("B.BIN");  // shares the store handle
  ASSERT_NE(r, nullptr);
  ASSERT_NE(other, nullptr);
  char buf[64];
  EXPECT_EQ(source_read(r, buf, 4), 4);
  EXPECT_EQ(source_read(other, buf, 2), 2);
  EXPECT_EQ(std::string(buf, 2), "ab");
  // 60 bytes are asked for but 10 - 4 = 6 remain. Without the limit the read would run on into
  // bytes of the store that do not belong to the member.
  EXPECT_EQ(source_read(r, buf, 60), 6);
  EXPECT_EQ(std::string(buf, 6), "456789");
  EXPECT_EQ(source_read(r, buf, 60), 0);
  EXPECT_EQ(source_tell(r), 10);

  struct Seek {
    int32_t offset;
    int origin;
    int32_t expect;
  };
  // Each row starts where the one before left off: 3 from the start, then 2 from the current
  // position gives 5. Targets outside 0 to 10 are pulled to the nearer end, and the clamped
  // position is what the seek returns.
  for (const Seek& s : {Seek{-5, 0, 0}, Seek{110, 0, 10}, Seek{3, 0, 3}, Seek{2, 1, 5}, Seek{-100, 1, 0},
                        Seek{-4, 2, 6}, Seek{100, 2, 10}}) {
    EXPECT_EQ(source_seek(r, s.offset, s.origin), s.expect) << s.offset << " from " << s.origin;
    EXPECT_EQ(source_tell(r), s.expect);
  }
  source_seek(r, 8, 0);
  EXPECT_EQ(source_read(r, buf, 60), 2);
  EXPECT_EQ(std::string(buf, 2), "89");
  // The second reader goes on at its own offset 2, untouched by the seeks above.
  EXPECT_EQ(source_read(other, buf, 60), 4);
  EXPECT_EQ(std::string(buf, 4), "cdef");

  // Once the store is closed for good, its readers fail.
  storeDisabled = 1;
  store_close();
  EXPECT_EQ(source_read(r, buf, 1), -1);
  EXPECT_EQ(source_seek(r, 0, 0), -1);
  EXPECT_EQ(source_tell(r), -1);
  source_close(r);
  source_close(other);
}

TEST_F(StoreTest, StoreWinsUntilDisabledThenTheDiskIsRead) {
  a.write("README.TXT", "from the disk");
  start(testpc::build_store("MZ", {{"README.TXT", "from the store"}}));
  SourceReader* r = source_open("A:\\README.TXT");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(read_all(r), "from the store");
  source_close(r);

  storeDisabled = 1;
  store_close();
  r = source_open("A:\\README.TXT");
  ASSERT_NE(r, nullptr);
  // The same path now gives a real handle, which shows the bytes come from the drive.
  EXPECT_NE(r->handle, -1);
  EXPECT_EQ(source_size(r), 13);
  EXPECT_EQ(read_all(r), "from the disk");
  source_close(r);
}

TEST_F(StoreTest, WithoutAValidTrailerThereIsNoStore) {
  std::string image = testpc::build_store("MZ", {{"README.TXT", "from the store"}});
  // The trailer's last 8 bytes start with the offset of the first entry; the signature ends right
  // before them, at size - 9.
  image[image.size() - 9] = 'X';  // the signature's closing zero byte
  a.write("README.TXT", "disk");
  start(image);
  SourceReader* r = source_open("A:\\README.TXT");
  ASSERT_NE(r, nullptr);
  EXPECT_NE(r->handle, -1);
  EXPECT_EQ(read_all(r), "disk");
  source_close(r);
}

// FILE.TXT fits both patterns, so a null result comes from the wildcard itself and not from a lack
// of matching files. The plain open at the end proves the file is there.
TEST_F(StoreTest, WildcardsAreNeverOpenedFromTheDisk) {
  a.write("FILE.TXT", "x");
  start("MZ no store at all");
  EXPECT_EQ(source_open("A:\\*.TXT"), nullptr);
  EXPECT_EQ(source_open("A:\\FILE.T?T"), nullptr);
  SourceReader* r = source_open("A:\\FILE.TXT");
  ASSERT_NE(r, nullptr);
  source_close(r);
}

// Counts come back as int16_t, where 40000 would turn into -25536 and look like a failure. A large
// request must therefore return a smaller positive count and leave the rest to later reads.
TEST_F(StoreTest, LargeCountsNeverComeBackNegative) {
  std::string big(40000, 'x');
  a.write("BIG.DAT", big);
  start(testpc::build_store("MZ", {{"MEMBER.DAT", big}}));
  std::vector<char> buf(65535);
  for (const char* path : {"A:\\BIG.DAT", "MEMBER.DAT"}) {
    SourceReader* r = source_open(path);
    ASSERT_NE(r, nullptr) << path;
    int16_t n = source_read(r, buf.data(), 65535);
    EXPECT_GT(n, 0) << path;
    // Wider than the count, because the sum of 40000 does not fit in 16 bits.
    int32_t total = n;
    while ((n = source_read(r, buf.data(), 32768)) > 0) total += n;
    EXPECT_EQ(n, 0);
    EXPECT_EQ(total, 40000) << path;
    source_close(r);
  }
}

// Reads go to DOS in blocks: whatever mix of reads, lines and seeks the
// callers make, they get the file's bytes where they asked for them, from
// an ordinary file, a member, and a file opened again while held open.
TEST_F(StoreTest, MixedReadsSeeksAndLinesGiveTheBytesAsked) {
  std::string text;
  for (int i = 0; text.size() < 50000; ++i) text += "line " + std::to_string(i) + "\r\n";
  a.write("TEXT.DAT", text);
  start(testpc::build_store("MZ", {{"OTHER.DAT", "x"}, {"MEMBER.DAT", text}}));
  const int32_t size = int32_t(text.size());
  for (int pass = 0; pass < 3; ++pass) {
    const char* path = pass == 1 ? "MEMBER.DAT" : "A:\\TEXT.DAT";
    SCOPED_TRACE(path);
    source_hold_closed(pass == 2);
    SourceReader* r = source_open(path);
    ASSERT_NE(r, nullptr);
    if (pass == 2) {
      // Read a little, closed, opened again: from the start once more.
      char head[3];
      EXPECT_EQ(source_read(r, head, 3), 3);
      source_close(r);
      r = source_open(path);
      ASSERT_NE(r, nullptr);
    }
    int32_t at = 0;
    char line[161];
    for (int i = 0; i < 3; ++i) {
      ASSERT_NE(source_read_line(line, sizeof line, r), nullptr);
      size_t end = text.find('\n', size_t(at)) + 1;
      std::string want = text.substr(size_t(at), end - size_t(at));
      want.erase(want.find('\r'), 1);
      EXPECT_EQ(line, want);
      at = int32_t(end);
    }
    std::vector<char> buf(32767);
    struct Step {
      int32_t seek;  // -1: none
      int origin;
      uint16_t count;
    };
    for (const Step& st : {Step{-1, 0, 7}, Step{100, 0, 20000}, Step{-50, 1, 1}, Step{-1, 0, 32767},
                           Step{15872, 0, 15872}, Step{33000, 0, 600}, Step{0, 2, 10}, Step{-10, 2, 30}}) {
      if (st.seek != -1 || st.origin != 0) {
        int32_t from = st.origin == 0 ? 0 : st.origin == 1 ? at : size;
        at = from + st.seek;
        EXPECT_EQ(source_seek(r, st.seek, st.origin), at);
      }
      EXPECT_EQ(source_tell(r), at);
      int16_t n = source_read(r, buf.data(), st.count);
      int32_t want = std::min<int32_t>(st.count, size - at);
      ASSERT_EQ(n, want) << "at " << at;
      EXPECT_EQ(std::string(buf.data(), size_t(n)), text.substr(size_t(at), size_t(n))) << "at " << at;
      at += n;
    }
    EXPECT_EQ(source_read(r, buf.data(), 1), 0);
    EXPECT_EQ(source_size(r), size);
    source_close(r);
  }
  source_hold_closed(false);
}

// The same damage for every case: three members, then one patch.
struct Damage {
  const char* what;
  int patchEntry;  // entry whose field is patched
  size_t field;    // byte offset within the entry
  int32_t value;   // new value; kSelf = the entry's own offset, kFirst = entry 0's
  bool firstFound, secondFound, thirdFound;
};
// Stand for offsets known only once the image is built. The cases' literal values, such as -276 or
// -5, must differ from these three.
constexpr int32_t kSelf = -1000, kFirst = -1001, kPastEnd = -1002;

class DamagedStore : public StoreTest, public testing::WithParamInterface<Damage> {};

TEST_P(DamagedStore, DamageEndsTheWalkAndNothingPastItIsFound) {
  const Damage& d = GetParam();
  std::vector<int32_t> at;
  std::string image = testpc::build_store("MZ", {{"ONE.TXT", "1"}, {"TWO.TXT", "22"}, {"THREE.TXT", "333"}}, &at);
  int32_t value = d.value == kSelf      ? at[size_t(d.patchEntry)]
                  : d.value == kFirst   ? at[0]
                  : d.value == kPastEnd ? int32_t(image.size() + 10)
                                        : d.value;
  if (d.field == 20) {
    // A name that fills its 256 bytes without a zero.
    for (size_t i = 0; i < STORE_NAME_SIZE; ++i) image[size_t(at[size_t(d.patchEntry)]) + 20 + i] = 'N';
  } else if (d.patchEntry < 0) {
    testpc::patch32(image, image.size() - 8, uint32_t(value));  // the trailer's first entry
  } else {
    testpc::patch32(image, size_t(at[size_t(d.patchEntry)]) + d.field, uint32_t(value));
  }
  start(image);
  const char* names[] = {"ONE.TXT", "TWO.TXT", "THREE.TXT", "MISSING.TXT"};
  bool expect[] = {d.firstFound, d.secondFound, d.thirdFound, false};
  for (int i = 0; i < 4; ++i) {
    SourceReader* r = source_open(names[i]);
    EXPECT_EQ(r != nullptr, expect[i]) << d.what << ": " << names[i];
    if (r) {
      EXPECT_EQ(source_size(r), i + 1);
      source_close(r);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedStore,
                         testing::Values(Damage{"first entry past the end", -1, 0, kPastEnd, false, false, false},
                                         Damage{"first entry negative", -1, 0, -276, false, false, false},
                                         Damage{"next past the end", 0, 0, kPastEnd, false, false, false},
                                         Damage{"next negative", 1, 0, -5, true, false, false},
                                         Damage{"member size past the end", 1, 16, 0x7FFFFFF0, true, false, false},
                                         Damage{"negative member size", 0, 16, -2, false, false, false},
                                         Damage{"chain loops to its start", 2, 0, kFirst, true, true, true},
                                         Damage{"entry points at itself", 1, 0, kSelf, true, true, false},
                                         Damage{"name without its zero", 1, 20, 0, true, false, false}),
                         [](const testing::TestParamInfo<Damage>& info) {
                           std::string n = info.param.what;
                           for (char& c : n)
                             if (!isalnum((unsigned char)c)) c = '_';
                           return n;
                         });

// Lines of the same bytes, read from a disk file and from a store member.
struct LineCase {
  const char* what;
  std::string bytes;
  // Includes the closing zero, so 161 allows lines of 160 characters.
  int capacity;
  std::vector<std::string> lines;  // then none
};

// The bool picks the origin: true reads the bytes from a store member, false from a disk file.
// Both must give the same lines.
class ReadLine : public StoreTest, public testing::WithParamInterface<std::tuple<LineCase, bool>> {};

TEST_P(ReadLine, LinesComeBackWhole) {
  const auto& [c, fromStore] = GetParam();
  a.write("TEXT.TXT", c.bytes);
  start(fromStore ? testpc::build_store("MZ", {{"LINES.TXT", c.bytes}}) : std::string("MZ"));
  // The two names differ, so the disk variant cannot be answered by a member of the store.
  SourceReader* r = source_open(fromStore ? "LINES.TXT" : "A:\\TEXT.TXT");
  ASSERT_NE(r, nullptr);
  char buf[400];
  for (const std::string& want : c.lines) {
    // Filling the buffer makes a missing closing zero show up as trailing # characters in the
    // comparison.
    memset(buf, '#', sizeof buf);
    char* got = source_read_line(buf, int16_t(c.capacity), r);
    ASSERT_EQ(got, buf) << c.what;
    EXPECT_EQ(std::string(got), want) << c.what;
  }
  // With capacity 1 there is room for the zero alone: each call gives an empty string and consumes
  // nothing, so the end is never reached.
  if (c.capacity > 1) {
    EXPECT_EQ(source_read_line(buf, int16_t(c.capacity), r), nullptr) << c.what;
  }
  source_close(r);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadLine,
    testing::Combine(testing::Values(LineCase{"long line cut after 160",
                                              std::string(200, 'x') + "\r\n",
                                              161,
                                              {std::string(160, 'x'), std::string(40, 'x') + "\n"}},
                                     LineCase{"crlf becomes lf", "one\r\ntwo\r\n", 161, {"one\n", "two\n"}},
                                     LineCase{"last line without lf", "one\ntwo", 161, {"one\n", "two"}},
                                     LineCase{"empty file gives none", "", 161, {}},
                                     LineCase{"lone cr dropped, ctrl-z kept", "a\rb\x1A\n", 161, {"ab\x1A\n"}},
                                     LineCase{"cr does not use up a place", "ab\r\r\r\n", 3, {"ab", "\n"}},
                                     LineCase{"capacity 2 gives one character", "abc\n", 2, {"a", "b", "c", "\n"}},
                                     LineCase{"capacity 1 reads nothing", "abc\n", 1, {"", ""}}),
                     testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<LineCase, bool>>& info) {
      std::string n = std::get<0>(info.param).what;
      for (char& c : n)
        if (!isalnum((unsigned char)c)) c = '_';
      return n + (std::get<1>(info.param) ? "_store" : "_disk");
    });

// A name with a drive is used as it is, one starting with a backslash gets the source drive, and a
// bare name is joined to the source directory. An empty or null name gives the directory without a
// trailing backslash.
TEST(SourcePaths, ScriptAndDestinationPaths) {
  testpc::TempDir a;
  testpc::Pc pc(testpc::describe({{'A', a.path}}));
  g_state.sourceDir = "A:\\KIT";
  g_state.sourceDrive = "A";
  g_state.defaultDir = "C:\\APP";
  struct Case {
    const char* name;
    const char* expect;
  };
  for (const Case& c : {Case{"B:\\SETUP.CFG", "B:\\SETUP.CFG"}, Case{"B:SETUP.CFG", "B:SETUP.CFG"},
                        Case{"\\OTHER\\SETUP.CFG", "A:\\OTHER\\SETUP.CFG"}, Case{"SETUP.CFG", "A:\\KIT\\SETUP.CFG"},
                        Case{"", "A:\\KIT"}})
    EXPECT_STREQ(script_path(c.name), c.expect) << c.name;
  EXPECT_STREQ(script_path(nullptr), "A:\\KIT");
  EXPECT_STREQ(destination_path("README.TXT"), "C:\\APP\\README.TXT");
  EXPECT_STREQ(destination_path(nullptr), "C:\\APP");

  // Too long for the 100-character buffers: refused as an empty path,
  // never cut into the name of some other file.
  std::string longName(95, 'N');
  EXPECT_STREQ(script_path(longName.c_str()), "");
  EXPECT_STREQ(destination_path(longName.c_str()), "");
  std::string longest = "B:" + std::string(97, 'X');  // 99 characters still fit
  EXPECT_EQ(script_path(longest.c_str()), longest);
  // The empty path opens nothing, so a refused name ends as an ordinary failure to open.
  EXPECT_EQ(source_open(script_path(longName.c_str())), nullptr);
}

}  // namespace
