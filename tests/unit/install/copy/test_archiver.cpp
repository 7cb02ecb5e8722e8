// run_archiver with the PC's pkunzip and lha adapters on real .zip and .lzh
// archives (and self-extracting ones): the command lines in the trace, the
// child's output inside its window, the overwrite rules, refused archives,
// and the hooks gone afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "install/copy/copy_common.h"
#include "install/copy/expand.h"
#include "install/base/state.h"
#include "platform/child_console.h"
#include "platform/interrupts.h"
#include "platform/pc/dos/dos_state.h"
#include "tests/unit/install/copy/package_fixture.h"

namespace fs = std::filesystem;

namespace pkgtest {
namespace {

const uint16_t kOldDate = (10 << 9) | (1 << 5) | 1;  // 1990-01-01
const uint16_t kNewDate = (20 << 9) | (1 << 5) | 1;  // 2000-01-01

// The child's questions are answered from here; the screen is kept as it
// was when the first question came.
std::string g_answers;
std::string g_screenAtQuestion;
PcTest* g_test = nullptr;

int answer_key() {
  if (g_screenAtQuestion.empty() && g_test) g_screenAtQuestion = g_test->screen_text();
  if (g_answers.empty()) throw pc::ProcessExit{3};
  char c = g_answers[0];
  g_answers.erase(0, 1);
  return c;
}

class Archiver : public PcTest {
 protected:
  void SetUp() override {
    PcTest::SetUp();
    g_answers.clear();
    g_screenAtQuestion.clear();
    g_test = this;
    machine->dos->readKey = answer_key;
    fs::create_directories(c() + "/APP");
  }
  void TearDown() override {
    g_test = nullptr;
    PcTest::TearDown();
  }
  // One row for the archive, then run_archiver on it into C:\APP.
  void run_row(const std::string& file, int compression, int overwrite, int kind = 0) {
    g_state.compressionKind = int16_t(kind);
    rows({{0, file, compression, overwrite}});
    before = get_vector(0x21);
    beforeVideo = get_vector(0x10);
    FileEntry row = g_state.files.get(0);
    std::string source = source_path(row, file.c_str());
    status = run([&] { run_archiver(row, source.c_str(), file.c_str(), "C:\\APP"); });
  }
  bool has_trace(const std::string& line) {
    for (const std::string& l : trace_lines())
      if (l == line) return true;
    return false;
  }
  std::string app(const std::string& rel) { return c() + "/APP/" + rel; }
  std::vector<std::string> files_on_c() {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(c()))
      if (e.is_regular_file()) out.push_back(fs::relative(e.path(), c()).string());
    std::sort(out.begin(), out.end());
    return out;
  }
  InterruptHandler before = nullptr, beforeVideo = nullptr;
  int status = 0;
};

TEST(ArchiverCommandLine, ExactLines) {
  pc::Description d;
  pc::Machine m(d);
  pc::set_current(&m);
  reset_install_state();
  g_state.sourceDir.assign("A:\\DISK1");
  g_state.files.resize(1);
  g_state.fileCount = 1;
  struct {
    int kind, compression, overwrite;
    const char* line;
  } cases[] = {
      {0, 1, 1, "pkunzip A:\\DISK1\\DATA.ZIP -d -o C:\\APP\\"},
      {0, 1, 3, "pkunzip A:\\DISK1\\DATA.ZIP -d -n C:\\APP\\"},
      {0, 1, 0, "pkunzip A:\\DISK1\\DATA.ZIP -d C:\\APP\\"},
      {0, 1, 2, "pkunzip A:\\DISK1\\DATA.ZIP -d C:\\APP\\"},
      {0, 2, 1, "A:\\DISK1\\DATA.ZIP -d -o C:\\APP\\"},
      {1, 1, 1, "lha x /c1 A:\\DISK1\\DATA.ZIP C:\\APP\\"},
      {1, 1, 3, "lha x A:\\DISK1\\DATA.ZIP C:\\APP\\"},
      {1, 2, 1, "A:\\DISK1\\DATA.ZIP C:\\APP\\"},
  };
  FileEntry row = g_state.files.get(0);
  for (const auto& c : cases) {
    g_state.compressionKind = int16_t(c.kind);
    row.compression = int16_t(c.compression);
    row.overwrite = int16_t(c.overwrite);
    char line[128];
    ASSERT_EQ(archiver_command_line(row, "A:\\DISK1\\DATA.ZIP", "C:\\APP", line, sizeof line), 0);
    EXPECT_STREQ(line, c.line);
  }
  // A line longer than DOS passes on is refused, not cut.
  char line[128];
  EXPECT_EQ(archiver_command_line(row, "A:\\DISK1\\DATA.ZIP", std::string(120, 'D').c_str(), line, sizeof line), -1);
  EXPECT_STREQ(line, "");
  reset_install_state();
  pc::set_current(nullptr);
}

TEST_F(Archiver, PkunzipExpandsIntoTheTarget) {
  put(disk(1) + "/DATA.ZIP", make_zip({{"readme.txt", "hello"}, {"sub/data.bin", "\x01\x02"}, {"sub/", ""}}));
  std::string screen = screen_text();
  run_row("DATA.ZIP", COMPRESSION_PKWARE, OVERWRITE_YES);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(slurp(app("README.TXT")), "hello");
  EXPECT_EQ(slurp(app("SUB/DATA.BIN")), "\x01\x02");
  uint16_t date = 0, time = 0;
  ASSERT_TRUE(stamp("C:\\APP\\README.TXT", &date, &time));
  EXPECT_EQ(date, 0x1C6F);
  EXPECT_EQ(time, 0x6000);
  EXPECT_TRUE(has_trace("run pkunzip A:\\DATA.ZIP -d -o C:\\APP\\"));
  // The window is gone again, and so are the hooks.
  EXPECT_EQ(get_vector(0x21), before);
  EXPECT_EQ(get_vector(0x10), beforeVideo);
  EXPECT_EQ(g_state.childConsoleActive, 0);
  EXPECT_EQ(row_text(20), screen.substr(19 * 81, 80));
  // No log lines for archives.
  EXPECT_STREQ(g_state.logPending.c_str(), "");
}

TEST_F(Archiver, ChildOutputAndQuestionsStayInTheWindow) {
  put(disk(1) + "/DATA.ZIP", make_zip({{"a.txt", "A"}, {"readme.txt", "new"}, {"z.txt", "Z"}}));
  put(app("README.TXT"), "old");
  std::string screen = screen_text();
  g_answers = "n";
  run_row("DATA.ZIP", COMPRESSION_PKWARE, OVERWRITE_ASK);
  EXPECT_EQ(slurp(app("README.TXT")), "old");
  EXPECT_EQ(slurp(app("Z.TXT")), "Z");
  EXPECT_TRUE(has_trace("run pkunzip A:\\DATA.ZIP -d C:\\APP\\"));
  ASSERT_FALSE(g_screenAtQuestion.empty());
  auto row = [&](int r) { return g_screenAtQuestion.substr(size_t(r - 1) * 81, 80); };
  // The frame on rows 17 and 23, the text from column 6 of row 18 on.
  EXPECT_EQ(row(18).substr(5, 24), "Extracting: C:\\APP\\A.TXT");
  EXPECT_EQ(row(19).substr(5, 43), "C:\\APP\\README.TXT exists. Overwrite (y/n)? ");
  EXPECT_EQ(row(18)[4], char(0xB3));
  EXPECT_EQ(row(18)[75], char(0xB3));
  EXPECT_EQ(row(16), screen.substr(15 * 81, 80));
  EXPECT_EQ(row(24), screen.substr(23 * 81, 80));
  EXPECT_EQ(g_state.childConsoleActive, 0);
  EXPECT_EQ(get_vector(0x21), before);
}

TEST_F(Archiver, NewerOnlyAndLhaTimeStampCheck) {
  put(disk(1) + "/DATA.ZIP", make_zip({{"old.txt", "zip", kNewDate}, {"new.txt", "zip", kOldDate}}));
  put(app("OLD.TXT"), "disk", host_time(kOldDate, 0));
  put(app("NEW.TXT"), "disk", host_time(kNewDate, 0));
  run_row("DATA.ZIP", COMPRESSION_PKWARE, OVERWRITE_NEW);
  EXPECT_EQ(slurp(app("OLD.TXT")), "zip");
  EXPECT_EQ(slurp(app("NEW.TXT")), "disk");

  put(disk(1) + "/DATA.LZH",
      make_lzh({{"OLD.TXT", "lzh", kNewDate + 1}, {"NEW.TXT", "lzh", kOldDate}, {"SUB\\X.TXT", "x"}}));
  run_row("DATA.LZH", COMPRESSION_PKWARE, OVERWRITE_NEW, 1);
  EXPECT_TRUE(has_trace("run lha x A:\\DATA.LZH C:\\APP\\"));
  EXPECT_EQ(slurp(app("OLD.TXT")), "lzh");
  EXPECT_EQ(slurp(app("NEW.TXT")), "disk");
  EXPECT_EQ(slurp(app("SUB/X.TXT")), "x");
  run_row("DATA.LZH", COMPRESSION_PKWARE, OVERWRITE_YES, 1);
  EXPECT_TRUE(has_trace("run lha x /c1 A:\\DATA.LZH C:\\APP\\"));
  EXPECT_EQ(slurp(app("NEW.TXT")), "lzh");
}

TEST_F(Archiver, SelfExtractingArchives) {
  std::string program = "MZ" + std::string(3000, '\x90');
  put(disk(1) + "/SETUP.EXE", make_zip({{"readme.txt", "sfx zip"}}, program));
  run_row("SETUP.EXE", COMPRESSION_SELF_EXTRACT, OVERWRITE_YES);
  EXPECT_TRUE(has_trace("run A:\\SETUP.EXE -d -o C:\\APP\\"));
  EXPECT_EQ(slurp(app("README.TXT")), "sfx zip");

  put(disk(1) + "/LSETUP.EXE", make_lzh({{"LHA.TXT", "sfx lzh"}}, program));
  run_row("LSETUP.EXE", COMPRESSION_SELF_EXTRACT, OVERWRITE_YES, 1);
  EXPECT_TRUE(has_trace("run A:\\LSETUP.EXE C:\\APP\\"));
  EXPECT_EQ(slurp(app("LHA.TXT")), "sfx lzh");
}

// What cannot be known is not checked: an archive that cannot be listed
// (a program that is no self-extractor, a file that is no archive) and
// members whose names DOS cannot hold, which the archiver passes over or
// shortens. The run goes on.
TEST_F(Archiver, WhatCannotBeKnownIsNotChecked) {
  const struct {
    const char* name;
    std::string file;
    Bytes archive;
    int compression, kind;
    const char* present;  // a file the archiver did put in C:\APP, or ""
  } cases[] = {
      {"plain_program", "PLAIN.EXE", to_bytes("MZ" + std::string(3000, '\x90')), COMPRESSION_SELF_EXTRACT, 0, ""},
      {"no_archive", "DATA.ZIP", to_bytes("just text, no archive at all"), COMPRESSION_PKWARE, 0, ""},
      {"zip_long_names", "DATA.ZIP",
       make_zip({{"readme.txt", "r"}, {"read.me.txt", "x"}, {"longfilename.html", "y"}, {"long dir/a.txt", "z"}}),
       COMPRESSION_PKWARE, 0, "README.TXT"},
      {"lzh_long_names", "DATA.LZH", make_lzh({{"OK.TXT", "ok"}, {"LONGFILENAME.TXT", "l"}, {"A.B.C", "x"}}),
       COMPRESSION_PKWARE, 1, "OK.TXT"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    fs::remove_all(c() + "/APP");
    fs::create_directories(c() + "/APP");
    put(disk(1) + "/" + k.file, k.archive);
    run_row(k.file, k.compression, OVERWRITE_YES, k.kind);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(screen_text().find("Cannot expand file"), std::string::npos);
    if (*k.present) {
      EXPECT_TRUE(exists(app(k.present)));
    }
    EXPECT_EQ(get_vector(0x21), before);
  }
}

// An archiver that left files out (a full disk, a damaged or refused
// archive) is an error naming the archive, whatever its exit status said.
TEST_F(Archiver, ArchiveNotExpandedIsAnError) {
  Bytes damaged = make_zip({{"readme.txt", "hello world"}});
  damaged[40] ^= 0xFF;
  const struct {
    const char* name;
    int64_t freeOnC;
    Bytes archive;
    int kind;
  } cases[] = {
      {"zip_full_disk", 1000, make_zip({{"big.dat", std::string(5000, 'z')}}), 0},
      {"lzh_full_disk", 1000, make_lzh({{"SUB\\BIG.DAT", std::string(5000, 'l')}}), 1},
      // Archives larger than one read, or than 16 bits count.
      {"zip_past_64k", 1000, make_zip({{"big.dat", std::string(70000, 'z')}}), 0},
      {"lzh_past_32k", 1000, make_lzh({{"SUB\\BIG.DAT", std::string(40000, 'l')}}), 1},
      {"zip_damaged", -1, damaged, 0},
      {"zip_refused", -1, make_zip({{"ok.txt", "ok"}, {"../evil.txt", "x"}}), 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    start(k.freeOnC);
    machine->dos->readKey = answer_key;
    fs::remove_all(c() + "/APP");
    fs::create_directories(c() + "/APP");
    std::string file = k.kind ? "DATA.LZH" : "DATA.ZIP";
    put(disk(1) + "/" + file, k.archive);
    run_row(file, COMPRESSION_PKWARE, OVERWRITE_YES, k.kind);
    EXPECT_EQ(status, 3);
    EXPECT_NE(screen_text().find(" Cannot expand file A:\\" + file + " "), std::string::npos);
    EXPECT_EQ(g_state.childConsoleActive, 0);
  }
}

// Archives with a member that would land outside the target: nothing at
// all is extracted.
TEST_F(Archiver, ArchivesLeavingTheTargetAreRefused) {
  struct {
    const char* name;
    Bytes archive;
    int kind;
  } cases[] = {
      {"zip_parent", make_zip({{"ok.txt", "ok"}, {"../evil.txt", "x"}}), 0},
      {"zip_inner_parent", make_zip({{"ok.txt", "ok"}, {"sub/../../evil.txt", "x"}}), 0},
      {"zip_absolute", make_zip({{"ok.txt", "ok"}, {"/tmp/evil.txt", "x"}}), 0},
      {"zip_drive", make_zip({{"ok.txt", "ok"}, {"C:evil.txt", "x"}}), 0},
      {"zip_link", make_zip({{"ok.txt", "ok"}, {"link", "/etc", 0x1C6F, 0x6000, true}}), 0},
      {"lzh_parent", make_lzh({{"OK.TXT", "ok"}, {"..\\EVIL.TXT", "x"}}), 1},
      {"lzh_absolute", make_lzh({{"OK.TXT", "ok"}, {"\\EVIL.TXT", "x"}}), 1},
  };
  for (const auto& c : cases) {
    std::string file = c.kind ? "BAD.LZH" : "BAD.ZIP";
    put(disk(1) + "/" + file, c.archive);
    run_row(file, COMPRESSION_PKWARE, OVERWRITE_YES, c.kind);
    EXPECT_EQ(files_on_c(), std::vector<std::string>{}) << c.name;
    EXPECT_FALSE(exists(root + "/evil.txt")) << c.name;
    EXPECT_EQ(get_vector(0x21), before) << c.name;
  }
}

TEST_F(Archiver, DamagedArchiveExtractsNothing) {
  Bytes zip = make_zip({{"readme.txt", "hello world"}});
  zip[40] ^= 0xFF;  // the member's data: its CRC no longer matches
  put(disk(1) + "/DATA.ZIP", zip);
  run_row("DATA.ZIP", COMPRESSION_PKWARE, OVERWRITE_YES);
  EXPECT_EQ(files_on_c(), std::vector<std::string>{});
}

// The program ends while the child waits for a key: the vectors are put
// back all the same.
TEST_F(Archiver, HooksGoWhenTheProgramEndsInTheChild) {
  put(disk(1) + "/DATA.ZIP", make_zip({{"readme.txt", "new"}}));
  put(app("README.TXT"), "old");
  run_row("DATA.ZIP", COMPRESSION_PKWARE, OVERWRITE_NO);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(get_vector(0x21), before);
  EXPECT_EQ(get_vector(0x10), beforeVideo);
  EXPECT_EQ(g_state.childConsoleActive, 0);
  EXPECT_EQ(slurp(app("README.TXT")), "old");
}

}  // namespace
}  // namespace pkgtest
