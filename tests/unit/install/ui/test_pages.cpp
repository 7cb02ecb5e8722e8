/*
 * Tests the full-page texts of the installer: the simple page that waits for one key, and the
 * scrolling readme pager. fill_block() builds a page directly in g_state, while the pager tests
 * write a real file to the emulated drive C and open it through source_open(), so reading and line
 * splitting are covered as well. Keys are queued before the call, since it takes them while it
 * runs. The pager leaves its window standing after Enter, which lets the tests read the final
 * position from the screen.
 */
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "install/base/source.h"
#include "install/base/state.h"
#include "install/ui/ui.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "tests/unit/install/ui/ui_fixture.h"

namespace uitest {
namespace {

void fill_block(TextBlock& block, const std::vector<std::string>& lines) {
  // The lines are stored by index, so the block gets its full size first; maxWidth must match the
  // longest line, as the window's width follows from it.
  block.text.resize(TEXT_BLOCK_LINES);
  block.lineCount = int16_t(lines.size());
  block.maxWidth = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    LineText line;
    line.assign(lines[i].c_str());
    block.text.put(int(i), line);
    if (int(lines[i].size()) > block.maxWidth) block.maxWidth = int16_t(lines[i].size());
  }
}

std::vector<std::string> ten_lines() {
  std::vector<std::string> lines;
  for (int i = 0; i < 10; ++i) lines.push_back("Page line " + std::to_string(i));
  // One line longer than the others sets the window's width: 41 characters make 44 columns.
  lines[4] = std::string(41, 'w');
  return lines;
}

using PageTest = UiTest;

TEST_F(PageTest, FirstScreenWindow) {
  fill_block(g_state.firstScreen, ten_lines());
  EXPECT_EQ(run([] { show_text_page(g_state.firstScreen, true); }), 3);
  // 10 lines of at most 41 characters: 44 x 12 at column 19, row 7.
  EXPECT_EQ(text(19, 7, 44), "\xDA" + std::string(42, '\xC4') + "\xBF");
  EXPECT_EQ(text(19, 18, 44), "\xC0" + std::string(42, '\xC4') + "\xD9");
  // The window covers columns 19 to 62, so 18 and 63 must still show the fill.
  EXPECT_EQ(text(18, 7, 1)[0], pattern_at(18, 7));
  EXPECT_EQ(text(63, 18, 1)[0], pattern_at(63, 18));
  EXPECT_EQ(text(20, 8, 12), "Page line 0 ");
  EXPECT_EQ(text(20, 12, 41), std::string(41, 'w'));
  EXPECT_EQ(text(20, 17, 11), "Page line 9");
  EXPECT_EQ(attr(20, 8), ATTR_WINDOW);
}

TEST_F(PageTest, KeysThatEndThePage) {
  // Esc asks about quitting only if allowQuit is set; otherwise it ends the page like other keys
  // and a following "y" stays unread. Such leftovers are removed at the end of each turn, or they
  // would answer the next case.
  struct Case {
    bool allowQuit;
    const char* keys;
    int status;  // -1 returned, 3 waiting again, 1 quit
  };
  const Case cases[] = {
      {true, "<Enter>", -1}, {true, "x", -1},      {true, "<Esc>n", 3},   {true, "<Esc>n<Space>", -1},
      {true, "<Esc>y", 1},   {false, "<Esc>", -1}, {false, "<Esc>y", -1},
  };
  fill_block(g_state.firstScreen, ten_lines());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // A case that stops in the wait or quits leaves its page on the screen, so each one starts
    // from a clean fill.
    restore_background(1, 1, 80, 25);
    std::string before = screen();
    keys(c.keys);
    EXPECT_EQ(run([&] { show_text_page(g_state.firstScreen, c.allowQuit); }), c.status);
    if (c.status == -1) {
      EXPECT_EQ(screen(), before);
    } else if (c.status == 3) {
      EXPECT_EQ(text(20, 8, 11), "Page line 0");  // drawn again
    }
    while (bios_key_waiting()) bios_read_key();
  }
}

// Holds what the pager tests share: writing the readme, running the pager with a key script, and
// reading its 18 text rows back in a form that compares directly with expected lines.
class ReaderTest : public UiTest {
 protected:
  void write_readme(const std::string& bytes) {
    write_file('C', "README.TXT", bytes);
    g_state.readmeFile.assign("README.TXT");
  }
  static std::string numbered(int count) {
    std::string s;
    char line[32];
    for (int i = 0; i < count; ++i) {
      snprintf(line, sizeof line, "Line %03d\r\n", i);
      s += line;
    }
    return s;
  }
  // Opens the file anew for each run, so the pager starts at the first line and no position
  // carries over.
  int page(const char* keyScript) {
    keys(keyScript);
    SourceReader* reader = source_open("C:\\README.TXT");
    EXPECT_NE(reader, nullptr);
    return run([&] { show_readme(reader); });
  }
  // The text on the pager's rows, without trailing blanks.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    for (int r = 5; r <= 22; ++r) {
      std::string s = text(4, r, 74);
      // On a blank row nothing is found and npos + 1 wraps to 0, so the whole string is erased and
      // the row becomes empty.
      s.erase(s.find_last_not_of(' ') + 1);
      out.push_back(s);
    }
    return out;
  }
  // Both ends are included. Short lists are filled up to 18 entries, the number that rows()
  // returns.
  static std::vector<std::string> lines_from(int first, int last) {
    std::vector<std::string> out;
    char line[32];
    for (int i = first; i <= last; ++i) {
      snprintf(line, sizeof line, "Line %03d", i);
      out.push_back(line);
    }
    while (out.size() < 18) out.push_back("");
    return out;
  }
};

