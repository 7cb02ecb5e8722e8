// Text streams: CR LF on disk, LF in memory; binary modes untouched.
#include "tests/unit/platform/pc/dos/dos_fixture.h"

namespace {

using dostest::DosTest;
using dostest::read_host;
using dostest::write_host;

// A dos_fgets result is kept as it comes, so one entry is a whole line only when the line fits the
// capacity. A file that cannot be opened gives the single entry "<no file>", which tells it from
// an empty file, whose list is empty.
std::vector<std::string> read_lines(const char* path, const char* mode, int capacity) {
  std::vector<std::string> lines;
  DosFile* f = dos_fopen(path, mode);
  if (!f) return {"<no file>"};
  // The '#' fill makes leftover buffer contents visible in a piece that was not terminated where
  // it should be.
  std::vector<char> buf(size_t(capacity) + 1, '#');
  while (dos_fgets(buf.data(), capacity, f)) lines.emplace_back(buf.data());
  EXPECT_EQ(dos_fclose(f), 0);
  return lines;
}

TEST_F(DosTest, TextStreamsTranslateLineEnds) {
  std::string c = boot_c();
  DosFile* f = dos_fopen("C:\\OUT.TXT", "w");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(dos_fputs("first\nsecond\n", f), 0);
  EXPECT_EQ(dos_fputs("no end", f), 0);
  EXPECT_EQ(dos_fclose(f), 0);
  // Read from the host side, past the stream's translation, so the CR bytes on disk show.
  EXPECT_EQ(read_host(c + "/OUT.TXT"), "first\r\nsecond\r\nno end");
  using L = std::vector<std::string>;
  EXPECT_EQ(read_lines("C:\\OUT.TXT", "r", 100), (L{"first\n", "second\n", "no end"}));
  EXPECT_EQ(read_lines("C:\\OUT.TXT", "rb", 100), (L{"first\r\n", "second\r\n", "no end"}));
  // A line longer than the buffer comes in pieces; CR LF split across them
  // still becomes one LF.
  EXPECT_EQ(read_lines("C:\\OUT.TXT", "r", 6), (L{"first", "\n", "secon", "d\n", "no en", "d"}));
  EXPECT_EQ(read_lines("C:\\NONE.TXT", "r", 10), (L{"<no file>"}));
  EXPECT_EQ(dos_fopen("C:\\OUT.TXT", "x"), nullptr);

  f = dos_fopen("C:\\BIN.DAT", "wb");
  ASSERT_NE(f, nullptr);
  dos_fputs("a\nb", f);
  dos_fclose(f);
  EXPECT_EQ(read_host(c + "/BIN.DAT"), "a\nb");

  // A lone CR stays; a Ctrl-Z ends a text file.
  write_host(c + "/OLD.TXT",
             "one\rtwo\r\nthree\r\n\x1a"
             "garbage\r\n");
  EXPECT_EQ(read_lines("C:\\OLD.TXT", "r", 100), (L{"one\rtwo\n", "three\n"}));
  // In binary mode Ctrl-Z is plain data: the third piece is the 1Ah byte followed by
  // "garbage\r\n".
  EXPECT_EQ(read_lines("C:\\OLD.TXT", "rb", 100).size(), 3u);

  f = dos_fopen("C:\\OUT.TXT", "r");
  char small[4];
  // A size of 1 has room for the terminator alone, so null comes back although the file still has
  // text.
  EXPECT_EQ(dos_fgets(small, 1, f), nullptr);
  EXPECT_EQ(dos_fputs("x", f), -1);  // not open for writing
  dos_fclose(f);
  EXPECT_EQ(dos_fclose(nullptr), -1);
}

TEST_F(DosTest, AppendAddsAfterTheEndAndDropsCtrlZ) {
  std::string c = boot_c();
  write_host(c + "/AUTOEXEC.BAT", "@ECHO OFF\r\n\x1a");
  DosFile* f = dos_fopen("C:\\AUTOEXEC.BAT", "a+");
  ASSERT_NE(f, nullptr);
  char line[64];
  ASSERT_NE(dos_fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "@ECHO OFF\n");
  EXPECT_EQ(dos_fputs("SET X=1\n", f), 0);
  // The append did not carry the read position past the new text: reading goes on after the first
  // line and finds what was just written.
  EXPECT_EQ(dos_fgets(line, sizeof line, f) ? std::string(line) : "<end>", "SET X=1\n");
  dos_fclose(f);
  EXPECT_EQ(read_host(c + "/AUTOEXEC.BAT"), "@ECHO OFF\r\nSET X=1\r\n");

  f = dos_fopen("C:\\NEW.LOG", "a+");  // made when missing
  ASSERT_NE(f, nullptr);
  dos_fputs("line\n", f);
  dos_fclose(f);
  EXPECT_EQ(read_host(c + "/NEW.LOG"), "line\r\n");
}

TEST_F(DosTest, StreamWriteOnAFullDiskFails) {
  std::string c = dir("c");
  pc::Description d;
  // The last argument leaves room for 4 bytes. "ab\n" takes all of them as "ab\r\n", so "cd\n"
  // fails and the file keeps the first line.
  d.mounts.push_back(mount('C', c, "", false, 4));
  boot(d);
  DosFile* f = dos_fopen("C:\\OUT.TXT", "w");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(dos_fputs("ab\n", f), 0);
  EXPECT_EQ(dos_fputs("cd\n", f), -1);
  dos_fclose(f);
  EXPECT_EQ(read_host(c + "/OUT.TXT"), "ab\r\n");
}

}  // namespace
