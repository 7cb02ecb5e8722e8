/*
 * Feeds scripted keys to the installer's prompts and compares the screen, colours, beeps and
 * results with what is expected. A test queues its script with keys() and then calls the prompt
 * inside run(), whose result tells how it ended: -1 when the prompt returned, 1 when the user
 * confirmed quitting, 3 when the script ran out while the prompt still waited. Ending with 3
 * leaves the box on the screen, which is how its layout can be inspected. After a prompt that
 * returned, cells are compared with pattern_at() to show that the background came back. Answer
 * keys and prompt texts are shared through g_state, so they must be set before the call.
 */
#include <string.h>

#include "install/base/state.h"
#include "install/ui/ui.h"
#include "platform/console.h"
#include "tests/unit/install/ui/ui_fixture.h"

namespace uitest {
namespace {

using PromptTest = UiTest;

// Ordinary keys give their character code. Extended keys give the scan code in the high byte and
// zero in the low one, as 0x4800 for Up, so the two kinds cannot collide. With false, Esc is
// returned as 27 instead of opening the quit question.
TEST_F(PromptTest, KeyValues) {
  struct Case {
    const char* script;
    int value;
  };
  const Case cases[] = {
      {"a", 'a'},       {"<Enter>", 13},        {"<Backspace>", 8}, {"<Esc>", 27},     {"<Up>", 0x4800},
      {"<F2>", 0x3C00}, {"<ShiftTab>", 0x0F00}, {"<Home>", 0x4700}, {"<Del>", 0x5300},
  };
  for (const Case& c : cases) {
    keys(c.script);
    EXPECT_EQ(read_key(false), c.value) << c.script;
  }
}

TEST_F(PromptTest, QuitQuestionBox) {
  keys("<Esc>");
  EXPECT_EQ(run([] { read_key(true); }), 3);
  const char* question = "Do you wish to quit (y/n)?";
  EXPECT_EQ(text(28, 22, 26), question);
  EXPECT_EQ(attr(28, 22), ATTR_PROMPT);
  // The box is 36 cells wide from column 23, and the 26 characters are centred in it: (36 - 26) /
  // 2 = 5, so the text starts at column 28.
  EXPECT_TRUE(backgrounds(23, 21, 36, 3));
  EXPECT_TRUE(backgrounds(23, 23, 36, 3));
  EXPECT_EQ(text(23, 21, 36), std::string(36, ' '));
  // Rows 20 to 24 around it are background.
  EXPECT_EQ(text(1, 20, 1)[0], pattern_at(1, 20));
  EXPECT_EQ(text(22, 22, 1)[0], pattern_at(22, 22));
  // 23 + 36 = 59 is the first cell to the right of the box.
  EXPECT_EQ(text(59, 22, 1)[0], pattern_at(59, 22));
  EXPECT_EQ(text(80, 24, 1)[0], pattern_at(80, 24));
}

// Only the configured yes key, in either case, quits. Anything else declines, Enter included, and
// so does y once the yes key is j.
TEST_F(PromptTest, QuitAnswers) {
  struct Case {
    const char* script;
    char yesKey;
    int status;  // -1: read_key returned 0
  };
  const Case cases[] = {
      {"<Esc>n", 'y', -1}, {"<Esc>N", 'y', -1}, {"<Esc><Enter>", 'y', -1}, {"<Esc>y", 'y', 1},
      {"<Esc>Y", 'y', 1},  {"<Esc>j", 'j', 1},  {"<Esc>y", 'j', -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    g_state.yesKey = c.yesKey;
    keys(c.script);
    // A value read_key does not give in these cases, so the check for 0 proves that it returned.
    int key = -2;
    EXPECT_EQ(run([&] { key = read_key(true); }), c.status);
    if (c.status == -1) {
      EXPECT_EQ(key, 0);
      // The flag stays set after a declined question, which lets a caller tell that a 0 came from
      // there.
      EXPECT_TRUE(quitShown);
      // The box is gone again.
      EXPECT_EQ(text(28, 22, 1)[0], pattern_at(28, 22));
    }
    // A confirmed quit leaves its box on the screen, so the background is put back for the next
    // case.
    restore_background(1, 1, 80, 25);
  }
  // Any other key clears the flag.
  keys("x");
  read_key(true);
  EXPECT_FALSE(quitShown);
}

// Up counts as a refusal and must be consumed whole. If half of its value 0x4800 stayed queued,
// the second read would not give q.
TEST_F(PromptTest, ExtendedKeyAtTheQuitQuestionLeavesNothingBehind) {
  keys("<Esc><Up>q");
  EXPECT_EQ(read_key(true), 0);
  EXPECT_EQ(read_key(true), 'q');
}

// start may be longer than maximum. beeps is the number of refused keys expected.
struct EditCase {
  const char* name;
  const char* start;
  int maximum;
  const char* keys;
  const char* result;
  int beeps;
};

class EditLineTest : public UiTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditLineTest, KeysChangeTheText) {
  const EditCase& c = GetParam();
  char buffer[128];
  strcpy(buffer, c.start);
  draw_window(WINDOW_SINGLE, 19, 10, 44, 7, 1, 7, "");
  console_set_background(7);
  console_set_text_color(1);
  // Relative to the window at column 19, row 10: row 4, column 2 is screen row 14, column 21,
  // where the field is read back below.
  console_set_position(4, 2);
  // A shape the editor does not use itself, so finding it afterwards proves that the caller's
  // cursor was restored.
  console_set_cursor_shape(0x2000);
  keys(c.keys);
  int before = beeps();
  ASSERT_EQ(run([&] { edit_line(buffer, c.maximum); }), -1);
  EXPECT_STREQ(buffer, c.result);
  EXPECT_EQ(beeps() - before, c.beeps);
  EXPECT_EQ(console_get_cursor_shape(), 0x2000);
  // The field stays painted over its whole width.
  std::string shown = c.result;
  // Short results are padded, as the field is painted to its full width. A longer text shows only
  // its first maximum characters: ABCDEFG in a field of 4 appears as ABCD.
  if (int(shown.size()) < c.maximum) shown.resize(size_t(c.maximum), ' ');
  EXPECT_EQ(text(21, 14, c.maximum), shown.substr(0, size_t(c.maximum)));
  EXPECT_TRUE(attrs(21, 14, c.maximum, ATTR_FIELD));
}

// The cases keep only a pointer to these characters, so the string has to live as long as they do.
const std::string k40(40, 'K');

// Editing starts in insert mode with the cursor at the end, and Ins toggles overwriting. There
// Backspace blanks the character instead of closing the gap, so two of them turn ABC into A and
// two blanks. A character that would lengthen a full text is refused with a beep. Esc on a changed
// text restores the starting text; on an unchanged one it asks about quitting. So in Esc, n, Z,
// Esc, Esc, n the second Esc undoes Z and only the third asks again.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditLineTest,
    ::testing::Values(EditCase{"append", "C:\\GAMES", 40, "X<Enter>", "C:\\GAMESX", 0},
                      EditCase{"insert at home", "ABC", 40, "<Home>Z<Enter>", "ZABC", 0},
                      EditCase{"insert before", "AB", 40, "<Left><Left><Left>X<Enter>", "XAB", 0},
                      EditCase{"backspace inside", "ABC", 40, "<Left><Backspace><Enter>", "AC", 0},
                      EditCase{"backspace at start", "ABC", 40, "<Home><Backspace><Enter>", "ABC", 0},
                      EditCase{"delete", "ABC", 40, "<Home><Del><Enter>", "BC", 0},
                      EditCase{"delete at end", "ABC", 40, "<Del><Enter>", "ABC", 0},
                      EditCase{"end and right", "ABC", 40, "<Home><End><Right>Z<Enter>", "ABCZ", 0},
                      EditCase{"overwrite", "ABC", 40, "<Ins><Home>XY<Enter>", "XYC", 0},
                      EditCase{"overwrite extends", "ABC", 40, "<Ins>XY<Enter>", "ABCXY", 0},
                      EditCase{"overwrite backspace leaves blanks", "ABC", 40, "<Ins><Backspace><Backspace><Enter>",
                               "A  ", 0},
                      EditCase{"overwrite at the limit", "ABC", 3, "<Ins>Z<Enter>", "ABC", 1},
                      EditCase{"insert into a full field", k40.c_str(), 40, "<Home>B<Enter>", k40.c_str(), 1},
                      EditCase{"insert after overwrite", "AB", 40, "<Ins>CD<Ins><Home>Z<Enter>", "ZABCD", 0},
                      EditCase{"other keys", "ABC", 40, "<Up><F1><PgDn><Tab><Enter>", "ABC", 0},
                      EditCase{"esc gives the text back", "ABC", 40, "XY<Home><Del><Esc><Enter>", "ABC", 0},
                      EditCase{"declined quit keeps the text", "ABC", 40, "<Esc>nZ<Enter>", "ABCZ", 0},
                      EditCase{"esc after a declined quit only arms", "ABC", 40, "<Esc>nZ<Esc><Esc>n<Enter>", "ABC", 0},
                      EditCase{"longer than the field", "ABCDEFGH", 4, "X<Backspace><Enter>", "ABCDEFG", 1}),
    [](const ::testing::TestParamInfo<EditCase>& info) {
      // Test names may hold only letters, digits and underscores, so the case names must still
      // differ after the replacement.
      std::string n = info.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

// An untouched text needs one Esc to reach the question, a changed one two, also after an earlier
// refusal.
TEST_F(PromptTest, EditorQuitEndsTheProgram) {
  const char* scripts[] = {"<Esc>y", "Z<Esc><Esc>y", "<Esc>nZ<Esc><Esc>y"};
  for (const char* s : scripts) {
    char buffer[64] = "ABC";
    keys(s);
    EXPECT_EQ(run([&] { edit_line(buffer, 40); }), 1) << s;
  }
}

TEST_F(PromptTest, EditorCursor) {
  char buffer[64] = "ABC";
  draw_window(WINDOW_SINGLE, 19, 10, 44, 7, 1, 7, "");
  console_set_position(4, 2);
  keys("<Left>");
  EXPECT_EQ(run([&] { edit_line(buffer, 40); }), 3);
  int row, col;
  console_get_position(&row, &col);
  // The cursor starts after ABC at column 2 + 3 = 5, and one Left puts it at 4 in row 4: 4 * 100 +
  // 4.
  EXPECT_EQ(row * 100 + col, 404);
  EXPECT_EQ(console_get_cursor_shape(), 0x0607);
  keys("<Ins>");
  strcpy(buffer, "ABC");
  EXPECT_EQ(run([&] { edit_line(buffer, 40); }), 3);
  EXPECT_EQ(console_get_cursor_shape(), 0x0007);
}

TEST_F(PromptTest, AskQuestionWindowHeight) {
  struct Case {
    int length;
    int bottomRow;  // the window's bottom frame
    int fieldRow;
  };
  // 39 characters still fit on one row; from 40 on the question takes two, which moves the field
  // and the bottom frame down by one.
  const Case cases[] = {{39, 16, 14}, {40, 17, 15}, {60, 17, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::string question;
    while (int(question.size()) < c.length) question += question.empty() ? "Name" : " name";
    // Whole words overshoot the length and are cut back. Eight words make 39 characters, so the
    // 40-character question differs from that case only by a trailing blank.
    question.resize(size_t(c.length));
    char answer[120] = "Joe";
    keys("y");
    EXPECT_EQ(run([&] { ask_question(answer, question.c_str()); }), 3);
    EXPECT_EQ(text(19, 10, 1), "\xDA");
    EXPECT_EQ(text(19, c.bottomRow, 44), "\xC0" + std::string(42, '\xC4') + "\xD9");
    EXPECT_EQ(text(21, 12, 4), question.substr(0, 4));
    EXPECT_EQ(text(21, c.fieldRow, 5), "Joey ");
    EXPECT_TRUE(attrs(21, c.fieldRow, 40, ATTR_FIELD));

    restore_background(1, 1, 80, 25);
    strcpy(answer, "Joe");
    keys("<Backspace>hn<Enter>");
    EXPECT_EQ(run([&] { ask_question(answer, question.c_str()); }), -1);
    EXPECT_STREQ(answer, "John");
    // Rows 10 to 17 cover the taller of the two windows.
    for (int r = 10; r <= 17; ++r) EXPECT_EQ(text(19, r, 1)[0], pattern_at(19, r));
  }
}

TEST_F(PromptTest, RebootQuestion) {
  struct Case {
    const char* keys;
    bool yes;
  };
  const Case cases[] = {{"y", true}, {"Y", true}, {"n", false}, {"x<Enter>N", false}, {"<Up>y", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    keys(c.keys);
    // Starts as the wrong answer, so a result that is never stored fails the check.
    bool yes = !c.yes;
    EXPECT_EQ(run([&] { yes = ask_reboot(); }), -1);
    EXPECT_EQ(yes, c.yes);
    EXPECT_EQ(text(21, 10, 1)[0], pattern_at(21, 10));
  }
  // An invalid key only makes the hint blink; it is shown again.
  keys("x");
  EXPECT_EQ(run([] { ask_reboot(); }), 3);
  EXPECT_EQ(text(21, 10, 44), "\xDA" + std::string(42, '\xC4') + "\xBF");
  EXPECT_EQ(text(23, 12, 22), "Do you wish to reboot?");
  EXPECT_EQ(text(30, 14, 26), "Press Y for YES, N for NO.");
  // A long question starts on the first row.
  g_state.prompts.rows[PROMPT_REBOOT].text.assign("The changes take effect when the machine restarts. Restart now?");
  // 63 characters do not fit in the 42 cells inside the frame, so the text needs a second row and
  // starts at row 11 instead of 12.
  EXPECT_EQ(run([] { ask_reboot(); }), 3);
  EXPECT_EQ(text(23, 11, 10), "The change");
}

TEST_F(PromptTest, YesNoKeysFromTheScript) {
  g_state.yesKey = 'j';
  g_state.noKey = 'n';
  // Neither y nor the blank is taken as a no, and the capital J matches the configured j.
  keys("y J");
  bool yes = false;
  EXPECT_EQ(run([&] { yes = ask_reboot(); }), -1);
  EXPECT_TRUE(yes);
}

TEST_F(PromptTest, RebootEndsTheRun) {
  try {
    reboot();
  } catch (const pc::ProcessExit& e) {
    EXPECT_TRUE(e.reboot);
    EXPECT_EQ(e.status, 0);
  }
}

TEST_F(PromptTest, InputErrorBox) {
  draw_window(WINDOW_SINGLE, 19, 10, 44, 7, 1, 7, "");
  console_set_background(7);
  console_set_text_color(1);
  // The box waits for a key, so the empty script leaves it on the screen.
  EXPECT_EQ(run([] { show_input_error("Invalid directory !"); }), 3);
  // 19 characters: a 23-cell box at column 29, row 20.
  EXPECT_EQ(text(30, 21, 19), "Invalid directory !");
  EXPECT_EQ(attr(30, 21), ATTR_ALERT);
  EXPECT_TRUE(backgrounds(29, 20, 23, 4));
  EXPECT_TRUE(backgrounds(29, 22, 23, 4));
  EXPECT_EQ(text(28, 21, 1)[0], pattern_at(28, 21));
  EXPECT_EQ(beeps(), 1);

  restore_background(1, 1, 80, 25);
  console_set_background(7);
  console_set_text_color(1);
  keys("<Esc>");
  // Here Esc just closes the box; it does not lead to the quit question.
  EXPECT_EQ(run([] { show_input_error("Invalid directory !"); }), -1);
  EXPECT_EQ(text(30, 21, 1)[0], pattern_at(30, 21));
  // The box is drawn in its own colours and must hand back the ones set before the call, or the
  // caller's next output would change colour.
  EXPECT_EQ(console_get_background(), 7);
  EXPECT_EQ(console_get_text_color(), 1);
}

}  // namespace
}  // namespace uitest
