#include <gtest/gtest.h>

#include <string>

#include "install/base/lexer.h"

namespace {

struct Split {
  const char* line;
  const char* keyword;
  const char* value;  // nullptr: absent
};

TEST(Lexer, SplitKeyword) {
  const Split cases[] = {
      {"   TITLE: \"My Program\"\n", "TITLE", "\"My Program\"\n"},
      {"TITLE=\"x\"\n", "TITLE", "\"x\"\n"},
      {"TITLE \"x\"\n", "TITLE", "\"x\"\n"},
      {"TITLE = \"x\"\n", "TITLE", "= \"x\"\n"},
      {"\tFILE a.exe", "FILE", "a.exe\n"},  // line feed added
      {"ENDGROUP\n", "ENDGROUP", nullptr},
      {"ENDGROUP", "ENDGROUP", nullptr},
      {"REM,,: \n", "REM", nullptr},  // only separators and colons left
      {";comment\n", "", nullptr},
      {"*star\n", "", nullptr},
      {"[section]\n", "", nullptr},
      {"", "", nullptr},
      {"   \t \n", "", nullptr},
      {",\rTITLE x\n", ",\rTITLE", "x\n"},  // separators before the keyword stay in it
      {"ASK1-x\n", "ASK1", "x\n"},          // the character after the keyword is eaten
  };
  for (const Split& c : cases) {
    char buf[200];
    std::snprintf(buf, sizeof buf, "%s", c.line);
    char* value = split_keyword(buf);
    EXPECT_STREQ(buf, c.keyword) << c.line;
    if (c.value) {
      ASSERT_NE(value, nullptr) << c.line;
      EXPECT_STREQ(value, c.value) << c.line;
    } else {
      EXPECT_EQ(value, nullptr) << c.line;
    }
  }
}

// 160 letters, the added line feed and the zero fill the 162 bytes exactly. The keyword's end then
// falls on the line feed, so 160 letters are left and there is no value.
TEST(Lexer, LongestLineGetsItsLineFeedInTheBuffer) {
  char buf[162];
  std::string line(160, 'A');
  std::snprintf(buf, sizeof buf, "%s", line.c_str());
  EXPECT_EQ(split_keyword(buf), nullptr);
  EXPECT_EQ(std::string(buf), line);
}

struct Read {
  const char* input;
  // Counts the closing zero: a capacity of 4 keeps "abc" of "abcdefgh".
  size_t capacity;
  const char* out;
  const char* rest;  // nullptr: absent
};

TEST(Lexer, ReadWord) {
  const Read cases[] = {
      {"  hello world\n", 50, "hello", "world\n"},
      {"key=value", 50, "key", "=value"},
      {"key = value", 50, "key", "= value"},
      {"a,b", 50, "a", "b"},
      {"abcdefgh rest", 4, "abc", "rest"},  // cut, the rest still consumed
      {"\n", 50, "", ""},
      {"=x", 50, "", "=x"},
      {"", 50, "", ""},
  };
  for (const Read& c : cases) {
    char buf[100], out[100];
    std::snprintf(buf, sizeof buf, "%s", c.input);
    char* rest = read_word(out, c.capacity, buf);
    EXPECT_STREQ(out, c.out) << c.input;
    // At the end of the line the position is an empty string, not null, so callers can keep
    // reading from it.
    ASSERT_NE(rest, nullptr) << c.input;
    EXPECT_STREQ(rest, c.rest) << c.input;
  }
}

// Inside quotes a doubled quote stands for one, so """hi""" gives "hi" with its quotes. Separators
// after the closing quote are skipped, the line feed included.
TEST(Lexer, ReadQuoted) {
  const Read cases[] = {
      {" \"My Program\" next\n", 50, "My Program", "next\n"},
      {"\"\"\"hi\"\"\"\n", 50, "\"hi\"", ""},
      {"\"\"\n", 50, "", ""},
      {"\"a,b\",c", 50, "a,b", "c"},
      {"\"abcdef\" x", 4, "abc", "x"},
      {"unquoted\n", 50, "", "unquoted\n"},  // position unchanged
      {"  =\"x\"", 50, "", "  =\"x\""},
  };
  for (const Read& c : cases) {
    char buf[100], out[100];
    std::snprintf(buf, sizeof buf, "%s", c.input);
    char* rest = read_quoted(out, c.capacity, buf);
    EXPECT_STREQ(out, c.out) << c.input;
    ASSERT_NE(rest, nullptr) << c.input;
    EXPECT_STREQ(rest, c.rest) << c.input;
  }
}

TEST(Lexer, UnterminatedQuoteTakesTheLineAndEndsTheValue) {
  char buf[] = "\"open text, \"\"still\n";
  char out[100];
  EXPECT_EQ(read_quoted(out, sizeof out, buf), nullptr);
  EXPECT_STREQ(out, "open text, \"still\n");

  // The capacity limit holds for an open quote too: three letters are kept and the rest of the
  // line is consumed.
  char buf2[] = "\"abcdefgh";
  EXPECT_EQ(read_quoted(out, 4, buf2), nullptr);
  EXPECT_STREQ(out, "abc");
}

TEST(Lexer, AbsentPositionsGiveEmptyResults) {
  // The old text shows whether a null position still clears the output.
  char out[10] = "junk";
  EXPECT_EQ(read_word(out, sizeof out, nullptr), nullptr);
  EXPECT_STREQ(out, "");
  std::snprintf(out, sizeof out, "junk");
  EXPECT_EQ(read_quoted(out, sizeof out, nullptr), nullptr);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(skip_separators(nullptr), nullptr);
}

TEST(Lexer, CharacterClassesAndLineEnd) {
  for (char c : std::string(" \t\n\r,")) EXPECT_TRUE(is_separator(c)) << int(c);
  for (char c : std::string("=:;aZ0\"")) EXPECT_FALSE(is_separator(c)) << c;
  EXPECT_FALSE(is_separator('\0'));
  for (char c : std::string("azAZ09")) EXPECT_TRUE(is_keyword_char(c)) << c;
  // The last byte lies outside ASCII and is negative where char is signed; it must not pass for a
  // letter.
  for (char c : std::string("-_$ \xe9")) EXPECT_FALSE(is_keyword_char(c)) << c;

  char a[] = "line\n", b[] = "line", c[] = "\n\n", d[] = "";
  strip_line_end(a);
  strip_line_end(b);
  // One line feed is removed per call, so two leave one. The empty string has no last character to
  // look at.
  strip_line_end(c);
  strip_line_end(d);
  EXPECT_STREQ(a, "line");
  EXPECT_STREQ(b, "line");
  EXPECT_STREQ(c, "\n");
  EXPECT_STREQ(d, "");
}

}  // namespace
