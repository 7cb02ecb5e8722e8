/*
 * Runs short install scripts through the reader and checks what they leave in g_state, what is
 * printed and how the run ends. A first pass counts sections and applies prompt names and
 * YESNOKEY; a second stores texts, files and groups. IF blocks that hang on a selection or an
 * answer are put aside until replay(). A status of -1 means the call came back, 1 that the program
 * was ended by a script error or an exit message. A replay test has to read first, then set
 * itemSelected and askAnswer, then call replay(). All cases share g_state, so the table-driven
 * tests call fresh() before each one.
 */
#include <cstdint>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "install/base/lexer.h"
#include "install/copy/disk_error.h"
#include "install/core/keywords.h"
#include "tests/unit/install/core/hostile_words.h"
#include "tests/unit/install/core/script_test.h"

namespace {

using Reader = ScriptTest;

// Copies just the first lineCount rows, so an empty block gives an empty vector and a wrong count
// shows up as a wrong size.
std::vector<std::string> lines_of(const TextBlock& b) {
  std::vector<std::string> out;
  for (int i = 0; i < b.lineCount; ++i) out.push_back(b.text.get(i).c_str());
  return out;
}

// Same copy for a deferred block, whose rows keep their newline except for the IF line in row 0.
// Expected values must be written that way.
std::vector<std::string> lines_of(const DeferredBlock& b) {
  std::vector<std::string> out;
  for (int i = 0; i < b.lineCount; ++i) out.push_back(b.lines.get(i).c_str());
  return out;
}

TEST_F(Reader, MissingScriptIsReported) {
  // The two -1 values differ: the inner one is what read_script() returns for a missing file, the
  // outer one says that the captured call came back instead of ending the program.
  Outcome o = capture([] { EXPECT_EQ(read_script("C:\\NOSUCH.CFG"), -1); });
  EXPECT_EQ(o.status, -1);
  EXPECT_EQ(o.out, "");
}

TEST_F(Reader, RelativeNameIsLookedForInTheSourceDirectory) {
  std::filesystem::create_directory(dir / "KIT");
  g_state.sourceDir = "C:\\KIT";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the script is read.
  std::ofstream(dir / "KIT" / "SETUP2.CFG") << "TITLE \"from kit\"\r\n";
  // The name is given in lower case and without a directory; it has to be joined to sourceDir to
  // find SETUP2.CFG in KIT.
  Outcome o = capture([] { EXPECT_EQ(read_script("setup2.cfg"), 0); });
  EXPECT_EQ(o.status, -1) << o.out;
  EXPECT_STREQ(g_state.titleText.c_str(), "from kit");
}

TEST_F(Reader, Sections) {
  ASSERT_EQ(read("BEGINFIRSTSCREEN\r\n"
                 "  Welcome\r\n"
                 "EscPrompt \"changed\" and shown\r\n"
                 "\r\n"
                 "  endfirstscreen\r\n"
                 "BEGINLASTSCREEN\n"
                 "Bye\n"
                 "ENDLASTSCREEN\n"
                 "EXITMESSAGE\n"
                 "Cannot install here.\n"
                 "Exit\n"
                 "POPMESSAGE 7\n"
                 "pop text\n"
                 "FILE inside.txt\n"
                 "ENDPOP\n"
                 "FILE after.txt\n")
                .status,
            -1);
  const InstallState& s = g_state;
  // Leading blanks and the empty line are kept as text, while the end keyword is recognised
  // although it is indented and in lower case.
  EXPECT_EQ(lines_of(s.firstScreen), (std::vector<std::string>{"  Welcome", "EscPrompt \"changed\" and shown", ""}));
  // The widest row is the EscPrompt line: 9 letters, a blank, 9 characters for the quoted word,
  // then " and shown" with 10, which makes 29.
  EXPECT_EQ(s.firstScreen.maxWidth, 29);
  EXPECT_STREQ(prompt_text(PROMPT_ESC), "changed") << "a prompt name inside a section applies and is shown";
  EXPECT_EQ(lines_of(s.lastScreen), std::vector<std::string>{"Bye"});
  EXPECT_EQ(lines_of(s.exitMessage), std::vector<std::string>{"Cannot install here."});
  ASSERT_EQ(s.popMessageCount, 1);
  EXPECT_EQ(s.popMessages[0].popId, 7);
  // Both "pop text" and "FILE inside.txt" are rows of the pop-up, which is why the file count
  // below is 1 and not 2.
  EXPECT_EQ(s.popMessages[0].lineCount, 2);
  ASSERT_EQ(s.fileCount, 1) << "section text is not a FILE line";
  EXPECT_STREQ(s.files.get(0).name.c_str(), "after.txt");
}

TEST_F(Reader, SectionAndIfErrorsAtTheEndOfThePass) {
  // Each script ends with something still open. That is noticed only after the last line, so the
  // expected number is the script's line count and the quoted text is empty.
  const struct {
    const char* script;
    int line;
  } cases[] = {
      {"BEGINFIRSTSCREEN\nhello\n", 2},
      {"TITLE \"x\"\nIF DOSVER(<1)\nTITLE \"y\"\n", 3},
      {"IF $ASK1$ = \"y\"\nTITLE \"y\"\n", 2},
  };
  for (const auto& c : cases) {
    fresh();
    Outcome o = read(c.script);
    EXPECT_EQ(o.status, 1) << c.script;
    EXPECT_EQ(o.out, script_error_text(c.line, "")) << c.script;
  }
}

// An end keyword with no section of its kind open closes nothing in the
// counting pass; the keyword handler judges it on its own line.
TEST_F(Reader, EndKeywordsWithNoSectionOpen) {
  const struct {
    const char* script;
    int line;  // 0: no error
    const char* text;
  } cases[] = {
      // "Exiting" ends the exit message, which is then empty.
      {"EXITMESSAGE\nExiting now\nEXIT\n", 2, "Exiting now\n"},
      {"TITLE \"x\"\nEXIT\n", 2, "EXIT\n"},
      {"BEGINLASTSCREEN\nBye\nENDLASTSCREEN\nENDPOP\n", 4, "ENDPOP\n"},
      // A group with no text is dropped, as an empty pair is.
      {"ENDGROUP\nTITLE \"x\"\n", 0, ""},
      // A second opener inside its own section is counted: unclosed.
      {"EXITMESSAGE\nEXITMESSAGE\nBye\nEXIT\n", 4, ""},
      {"BEGINGROUP\n1 Files [X]\nBEGINGROUP\nENDGROUP\n", 4, ""},
  };
  for (const auto& c : cases) {
    fresh();
    Outcome o = read(c.script);
    // A clean read prints no error to compare, so the status is enough.
    if (c.line == 0) {
      EXPECT_EQ(o.status, -1) << c.script << o.out;
      continue;
    }
    EXPECT_EQ(o.status, 1) << c.script;
    EXPECT_EQ(o.out, script_error_text(c.line, c.text)) << c.script;
  }
}

// Lines that begin with another section's keywords are text: only the open
// section's own end keyword closes it, in both passes, and its own opener
// counts in the first. A prompt name or
// YESNOKEY there also applies in the first pass.
TEST_F(Reader, KeywordLedTextLinesInsideSections) {
  // Each opener is paired with the one keyword that may close it. The loops below put every text
  // into every section, apart from the pairs that would really close or reopen it.
  const struct {
    const char* open;
    const char* close;
  } sections[] = {
      {"BEGINFIRSTSCREEN", "ENDFIRSTSCREEN"},
      {"BEGINLASTSCREEN", "ENDLASTSCREEN"},
      {"POPMESSAGE 3", "ENDPOP"},
      {"EXITMESSAGE", "EXIT"},
      {"BEGINGROUP", "ENDGROUP"},
  };
  const char* const texts[] = {
      "Exit the program at any time with Esc.",
      "EXITMESSAGE again",
      "ENDGROUP ends a group",
      "ENDPOP ends a pop-up",
      "ENDFIRSTSCREEN and ENDLASTSCREEN",
      "BEGINGROUP, BEGINFIRSTSCREEN, POPMESSAGE",
      "IF you like it",
      "ENDIF",
      "YESNOKEY O N",
      "QuitPrompt \"from a page\"",
  };
  for (const auto& sec : sections) {
    for (const char* text : texts) {
      // Such a text would end the section early: "Exit the program..." closes an exit message, so
      // it cannot be tested as text there.
      if (starts_with_word(text, sec.close)) continue;
      // A second opener of the open section counts: see the table above.
      const std::string opener(sec.open, strcspn(sec.open, " "));
      // The opener has lost its argument, so "POPMESSAGE 3" is compared as "POPMESSAGE". The next
      // character must not be a letter or digit: "BEGINGROUP, ..." is skipped inside BEGINGROUP
      // because a comma follows. The cast keeps isalnum() defined for negative char values.
      if (starts_with_word(text, opener.c_str()) && !isalnum((unsigned char)text[opener.size()])) continue;
      fresh();
      const bool group = strcmp(sec.close, "ENDGROUP") == 0;
      // A group needs at least one item line or its ENDGROUP is an error, so one is put in front
      // of the text. The FILE line after the section proves that normal reading resumed there.
      std::string script = std::string(sec.open) + "\n" + (group ? "1 Files [X]\n" : "") + text + "\n" + sec.close +
                           "\nFILE after.txt\n";
      Outcome o = read(script);
      ASSERT_EQ(o.status, -1) << script << o.out;
      // Compares two truths: the prompt must have changed for the QuitPrompt text and must have
      // kept its default for all others.
      EXPECT_EQ(strcmp(prompt_text(PROMPT_QUIT), "from a page") == 0, starts_with_word(text, "QuitPrompt")) << script;
      // The key is stored in lower case, so "O" in the script is expected as 'o'.
      EXPECT_EQ(g_state.yesKey, starts_with_word(text, "YESNOKEY") ? 'o' : 'y') << script;
      ASSERT_EQ(g_state.fileCount, 1) << script;
      const InstallState& s = g_state;
      // Picks the block by letters of the closing keyword: the fourth is F in ENDFIRSTSCREEN and L
      // in ENDLASTSCREEN, and the second is X only in EXIT. ENDPOP and ENDGROUP give null, as
      // their text is checked by line count below. A new section in the table needs a look at
      // these letters.
      const TextBlock* block = sec.close[3] == 'F'   ? &s.firstScreen
                               : sec.close[3] == 'L' ? &s.lastScreen
                               : sec.close[1] == 'X' ? &s.exitMessage
                                                     : nullptr;
      if (block) {
        EXPECT_EQ(lines_of(*block), std::vector<std::string>{text}) << script;
      }
      if (sec.close[3] == 'P') {
        ASSERT_EQ(s.popMessageCount, 1) << script;
        EXPECT_EQ(s.popMessages[0].lineCount, 1) << script;
      }
      if (group) {
        ASSERT_EQ(s.groupCount, 1) << script;
        // Two rows: the added item line and the text under test.
        EXPECT_EQ(s.groups[0].lineCount, 2) << script;
      }
    }
  }
}

TEST_F(Reader, TooManyLinesInASectionIsAnError) {
  std::string script = "BEGINLASTSCREEN\n";
  for (int i = 1; i <= 26; ++i) script += "line " + std::to_string(i) + "\n";
  script += "ENDLASTSCREEN\n";
  Outcome o = read(script);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, script_error_text(27, "line 26\n"));
}