TEST_F(ReaderTest, PagingAHundredLines) {
  // A page is 18 lines and the last possible top is 100 - 18 = 82. Five times PgDn would reach 90
  // and is held at 82, PgUp from there gives 64, and moves above the first line stop at 0.
  struct Case {
    const char* keys;
    int top;
  };
  const Case cases[] = {
      {"<Enter>", 0},
      {"<PgDn><Enter>", 18},
      {"<PgDn><PgDn><Enter>", 36},
      {"<PgDn><PgDn><PgDn><Enter>", 54},
      {"<PgDn><PgDn><PgDn><PgDn><Enter>", 72},
      {"<PgDn><PgDn><PgDn><PgDn><PgDn><Enter>", 82},
      {"<PgDn><PgDn><PgDn><PgDn><PgDn><PgDn><Enter>", 82},
      {"<End><Enter>", 82},
      {"<End><Down><Enter>", 82},
      {"<End><Home><Enter>", 0},
      {"<End><PgUp><Enter>", 64},
      {"<PgDn><PgUp><PgUp><Enter>", 0},
      {"<Down><Down><Enter>", 2},
      {"<Down><Down><Up><Enter>", 1},
      {"<Up><Home><PgUp><Enter>", 0},
      {"<PgDn><Left>x<F2><Enter>", 18},
      {"<PgDn><Esc>n<Enter>", 18},
  };
  write_readme(numbered(100));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(page(c.keys), -1);
    EXPECT_EQ(rows(), lines_from(c.top, c.top + 17));
  }
  // The window and the hint stay.
  EXPECT_EQ(text(3, 4, 1), "\xC9");
  // The title is centred in the 74 inner cells that start at column 4: (74 - 10) / 2 = 32, so
  // column 36.
  EXPECT_EQ(text(36, 4, 10), "README.TXT");
  EXPECT_EQ(text(78, 23, 1), "\xBC");
  std::string hint = " [Enter] to continue. [PgDn]=Next Page. [PgUp]=Prev Page. [ARROWS]=Scroll.";
  EXPECT_EQ(text(1, 25, int(hint.size())), hint);
}

TEST_F(ReaderTest, WhatCountsAsALine) {
  // A line counts only when CR LF ends it, so "two" without an ending and text with bare line
  // feeds are not shown. Lines are cut at 74 characters, the inner width.
  struct Case {
    const char* name;
    std::string bytes;
    const char* keys;
    std::vector<std::string> shown;
  };
  std::string big;
  for (int i = 0; big.size() < 70000; ++i) {
    char line[80];
    snprintf(line, sizeof line, "%05d%063d\r\n", i, 0);
    big += line;
  }
  // 70-byte lines: the first 32768 bytes hold 468 whole lines.
  std::vector<std::string> bigEnd;
  for (int i = 450; i < 468; ++i) {
    char line[80];
    snprintf(line, sizeof line, "%05d%063d", i, 0);
    bigEnd.push_back(std::string(line).substr(0, 74));
  }
  const Case cases[] = {
      {"last line without CR LF", "one\r\ntwo", "<Enter>", {"one"}},
      {"bare line feeds", "one\ntwo\n", "<PgDn><Down><End><Enter>", {}},
      {"long line cut", std::string(90, 'z') + "\r\n", "<Enter>", {std::string(74, 'z')}},
      {"short file", "a\r\nb\r\n", "<PgDn><Down><End><Enter>", {"a", "b"}},
      {"only the first 32 KB", big, "<End><Enter>", bigEnd},
      // Its CR LF are the last two of the 32768 bytes: more than one read.
      {"line ending at the limit", std::string(32766, 'a') + "\r\nnext\r\n", "<End><Enter>", {std::string(74, 'a')}},
      {"empty file", "", "<End><Enter>", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_readme(c.bytes);
    EXPECT_EQ(page(c.keys), -1);
    std::vector<std::string> expected = c.shown;
    // Rows past the end of the text must be blank, so the expectation is filled with empty strings
    // to 18.
    expected.resize(18);
    EXPECT_EQ(rows(), expected);
    // The right edge next to the first row must survive, which a line longer than the window could
    // overwrite.
    EXPECT_EQ(text(78, 5, 1), "\xBA");
  }
}

TEST_F(ReaderTest, QuitFromThePager) {
  write_readme(numbered(30));
  // Yes ends the program with status 1. After a no the pager waits again, with the line that Down
  // had brought to the top still there.
  EXPECT_EQ(page("<Down><Esc>y"), 1);
  // After a declined quit the window is drawn again at the same place.
  EXPECT_EQ(page("<Down><Esc>n"), 3);
  EXPECT_EQ(rows(), lines_from(1, 18));
  EXPECT_EQ(text(3, 4, 1), "\xC9");
}

TEST_F(ReaderTest, NoReaderNoPager) {
  // A null reader is allowed: the call returns at once without touching the screen or waiting for
  // a key.
  std::string before = screen();
  EXPECT_EQ(run([] { show_readme(nullptr); }), -1);
  EXPECT_EQ(screen(), before);
}

}  // namespace
}  // namespace uitest