// One script walks through the IF states: a true IF skips its ELSE part, a false one resumes at
// ELSE, a second ENDIF does no harm, and an ELSE without an IF skips up to the next ENDIF. These
// conditions are decided while reading, so nothing is deferred.
TEST_F(Reader, IfElseEndif) {
  ASSERT_EQ(read("IF DOSVER(>1)\n"
                 "TITLE \"true branch\"\n"
                 "ELSE\n"
                 "TITLE \"else branch\"\n"
                 "FILE never.txt\n"
                 "ENDIF\n"
                 "IF DOSVER(<1)\n"
                 "DEFAULTDIR C:\\A\n"
                 "FILE never.txt\n"
                 "ELSE\n"
                 "DEFAULTDIR C:\\B\n"
                 "ENDIF\n"
                 "ENDIF\n"
                 "ELSE\n"
                 "RUNATSTART \"skipped\"\n"
                 "ENDIF\n"
                 "IF $SYSTEM$=NET\n"
                 "SHOWREADME net.txt\n"
                 "ENDIF\n"
                 "FILE counted.txt\n")
                .status,
            -1);
  const InstallState& s = g_state;
  EXPECT_STREQ(s.titleText.c_str(), "true branch");
  EXPECT_STREQ(s.defaultDir.c_str(), "C:\\B");
  EXPECT_STREQ(s.runAtStart.c_str(), "") << "ELSE in the normal state skips to ENDIF";
  EXPECT_STREQ(s.readmeFile.c_str(), "");
  // Both never.txt lines stand in skipped branches and must not count, in either pass.
  ASSERT_EQ(s.fileCount, 1);
  EXPECT_STREQ(s.files.get(0).name.c_str(), "counted.txt");
  EXPECT_EQ(s.ifState, 0);

  fresh();
  // "net" matches NET in the script: this comparison ignores case, unlike the one for $ASK1$
  // answers.
  g_state.systemArg = "net";
  ASSERT_EQ(read("IF $SYSTEM$=NET\nSHOWREADME net.txt\nENDIF\n").status, -1);
  EXPECT_STREQ(g_state.readmeFile.c_str(), "net.txt");
}

const char* const kDeferredScript =
    "BEGINGROUP\n"                                          // 1
    "1 Program files [X]\n"                                 // 2
    "2 Extras [ ]\n"                                        // 3
    "ENDGROUP\n"                                            // 4
    "FILE base.exe\n"                                       // 5
    "IF GROUP=2\n"                                          // 6
    "FILE extra.dat GROUP=2\n"                              // 7
    "TITLE \"extras\"\n"                                    // 8
    "EscPrompt \"never\"\n"                                 // 9
    "YESNOKEY j n\n"                                        // 10
    "AUTOEXEC ADD=\"SET B=2\" ADDPATH=\"C:\\X\" ADDPATH\n"  // 11
    "CONFIG ADD=\"FILES=30\"\n"                             // 12
    "ENDIF\n"                                               // 13
    "IF $ASK1$ = \"yes\"\n"                                 // 14
    "DEFAULTDIR C:\\YES\n"                                  // 15
    "ELSE\n"                                                // 16
    "DEFAULTDIR C:\\NO\n"                                   // 17
    "ENDIF\n"                                               // 18
    "AUTOEXEC ADD=\"SET A=1\"\n";                           // 19

TEST_F(Reader, DeferredBlocksAreStoredAndSkipped) {
  ASSERT_EQ(read(kDeferredScript).status, -1);
  const InstallState& s = g_state;
  ASSERT_EQ(s.deferredBlockCount, 2);
  EXPECT_EQ(s.deferredBlocks[0]->firstLineNumber, 6);
  // The whole block is kept, from IF to ENDIF, because replay runs these rows again as script
  // lines. Row 0 has lost its newline, the others still have it.
  EXPECT_EQ(
      lines_of(*s.deferredBlocks[0]),
      (std::vector<std::string>{"IF GROUP=2", "FILE extra.dat GROUP=2\n", "TITLE \"extras\"\n", "EscPrompt \"never\"\n",
                                "YESNOKEY j n\n", "AUTOEXEC ADD=\"SET B=2\" ADDPATH=\"C:\\X\" ADDPATH\n",
                                "CONFIG ADD=\"FILES=30\"\n", "ENDIF\n"}));
  EXPECT_EQ(s.deferredBlocks[1]->firstLineNumber, 14);
  EXPECT_EQ(lines_of(*s.deferredBlocks[1])[0], "IF $ASK1$ = \"yes\"");
  EXPECT_EQ(s.fileCount, 1);
  EXPECT_STREQ(s.titleText.c_str(), "");
  EXPECT_STREQ(s.defaultDir.c_str(), "");
  // EscPrompt and YESNOKEY apply in the first pass elsewhere, but not from inside a deferred
  // block, so the defaults remain.
  EXPECT_STREQ(prompt_text(PROMPT_ESC), " [Esc] to quit.");
  EXPECT_EQ(s.yesKey, 'y');
  EXPECT_EQ(s.autoexecAddCount, 1);
  EXPECT_EQ(s.addPathCount, 0);
}

TEST_F(Reader, ReplayRunsTheBlocksWhoseConditionHolds) {
  ASSERT_EQ(read(kDeferredScript).status, -1);
  // Selections are indexed by item position, not by the number in the script: index 1 is the
  // second item, which carries number 2, so GROUP=2 holds.
  g_state.itemSelected[1] = 1;
  g_state.askAnswer[0] = "yes";
  Outcome o = replay();
  ASSERT_EQ(o.status, -1) << o.out;
  const InstallState& s = g_state;
  ASSERT_EQ(s.fileCount, 2);
  EXPECT_STREQ(s.files.get(0).name.c_str(), "base.exe");
  EXPECT_STREQ(s.files.get(1).name.c_str(), "extra.dat");
  // The file's GROUP=2 is stored as item index 1, the same translation from number to position.
  EXPECT_EQ(s.files.get(1).groupItems[0], 1);
  EXPECT_STREQ(s.titleText.c_str(), "extras");
  EXPECT_STREQ(prompt_text(PROMPT_ESC), " [Esc] to quit.") << "prompt names never apply at replay";
  EXPECT_EQ(s.yesKey, 'y');
  EXPECT_STREQ(s.defaultDir.c_str(), "C:\\YES");
  // SET A=1 comes first although its script line is the last: it was added while reading, and SET
  // B=2 was appended only by the replay.
  ASSERT_EQ(s.autoexecAddCount, 2);
  EXPECT_STREQ(s.autoexecAddLines.get(0).c_str(), "SET A=1");
  EXPECT_STREQ(s.autoexecAddLines.get(1).c_str(), "SET B=2");
  ASSERT_EQ(s.addPathCount, 2) << "the bare ADDPATH reserves row 0";
  EXPECT_STREQ(s.addPathLines.get(0).c_str(), "");
  EXPECT_STREQ(s.addPathLines.get(1).c_str(), "C:\\X");
  EXPECT_EQ(s.addPathInstallDir, 1);
  ASSERT_EQ(s.configAddCount, 1);
  EXPECT_STREQ(s.configAddLines.get(0).c_str(), "FILES=30");
}

TEST_F(Reader, ReplaySkipsBlocksWhoseConditionFails) {
  ASSERT_EQ(read(kDeferredScript).status, -1);
  // Item 0 carries number 1, so GROUP=2 fails and its block is skipped.
  g_state.itemSelected[0] = 1;
  // Answers are compared with case, so "YES" is not "yes" and the ELSE branch sets the directory.
  g_state.askAnswer[0] = "YES";
  ASSERT_EQ(replay().status, -1);
  EXPECT_EQ(g_state.fileCount, 1);
  EXPECT_STREQ(g_state.titleText.c_str(), "");
  EXPECT_STREQ(g_state.defaultDir.c_str(), "C:\\NO");
  EXPECT_EQ(g_state.autoexecAddCount, 1);
}

TEST_F(Reader, ReplayedGroupConditionsAreChecked) {
  // Item number 1 is selected and 2 is not. A list holds as soon as one number is selected, and
  // the rest is not looked at: "1,77" passes, but "2,x" gets past 2 and fails on x. State 0 runs
  // the lines that follow, 1 skips them. A number that no item carries, such as 3, is an error,
  // not false.
  const struct {
    const char* condition;
    int status;     // -1: replay returned
    int16_t state;  // ifState after the IF line, when it returned
  } cases[] = {
      // "GROUP=1,77" is decided before the bad number is reached.
      {"GROUP=2", -1, 1}, {"GROUP = 1, 2", -1, 0}, {"GROUP=2,1", -1, 0}, {"GROUP=1,77", -1, 0}, {"GROUP=", 1, 0},
      {"GROUP 1", 1, 0},  {"GROUP=0", 1, 0},       {"GROUP=100", 1, 0},  {"GROUP=3", 1, 0},     {"GROUP=2,x", 1, 0},
  };
  for (const auto& c : cases) {
    fresh();
    std::string script = std::string("BEGINGROUP\n1 a [ ]\n2 b [ ]\nENDGROUP\nIF ") + c.condition + "\nENDIF\n";
    ASSERT_EQ(read(script).status, -1) << c.condition;
    g_state.itemSelected[0] = 1;
    // Drop the ENDIF so that the state after the IF stays visible.
    DeferredBlock* b = g_state.deferredBlocks[0];
    // With the ENDIF row gone, the block holds the IF line alone and nothing resets ifState
    // afterwards.
    --b->lineCount;
    Outcome o = replay();
    EXPECT_EQ(o.status, c.status) << c.condition;
    EXPECT_EQ(g_state.scriptLineNumber, c.status == 1 ? 5 : 6) << c.condition;
    if (c.status == -1) {
      EXPECT_EQ(g_state.ifState, c.state) << c.condition;
    } else {
      // No newline is expected, because the IF row is stored without one.
      EXPECT_EQ(std::string(g_state.scriptCurrentLine.c_str()), std::string("IF ") + c.condition);
    }
  }
}

TEST_F(Reader, ReplayErrorsCountLinesFromTheIf) {
  ASSERT_EQ(read("BEGINGROUP\n1 a [ ]\nENDGROUP\n\nIF GROUP=1\nTITLE \"ok\"\nTITEL \"bad\"\nENDIF\n").status, -1);
  g_state.itemSelected[0] = 1;
  Outcome o = replay();
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "") << "after loading, errors go to the error box";
  EXPECT_EQ(g_state.scriptLineNumber, 7);
  EXPECT_STREQ(g_state.scriptCurrentLine.c_str(), "TITEL \"bad\"\n");
}

TEST_F(Reader, ExitMessageInAReplayedBlockEndsTheProgram) {
  ASSERT_EQ(read("BEGINGROUP\n1 a [ ]\nENDGROUP\n"
                 "IF GROUP=1\nEXITMESSAGE\nNot with this option.\nEXIT\nENDIF\n")
                .status,
            -1);
  // Reading stores the section as raw block rows; the exit message itself is filled only when the
  // block is replayed.
  EXPECT_EQ(g_state.exitMessage.lineCount, 0);
  g_state.itemSelected[0] = 1;
  Outcome o = replay();
  // Here status 1 is no script error: a completed EXITMESSAGE in a block that runs ends the
  // program, and the message is left in g_state.
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(lines_of(g_state.exitMessage), std::vector<std::string>{"Not with this option."});

  // Unselected, the block leaves nothing behind.
  fresh();
  ASSERT_EQ(read("BEGINGROUP\n1 a [ ]\nENDGROUP\n"
                 "IF GROUP=1\nEXITMESSAGE\nNot with this option.\nEXIT\nENDIF\n")
                .status,
            -1);
  EXPECT_EQ(replay().status, -1);
}

TEST_F(Reader, SectionLeftOpenInAReplayedBlockIsAnError) {
  // The first pass stores the block without looking at its sections.
  ASSERT_EQ(read("BEGINGROUP\n1 a [ ]\nENDGROUP\nIF GROUP=1\nBEGINLASTSCREEN\nBye\nENDIF\n").status, -1);
  g_state.itemSelected[0] = 1;
  EXPECT_EQ(replay().status, 1);
  EXPECT_EQ(g_state.scriptLineNumber, 7);
  EXPECT_STREQ(g_state.scriptCurrentLine.c_str(), "");
}

TEST_F(Reader, GroupsItemsAndItemSpace) {
  // Both sizes come before any group, so the one for number 7 has to wait until the items are
  // known. The empty group must not use up a group index either.
  ASSERT_EQ(read("MINDISKSPACE 1M\n"
                 "MINDISKSPACE 500K 7\n"
                 "BEGINGROUP EXCLUSIVE\n"
                 "Choose:\n"
                 "1 Base [X]\n"
                 "  8 not an item (leading blank) [ ]\n"
                 "7 Extras  [ ]\n"
                 "ENDGROUP\n"
                 "BEGINGROUP\n"
                 "ENDGROUP\n"
                 "BEGINGROUP 7 whatever\n"
                 "35 Sub [X] and [ ] boxes\n"
                 "ENDGROUP\n")
                .status,
            -1);
  const InstallState& s = g_state;
  ASSERT_EQ(s.groupCount, 2) << "the empty group is dropped";
  const GroupEntry& g0 = s.groups[0];
  EXPECT_EQ(g0.exclusive, 1);
  EXPECT_EQ(g0.parentNumber, -1);
  ASSERT_EQ(g0.itemCount, 2);
  // Item lines are counted from 0 within the group. "Choose:" is row 0 and the indented "8" line
  // is row 2, plain text because an item number must start the line.
  EXPECT_EQ(g0.itemLine[0], 1);
  // The column is one less than the zero-based index of the bracket in the script line: 7 gives 6
  // here, 10 gives 9 for Extras, and 15 gives 14 for the second box of Sub.
  EXPECT_EQ(g0.itemColumn[0], 6);
  EXPECT_EQ(g0.itemLine[1], 3);
  EXPECT_EQ(g0.itemColumn[1], 9);
  EXPECT_EQ(g0.firstItem, 0);
  // endItem is one past the last item. Items are numbered on across groups, so the next group
  // starts at 2.
  EXPECT_EQ(g0.endItem, 2);
  EXPECT_EQ(g0.lineCount, 4);
  const GroupEntry& g1 = s.groups[1];
  EXPECT_EQ(g1.exclusive, 0);
  EXPECT_EQ(g1.parentNumber, 7);
  EXPECT_EQ(g1.itemColumn[0], 14) << "\"[ ]\" is looked for before \"[X]\"";
  EXPECT_EQ(g1.firstItem, 2);
  EXPECT_EQ(g1.endItem, 3);
  EXPECT_EQ(s.itemCount, 3);
  // Maps a script number to its item index, with -1 for a number that no item has.
  EXPECT_EQ(s.itemOfGroupNumber[1], 0);
  EXPECT_EQ(s.itemOfGroupNumber[7], 1);
  EXPECT_EQ(s.itemOfGroupNumber[35], 2);
  EXPECT_EQ(s.itemOfGroupNumber[8], -1);
  // Sizes are decimal: 1M is 1000000 and 500K is 500000. An item without a size of its own, like 0
  // and 2, gets the global one.
  EXPECT_EQ(s.itemSpace[0], 1000000);
  EXPECT_EQ(s.itemSpace[1], 500000);
  EXPECT_EQ(s.itemSpace[2], 1000000);

  fresh();
  ASSERT_EQ(read("MINDISKSPACE 2M\n").status, -1);
  EXPECT_EQ(g_state.itemSpace[0], 2000000) << "no items: the global size";
}

TEST_F(Reader, ItemLineErrorsNameTheItemLine) {
  std::string many = "BEGINGROUP\n";
  for (int i = 10; i < 27; ++i) many += std::to_string(i) + " item [ ]\n";
  many += "ENDGROUP\n";
  // Errors seen in a single item name that line: no box, a lower-case x, or a number already used,
  // where "05" equals 5 and other groups count too. Faults of the group as a whole, no items or
  // too many, name its ENDGROUP.
  const struct {
    std::string script;
    int line;
    std::string text;
  } cases[] = {
      {"REM\nBEGINGROUP\nTitle\n1 item without box\nENDGROUP\n", 4, "1 item without box\n"},
      {"BEGINGROUP\n5 a [X]\n05 b [ ]\nENDGROUP\n", 3, "05 b [ ]\n"},
      {"BEGINGROUP\n5 a [x]\nENDGROUP\n", 2, "5 a [x]\n"},
      {"BEGINGROUP\n4 a [ ]\nENDGROUP\nBEGINGROUP\n4 b [ ]\nENDGROUP\n", 5, "4 b [ ]\n"},
      {"BEGINGROUP\nno items here\nENDGROUP\n", 3, "ENDGROUP\n"},
      {many, 19, "ENDGROUP\n"},  // too many items: the group's own end
  };
  for (const auto& c : cases) {
    fresh();
    Outcome o = read(c.script);
    EXPECT_EQ(o.status, 1) << c.script;
    EXPECT_EQ(o.out, script_error_text(c.line, c.text)) << c.script;
  }
}

TEST_F(Reader, TableCapacitiesAreScriptErrors) {
  std::string groups;
  for (int i = 0; i < 17; ++i) groups += "BEGINGROUP\n" + std::to_string(i + 10) + " x [ ]\nENDGROUP\n";
  std::string pops;
  for (int i = 0; i < 17; ++i) pops += "POPMESSAGE 1\ntext\nENDPOP\n";
  std::string blocks = "BEGINGROUP\n1 a [ ]\nENDGROUP\n";
  for (int i = 0; i < 51; ++i) blocks += "IF GROUP=1\nENDIF\n";
  std::string longBlock = "IF GROUP=1\n";
  for (int i = 0; i < 50; ++i) longBlock += "REM\n";
  std::string files;
  // The 400th FILE line is the one refused, so 399 fit; likewise 546 of the 547 CONFIG lines
  // below.
  for (int i = 0; i < 400; ++i) files += "FILE f\n";
  std::string adds;
  for (int i = 0; i < 547; ++i) adds += "CONFIG ADD=\"x\"\n";
  const struct {
    std::string script;
    int line;
  } cases[] = {
      {groups, 49}, {pops, 49}, {blocks, 104}, {longBlock, 51}, {files, 400}, {adds, 547},
  };
  for (const auto& c : cases) {
    fresh();
    Outcome o = read(c.script);
    EXPECT_EQ(o.status, 1);
    // Only the part before the first colon is compared, which leaves the line number as the thing
    // tested and not the rest of the message.
    EXPECT_EQ(o.out.substr(0, o.out.find(':')), "\nScript error, line " + std::to_string(c.line));
  }
}

TEST_F(Reader, FirstPassKeywords) {
  ASSERT_EQ(read("YESNOKEY J N\n"
                 "BEGINLASTSCREEN\n"
                 "YESNOKEY O n\n"
                 "QuitPrompt \"Leave (o/n)?\"\n"
                 "ENDLASTSCREEN\n"
                 "RebootPrompt\n"
                 "IF DOSVER(<1)\n"
                 "CpuPrompt \"skipped\"\n"
                 "ENDIF\n")
                .status,
            -1);
  // Inside the last screen they apply and are text as well.
  EXPECT_EQ(g_state.yesKey, 'o');
  // The later YESNOKEY wins, and both keys end up in lower case whatever the script used.
  EXPECT_EQ(g_state.noKey, 'n');
  EXPECT_STREQ(prompt_text(PROMPT_QUIT), "Leave (o/n)?");
  // A prompt name without a value sets an empty text; it does not keep the default.
  EXPECT_STREQ(prompt_text(PROMPT_REBOOT), "");
  // The line is in a false IF block, so the first pass must follow IF as well.
  EXPECT_STREQ(prompt_text(PROMPT_CPU), "The program requires a processor no less than");
  EXPECT_EQ(lines_of(g_state.lastScreen), (std::vector<std::string>{"YESNOKEY O n", "QuitPrompt \"Leave (o/n)?\""}));
}

TEST_F(Reader, LongLinesAreCutAt160Characters) {
  // "REM " has 4 characters and the dashes are 156, which fills the limit exactly. No newline
  // follows, so the next keyword is on the same line of the file.
  std::string first = "REM " + std::string(156, '-');
  ASSERT_EQ(first.size(), 160u);
  Outcome o = read(first + "TITLE \"Z\"\n");
  ASSERT_EQ(o.status, -1) << o.out;
  EXPECT_STREQ(g_state.titleText.c_str(), "Z");
  EXPECT_EQ(g_state.scriptLineNumber, 2);

  fresh();
  o = read(first + "TITEL\n");
  EXPECT_EQ(o.out, script_error_text(2, "TITEL\n"));
}

TEST_F(Reader, AFirstPassCountThatThePassMissesStandsForNothing) {
  // The first pass sees a first screen inside the group text; the second
  // pass sees only group text.
  ASSERT_EQ(read("BEGINGROUP\n1 a [ ]\nBEGINFIRSTSCREEN\ntext\nENDFIRSTSCREEN\nENDGROUP\n").status, -1);
  // The counted screen must not survive as an empty or half-filled block; its three lines belong
  // to the group, which has 4 with the item line.
  EXPECT_EQ(g_state.firstScreen.lineCount, 0);
  EXPECT_EQ(g_state.groups[0].lineCount, 4);
}

// A hostile script must end in a script error or a clean read, and what
// was read must replay. (Random scripts are the fuzzer's part.)
struct HostileScripts : ScriptTest {
  void expect_error_or_clean_read(const std::string& script);
};

void HostileScripts::expect_error_or_clean_read(const std::string& script) {
  fresh();
  Outcome o = read(script);
  ASSERT_TRUE(o.status == -1 || o.status == 1) << o.status;
  if (o.status == 1) {
    // rfind() with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_TRUE(o.out.rfind("\nScript error, line ", 0) == 0 || o.out.rfind("\nCannot substitute", 0) == 0) << o.out;
    // A read that stopped on an error is not replayed; only a completely read script goes further.
    return;
  }
  // Every selection on, answers set.
  for (int16_t& sel : g_state.itemSelected) sel = 1;
  // Four Enter keys are passed for whatever the replay may stop at. An error is as good as a clean
  // end here, so only the status is checked.
  Outcome r = replay("<Enter> <Enter> <Enter> <Enter>");
  EXPECT_TRUE(r.status == -1 || r.status == 1) << r.status;
}

TEST_F(HostileScripts, EndInAnErrorOrACleanRead) {
  // The script with NUL bytes is built with its length of 19, since a plain C string would end
  // after the first "a". -2147483649 is one below the lowest 32-bit value.
  const struct {
    const char* name;
    std::string script;
  } cases[] = {
      {"one 10000-letter word", std::string(10000, 'A') + "\n"},
      {"10000 quotes", std::string(10000, '"') + "\n"},
      {"unterminated title of commas", "TITLE \"" + std::string(10000, ',') + "\n"},
      {"NUL bytes in a text and a value", std::string("TITLE \"a\0b\"\nFILE \0\n", 19)},
      {"5000 empty lines", std::string(5000, '\n')},
      {"group number of 10000 digits", "BEGINGROUP\n" + std::string(10000, '9') + "[ ]\nENDGROUP\n"},
      {"sections closed in the wrong order", "BEGINGROUP\nPOPMESSAGE 1\nENDGROUP\nENDPOP\n"},
      {"ELSE and ENDIF without IF", "ELSE\nENDIF\nENDIF\n"},
      {"deferred IF left open", "IF $ASK1$=y\nFILE \"A\"\n"},
      {"numbers past the 32-bit range", "MINDISKSPACE 99999999999\nPROGRESSBAR -2147483649\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_error_or_clean_read(c.script);
  }
}

TEST_F(HostileScripts, EveryKeywordWithAMissingOpenOrWrongValue) {
  // The keyword list ends with a null pointer, so a keyword added to the table is covered without
  // a change here.
  for (int i = 0; const char* k = script_keyword(i); ++i) {
    for (const char* v : hostile::kValues) {
      std::string line = std::string(k) + v;
      SCOPED_TRACE(line);
      // The line is given twice, the second time without a newline, so each value also meets a
      // repeated keyword and an end of file in mid-line.
      expect_error_or_clean_read(line + "\n" + line);
    }
  }
}

}  // namespace

TEST_F(Reader, TheEndOfTheScriptIsNoFailedRead) {
  // A fault recorded by some earlier call (an empty drive looked at) is not
  // this read's: the script is read to its end without the Abort/Retry box,
  // which the key would answer with Abort.
  criticalErrorPending = 1;
  criticalErrorCode = 2;
  criticalErrorDrive = 3;
  pc::keyboard_feed_script(*machine, "a");
  // The last line has no line end, so the reader meets the end of the file while it still has text
  // to deliver; DEFAULTDIR must be applied all the same.
  Outcome o = read("TITLE \"whole\"\r\nDEFAULTDIR C:\\APP");
  EXPECT_EQ(o.status, -1) << o.out;
  EXPECT_STREQ(g_state.titleText.c_str(), "whole");
  EXPECT_STREQ(g_state.defaultDir.c_str(), "C:\\APP");
  // The flag is a global, cleared so that the fault set up above does not outlast this test.
  criticalErrorPending = 0;
}
