/*
 * Runs short setup scripts through the reader and checks what each keyword leaves in the shared
 * install state, or which script error it raises. Table tests call fresh() before each row,
 * because values, lists and counters would otherwise carry over from the row before. read() then
 * writes the script to drive C: and runs the reader on it: status -1 means that it returned
 * normally, 1 that it ended in a script error. The remaining tests read one longer script and look
 * at the rows and linked lists it built, in script order.
 */
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "tests/unit/install/core/script_test.h"

namespace {

// Copies the rows out of the state's own container in script order, files and disk changes
// together, so that a test can index them freely.
std::vector<FileEntry> file_rows() {
  std::vector<FileEntry> rows;
  for (int i = 0; i < g_state.files.size(); ++i) rows.push_back(g_state.files.get(i));
  return rows;
}

using Keywords = ScriptTest;

// The field is a function because its value must be fetched after the script has run, not when the
// table is built. It returns a std::string so that texts are compared by content, not by address.
struct TextCase {
  const char* script;
  std::function<std::string()> field;
  const char* expected;
};

TEST_F(Keywords, TextAndNameValues) {
  // This refers to the global state itself, so the functions in the table see what each row's
  // script has just set.
  InstallState& s = g_state;
  // A colon or equals sign may directly follow the keyword, but with a space before it the title
  // stays empty, as it does for unquoted text, and neither is an error. Directories are turned to
  // upper case and a bare drive gets its backslash. $SOURCEDIR$ is replaced at once, here by C:,
  // while $DEFAULTDIR$ is kept for later because the user may still change that directory.
  const TextCase cases[] = {
      {"   TITLE: \"My Program\"\n", [&] { return s.titleText.c_str(); }, "My Program"},
      {"TITLE=\"My Program\"\n", [&] { return s.titleText.c_str(); }, "My Program"},
      {"TITLE = \"My Program\"\n", [&] { return s.titleText.c_str(); }, ""},
      {"TITLE My Program\n", [&] { return s.titleText.c_str(); }, ""},
      {"TITLE \"Unclosed\n", [&] { return s.titleText.c_str(); }, "Unclosed"},
      {"title \"say \"\"hi\"\"\"\n", [&] { return s.titleText.c_str(); }, "say \"hi\""},
      {"TITLE \"first\"\nTITLE \"last wins\"\n", [&] { return s.titleText.c_str(); }, "last wins"},
      {"UNINSTALLTITLEPROMPT \"Remove\"\n", [&] { return s.uninstallTitle.c_str(); }, "Remove"},
      {"UNINSTALLBEGINPROMPT \"Sure?\"\n", [&] { return s.uninstallBeginPrompt.c_str(); }, "Sure?"},
      {"UNINSTALLENDPROMPT \"Gone.\"\n", [&] { return s.uninstallEndPrompt.c_str(); }, "Gone."},
      {"SHOWREADME readme.txt\n", [&] { return s.readmeFile.c_str(); }, "readme.txt"},
      {"SHOWREADME \"$DEFAULTDIR$\\READ ME.TXT\"\n", [&] { return s.readmeFile.c_str(); }, "$DEFAULTDIR$\\READ ME.TXT"},
      {"RUNATSTART \"setup /q\"\n", [&] { return s.runAtStart.c_str(); }, "setup /q"},
      {"INTROSCREEN logo.pcx 3\n", [&] { return s.introScreenFile.c_str(); }, "logo.pcx"},
      {"SCREENFILLCHAR \"\xB1\xB2\"\n", [&] { return s.screenFillText.c_str(); }, "\xB1\xB2"},
      {"DEFAULTDIR c:\n", [&] { return s.defaultDir.c_str(); }, "C:\\"},
      // Kept as written, trailing backslashes and all.
      {"DEFAULTDIR \"C:\\APP\\\"\n", [&] { return s.defaultDir.c_str(); }, "C:\\APP\\"},
      {"DIR2 \"c:\\data\\\"\n", [&] { return s.dir2.c_str(); }, "C:\\DATA\\"},
      {"DIR3 C:\\\\\n", [&] { return s.dir3.c_str(); }, "C:\\\\"},
      {"DEFAULTDIR \"c:\\my app\" NOASKDIR PROMPT=\"Where to?\"\n", [&] { return s.defaultDir.c_str(); }, "C:\\MY APP"},
      {"DEFAULTDIR c:\\app PROMPT = \"Where to?\"\n", [&] { return s.defaultDirPrompt.c_str(); }, "Where to?"},
      {"DIR2 $defaultdir$\\data\n", [&] { return s.dir2.c_str(); }, "$DEFAULTDIR$\\DATA"},
      {"DIR3 d:\\x PROMPT=\"Third\"\n", [&] { return s.dir3Prompt.c_str(); }, "Third"},
      {"ASK1 \"$SOURCEDIR$\\X\" PROMPT=\"Name?\"\n", [&] { return s.askAnswer[0].c_str(); }, "C:\\X"},
      {"ASK1 \"a\" PROMPT=\"Name?\"\n", [&] { return s.askPrompt[0].c_str(); }, "Name?"},
      {"ASK5 \"\" PROMPT = \"Five\"\n", [&] { return s.askPrompt[4].c_str(); }, "Five"},
      {"EscPrompt \"Esc leaves\"\n", [&] { return prompt_text(PROMPT_ESC); }, "Esc leaves"},
      {"FileNotFoundPrompt unquoted\n", [&] { return prompt_text(PROMPT_FILE_NOT_FOUND); }, ""},
      {"cpuprompt\n", [&] { return prompt_text(PROMPT_CPU); }, ""},
  };
  for (const TextCase& c : cases) {
    fresh();
    Outcome o = read(c.script);
    // The status is checked first, with the reader's output in the message, so that a row stopped
    // by a script error shows why.
    EXPECT_EQ(o.status, -1) << c.script << o.out;
    EXPECT_EQ(c.field(), c.expected) << c.script;
  }
}

TEST_F(Keywords, OverlongValuesAreCut) {
  // Each length is chosen against a limit: the title of 150 is kept whole, the words of 85 are cut
  // to 79 characters and the name of 130 to 119.
  std::string title(150, 'T'), word(85, 'w'), longName(130, 'n');
  ASSERT_EQ(read("TITLE \"" + title + "\"\nDEFAULTDIR c:\\" + std::string(140, 'p') + "\n").status, -1);
  EXPECT_EQ(std::string(g_state.titleText.c_str()), title);
  EXPECT_EQ(g_state.defaultDir.size(), 119u);

  fresh();
  ASSERT_EQ(
      read("RENAME " + word + " b\nRENAME a " + longName + "\nDELETE " + word + "\nINSERTDISK \"d\" \"" + word + "\"\n")
          .status,
      -1);
  // Both list entries must exist before they are followed. The old name of the first is cut to 79,
  // while the new name of the second may be as long as a directory, 119.
  ASSERT_TRUE(g_state.renameList && g_state.renameList->next);
  EXPECT_EQ(g_state.renameList->oldName.size(), 79u);
  EXPECT_EQ(g_state.renameList->next->newName.size(), 119u);
  ASSERT_NE(g_state.deleteList, nullptr);
  EXPECT_EQ(strlen(g_state.deleteList->text), 79u);
  ASSERT_NE(g_state.files.get(0).checkFile, nullptr);
  EXPECT_EQ(g_state.files.get(0).checkFile->size(), 79u);
}

// All values are widened to long, so that counts, flags, colours and key letters fit one table.
struct NumberCase {
  const char* script;
  std::function<long()> field;
  long expected;
};

// A size is an exact decimal with K for a thousand and M for a million, so 1.44M gives 1440000 and
// 1.001K gives 1001. Fractions of a byte are dropped, and anything too large stops at INT32_MAX. A
// second number stores the size for that group number and leaves the general minimum at 0.
TEST_F(Keywords, NumberSizeWordAndColourValues) {
  InstallState& s = g_state;
  // For a processor type the leading 80 is dropped and the rest read as a number, so 80386 gives
  // 386; when nothing usable is left, the result is 86. The fill offset is 240 minus the given
  // number, modulo the text length: 240 - 200 = 40, and 40 % 3 = 1. Past 240 it turns negative, as
  // 250 gives -10 % 3 = -1. BRIGHT adds 8 to a colour, so blue goes from 1 to 9. NOASKDRIVE sets 1
  // and NOASKDIR 2, so both together give 3. The last row holds ten lines that are accepted and
  // merely counted.
  const NumberCase cases[] = {
      {"UNINSTALL YES\n", [&] { return s.uninstallEnabled; }, 1},
      {"UNINSTALL yes\nUNINSTALL no\n", [&] { return s.uninstallEnabled; }, 0},
      {"MINCPUTYPE 80386\n", [&] { return s.minCpuType; }, 386},
      {"MINCPUTYPE 8086\n", [&] { return s.minCpuType; }, 86},
      {"MINCPUTYPE 8088\n", [&] { return s.minCpuType; }, 88},
      {"MINCPUTYPE 80286x\n", [&] { return s.minCpuType; }, 286},
      {"MINCPUTYPE 80\n", [&] { return s.minCpuType; }, 86},
      {"MINCPUTYPE 80abc\n", [&] { return s.minCpuType; }, 86},
      {"MINDISKSPACE 2M\n", [&] { return s.minDiskSpace; }, 2000000},
      {"MINDISKSPACE 1.44M\n", [&] { return s.minDiskSpace; }, 1440000},
      {"MINDISKSPACE 1.001K\n", [&] { return s.minDiskSpace; }, 1001},
      {"MINDISKSPACE 350K\n", [&] { return s.minDiskSpace; }, 350000},
      {"MINDISKSPACE 2500\n", [&] { return s.minDiskSpace; }, 2500},
      {"MINDISKSPACE 1.5e3k\n", [&] { return s.minDiskSpace; }, 1500000},
      {"MINDISKSPACE 2.9\n", [&] { return s.minDiskSpace; }, 2},
      {"MINDISKSPACE 99999999999\n", [&] { return s.minDiskSpace; }, INT32_MAX},
      {"MINDISKSPACE 5000M\n", [&] { return s.minDiskSpace; }, INT32_MAX},
      {"MINDISKSPACE 500K 7\n", [&] { return s.groupNumberSpace[7]; }, 500000},
      {"MINDISKSPACE 500K 7\n", [&] { return s.minDiskSpace; }, 0},
      {"MINDISKSPACE 1K 0\n", [&] { return s.groupNumberSpace[0]; }, 1000},
      {"PROGRESSBAR 3m\n", [&] { return s.progressBarTotal; }, 3000000},
      {"OVERWRITEFILE NEW\n", [&] { return s.overwriteDefault; }, 3},
      {"OVERWRITEFILE yes\n", [&] { return s.overwriteDefault; }, 1},
      {"OVERWRITEFILE No\n", [&] { return s.overwriteDefault; }, 0},
      {"OVERWRITEFILE ask\n", [&] { return s.overwriteDefault; }, 2},
      {"SCREENFILLCHAR \"ab\" 3\n", [&] { return s.screenFillOffset; }, 1},
      {"SCREENFILLCHAR \"abc\" 200\n", [&] { return s.screenFillOffset; }, 1},
      {"SCREENFILLCHAR \"abc\" 250\n", [&] { return s.screenFillOffset; }, -1},
      {"SCREENFILLCHAR \"abc\" 2147483647\n", [&] { return s.screenFillOffset; }, (240 - 2147483647LL) % 3},
      {"SCREENFILLCHAR \"ab\" 3\nSCREENFILLCHAR \"ab\" x\n", [&] { return s.screenFillOffset; }, 0},
      {"BORDER OFF\n", [&] { return s.borderOff; }, 1},
      {"BORDER ON\n", [&] { return s.borderOff; }, 0},
      {"COMPRESSION LHA\n", [&] { return s.compressionKind; }, 1},
      {"COMPRESSION lha\nCOMPRESSION PKWARE\n", [&] { return s.compressionKind; }, 0},
      {"REBOOT SYSTEM\n", [&] { return s.rebootPrompt; }, 1},
      {"REBOOT windows\n", [&] { return s.rebootPrompt; }, 0},
      {"INTROSCREEN logo.pcx 3\n", [&] { return s.introScreenDelay; }, 3},
      {"WINDOWBACKGROUND Bright Blue\n", [&] { return s.colors.windowBg; }, 9},
      {"titleforeground WHITE\n", [&] { return s.colors.titleFg; }, 7},
      {"PROMPTBACKGROUND bright black\n", [&] { return s.colors.promptBg; }, 8},
      {"SCREENFOREGROUND Yellow\n", [&] { return s.colors.screenFg; }, 6},
      {"YESNOKEY J N\n", [&] { return s.yesKey; }, 'j'},
      {"YESNOKEY Oui Non\n", [&] { return s.noKey; }, 'n'},
      {"DIR2 D:\\X NOASKDRIVE NOASKDIR\n", [&] { return s.dir2Flags; }, 3},
      {"DIR3 D:\\X noaskdir\n", [&] { return s.dir3Flags; }, 2},
      {"DEFAULTDIR D:\\X NOASKDRIVE\n", [&] { return s.defaultDirFlags; }, 1},
      {"TITLE \"no dirs\"\n", [&] { return s.dir2Flags; }, 4},
      {"FONTNAME Arial\nWINITEM \"x\" y\nBeginRegistry\nkey a\nVALUE b\nEndRegistry\nCOPYRIGHT 1994\n"
       "REM anything at all\nTITLECOLOR 7\nOKPROMPT \"k\"\n",
       [&] { return s.scriptLineNumber; }, 10},
  };
  for (const NumberCase& c : cases) {
    fresh();
    Outcome o = read(c.script);
    EXPECT_EQ(o.status, -1) << c.script << o.out;
    EXPECT_EQ(c.field(), c.expected) << c.script;
  }
}

// No script is read here: these are the values that a new run starts with and that a script may
// leave untouched.
TEST_F(Keywords, StartValues) {
  const InstallState& s = g_state;
  // Name and text are checked at several places in the prompt table because a row added or removed
  // in the middle would shift those after it away from their PROMPT_ constants.
  EXPECT_STREQ(s.prompts.rows[PROMPT_AUTOEXEC].name, "AutoExecPrompt");
  EXPECT_STREQ(prompt_text(PROMPT_AUTOEXEC), "Do you wish this program to modify your AUTOEXEC.BAT?");
  EXPECT_STREQ(s.prompts.rows[PROMPT_PRESS_KEY_QUIT].name, "PressKeyQuitPrompt");
  EXPECT_STREQ(prompt_text(PROMPT_ENTER_KEY), " [Enter] to continue.  [Esc] to quit.");
  EXPECT_STREQ(s.prompts.rows[PROMPT_FILE_NOT_FOUND].name, "FileNotFoundPrompt");
  EXPECT_STREQ(prompt_text(PROMPT_FILE_NOT_FOUND), "File not found on the install disk:");
  EXPECT_EQ(s.colors.titleBg, 7);
  EXPECT_EQ(s.colors.screenFg, 1);
  EXPECT_EQ(s.colors.windowBg, 1);
  EXPECT_EQ(s.colors.alertBg, 4);
  EXPECT_EQ(s.colors.promptBg, 3);
  EXPECT_EQ(s.yesKey, 'y');
  EXPECT_EQ(s.noKey, 'n');
  EXPECT_EQ(s.minCpuType, 86);
  EXPECT_EQ(s.overwriteDefault, 2);
  EXPECT_EQ(s.defaultDirFlags, 0);
  // The value 4 marks a second directory that no script line has asked for. A DIR2 line replaces
  // it, which is why the number table expects 3 and not 7 when both NOASK words are given.
  EXPECT_EQ(s.dir2Flags, 4);
  EXPECT_STREQ(s.screenFillText.c_str(), "\xB0");
  EXPECT_STREQ(s.uninstallTitle.c_str(), "UnInstall");
  // Unset entries are -1 because 0 is a real value in these tables: the first item has index 0.
  EXPECT_EQ(s.itemOfGroupNumber[99], -1);
  EXPECT_EQ(s.groupNumberSpace[0], -1);
  EXPECT_EQ(s.groups[15].parentNumber, -1);
}

TEST_F(Keywords, FileAndDiskRows) {
  // OVERWRITEFILE applies to the FILE lines after it until the next one, and OVERWRITE= on a line
  // overrides it for that file alone. So a.exe gets 3 from NEW and e.exe gets 1 from YES, while
  // c.exe has 2 from its own ASK and d.exe 0 from its own NO.
  ASSERT_EQ(read("OVERWRITEFILE NEW\n"
                 "FILE a.exe\n"
                 "FILE \"b c.dat\" COMPRESSED NODISPLAY\n"
                 "OVERWRITEFILE YES\n"
                 "FILE c.exe OVERWRITE=ASK ATTRIBUTE=\"rhAs\" SOURCE=\"C.EX_\" popid=4\n"
                 "FILE d.exe, SELF-EXTRACT, overwrite = no\n"
                 "INSERTDISK \"\"\n"
                 "INSERTDISK \"Disk 2\" \"DISK2\" popid=3\n"
                 "INSERTDISK \"Disk 3\" \"\" something\n"
                 "FILE e.exe\n")
                .status,
            -1);
  const InstallState& s = g_state;
  // Five files and three disk changes share one list. The count is asserted first because the
  // checks below index up to row 7.
  ASSERT_EQ(s.fileCount, 8);
  const std::vector<FileEntry> f = file_rows();
  EXPECT_STREQ(f[0].name.c_str(), "a.exe");
  EXPECT_EQ(f[0].overwrite, 3);
  EXPECT_EQ(f[0].compression, 0);
  // In a row, -1 stands for no message number and for the end of the group list, so both must be
  // preset even when the script gives neither.
  EXPECT_EQ(f[0].popId, -1);
  EXPECT_EQ(f[0].groupItems[0], -1);
  EXPECT_EQ(f[0].sourceName, nullptr);

  EXPECT_STREQ(f[1].name.c_str(), "b c.dat");
  EXPECT_EQ(f[1].compression, 1);
  EXPECT_EQ(f[1].noDisplay, 1);
  EXPECT_EQ(f[1].overwrite, 3);

  EXPECT_EQ(f[2].overwrite, 2);
  // The letters combine the DOS attribute bits in either case: read-only 0x01, hidden 0x02, system
  // 0x04 and archive 0x20 make 0x27.
  EXPECT_EQ(f[2].attributes, 0x27);
  ASSERT_NE(f[2].sourceName, nullptr);
  EXPECT_STREQ(f[2].sourceName->c_str(), "C.EX_");
  EXPECT_EQ(f[2].popId, 4);

  // The options of d.exe are separated by commas with spaces around the equals sign, and the comma
  // directly after the name must not become part of it.
  EXPECT_EQ(f[3].compression, 2);
  EXPECT_EQ(f[3].overwrite, 0);

  // Kind 1 marks a disk change. An empty description is replaced by a standard phrase, so the user
  // never sees a prompt without a disk name.
  EXPECT_EQ(f[4].kind, 1);
  EXPECT_STREQ(f[4].name.c_str(), "the next disk");
  EXPECT_EQ(f[4].checkFile, nullptr);
  EXPECT_STREQ(f[5].name.c_str(), "Disk 2");
  ASSERT_NE(f[5].checkFile, nullptr);
  EXPECT_STREQ(f[5].checkFile->c_str(), "DISK2");
  EXPECT_EQ(f[5].popId, 3);
  // An empty check file is treated like a missing one. The unknown word after it is passed over,
  // whereas on a FILE line it would be a script error.
  EXPECT_EQ(f[6].checkFile, nullptr);
  EXPECT_EQ(f[6].popId, -1);

  EXPECT_EQ(f[7].kind, 0);
  EXPECT_EQ(f[7].overwrite, 1);
  EXPECT_EQ(s.anyCompressed, 1);
}

TEST_F(Keywords, FileGroupNumbersNameEarlierItems) {
  ASSERT_EQ(read("BEGINGROUP\n"
                 "1 Base [X]\n"
                 "2 Extra [ ]\n"
                 "ENDGROUP\n"
                 "FILE a GROUP=1,2\n"
                 "FILE b GROUP=2 1 NODISPLAY\n"
                 "FILE c\n")
                .status,
            -1);
  const std::vector<FileEntry> f = file_rows();
  // The script's numbers 1 and 2 are stored as the positions of their items, 0 and 1, in the order
  // written and ended by -1. This works only for items already read, so the group block must come
  // before the FILE lines that use it.
  EXPECT_EQ(f[0].groupItems[0], 0);
  EXPECT_EQ(f[0].groupItems[1], 1);
  EXPECT_EQ(f[0].groupItems[2], -1);
  // Numbers may be separated by spaces as well as commas, and the list ends at the first word that
  // is not a number, which is then read as an option.
  EXPECT_EQ(f[1].groupItems[0], 1);
  EXPECT_EQ(f[1].groupItems[1], 0);
  EXPECT_EQ(f[1].noDisplay, 1);
  EXPECT_EQ(f[2].groupItems[0], -1);
  EXPECT_EQ(g_state.anyCompressed, 0);
}

TEST_F(Keywords, AutoexecAndConfigLines) {
  ASSERT_EQ(read("AUTOEXEC ADD=\"SET A=1\" ADDPATH\n"
                 "AUTOEXEC ASK ADDPATH=\"C:\\BIN\", SHARE=\"/F:4096 /l:40\"\n"
                 "AUTOEXEC ADD = \"SET B=2\"\n"
                 "CONFIG BUFFERMIN=20 FILEMIN = 30\n"
                 "CONFIG ADD=\"DEVICE=X.SYS\" ASK\n")
                .status,
            -1);
  const InstallState& s = g_state;
  // Several AUTOEXEC lines add up. Only the second says ASK, and the third, without it, must not
  // bring the mode back to 1.
  EXPECT_EQ(s.autoexecMode, 2);
  ASSERT_EQ(s.autoexecAddCount, 2);
  EXPECT_STREQ(s.autoexecAddLines.get(0).c_str(), "SET A=1");
  EXPECT_STREQ(s.autoexecAddLines.get(1).c_str(), "SET B=2");
  EXPECT_EQ(s.addPathInstallDir, 1);
  ASSERT_EQ(s.addPathCount, 2);
  // ADDPATH without a value stores an empty line as a placeholder and sets addPathInstallDir, so
  // the destination directory keeps its place in the order of the additions.
  EXPECT_STREQ(s.addPathLines.get(0).c_str(), "") << "kept for the destination directory";
  EXPECT_STREQ(s.addPathLines.get(1).c_str(), "C:\\BIN");
  EXPECT_EQ(s.shareRequested, 1);
  // The two share values are picked out of the quoted option text by their letters, F and L, in
  // either case.
  EXPECT_EQ(s.shareFileSpace, 4096);
  EXPECT_EQ(s.shareLocks, 40);
  // As with AUTOEXEC, one ASK among the CONFIG lines is enough, here on the second.
  EXPECT_EQ(s.configMode, 2);
  EXPECT_EQ(s.buffersMin, 20);
  EXPECT_EQ(s.filesMin, 30);
  ASSERT_EQ(s.configAddCount, 1);
  EXPECT_STREQ(s.configAddLines.get(0).c_str(), "DEVICE=X.SYS");

  fresh();
  ASSERT_EQ(read("AUTOEXEC\nCONFIG\n").status, -1);
  // The bare keyword still asks for the file to be changed, mode 1, but queues no lines and no
  // path.
  EXPECT_EQ(g_state.autoexecMode, 1);
  EXPECT_EQ(g_state.configMode, 1);
  EXPECT_TRUE(g_state.autoexecAddLines.empty());
  EXPECT_EQ(g_state.addPathCount, 0);
}

TEST_F(Keywords, ListsKeepScriptOrder) {
  ASSERT_EQ(read("RUNATEXIT \"first cmd\"\n"
                 "RUNATEXIT \"second cmd\"\n"
                 "RENAME old.txt \"new dir\\new.txt\"\n"
                 "RENAME a.* b.*\n"
                 "DELETE temp.$$$\n"
                 "DELETE \"*.bak\"\n"
                 "DELETE \"\"\n"
                 "DELETE\n"
                 "ADDTEXT \"SET X=1\" c:\\autoexec.bat \"SET PATH*\" REPLACE\n"
                 "ADDTEXT \"line\" \"C:\\CONFIG.SYS\" \"0\"\n")
                .status,
            -1);
  const InstallState& s = g_state;
  // New entries go to the end of each list, so commands run in the order of the script. Both links
  // are asserted before the second entry is read.
  ASSERT_TRUE(s.runAtExitList && s.runAtExitList->next);
  EXPECT_STREQ(s.runAtExitList->text, "first cmd");
  EXPECT_STREQ(s.runAtExitList->next->text, "second cmd");
  EXPECT_EQ(s.runAtExitList->next->next, nullptr);

  ASSERT_TRUE(s.renameList && s.renameList->next);
  EXPECT_STREQ(s.renameList->oldName.c_str(), "old.txt");
  EXPECT_STREQ(s.renameList->newName.c_str(), "new dir\\new.txt");
  EXPECT_STREQ(s.renameList->next->oldName.c_str(), "a.*");
  EXPECT_STREQ(s.renameList->next->newName.c_str(), "b.*");

  ASSERT_TRUE(s.deleteList && s.deleteList->next);
  EXPECT_STREQ(s.deleteList->text, "temp.$$$");
  EXPECT_STREQ(s.deleteList->next->text, "*.bak");
  // No name is no script error; it deletes nothing.
  ASSERT_TRUE(s.deleteList->next->next && s.deleteList->next->next->next);
  EXPECT_STREQ(s.deleteList->next->next->text, "");
  EXPECT_STREQ(s.deleteList->next->next->next->text, "");

  ASSERT_TRUE(s.addTextList && s.addTextList->next);
  const AddTextItem* a = s.addTextList;
  EXPECT_STREQ(a->text, "SET X=1");
  // The file name keeps its case and is not completed, unlike the directories given with
  // DEFAULTDIR or DIR2.
  EXPECT_STREQ(a->file, "c:\\autoexec.bat");
  EXPECT_STREQ(a->position, "SET PATH*");
  EXPECT_EQ(a->replace, 1);
  EXPECT_STREQ(a->next->file, "C:\\CONFIG.SYS");
  // The position is kept as text even when it is a number, because the same field also takes a
  // pattern such as SET PATH*.
  EXPECT_STREQ(a->next->position, "0");
  EXPECT_EQ(a->next->replace, 0);
}

// The line number is the one the message must name, which for a block may be its closing line
// instead of its first.
struct ErrorCase {
  const char* script;
  int line;
  const char* text;  // the line shown, with its line feed
};

TEST_F(Keywords, ScriptErrors) {
  const ErrorCase cases[] = {
      {"TITLE \"ok\"\nTITEL \"x\"\n", 2, "TITEL \"x\"\n"},
      {"WINDOWBACKGRUND Blue\n", 1, "WINDOWBACKGRUND Blue\n"},
      {"WINDOWBACKGROUND Pink\n", 1, "WINDOWBACKGROUND Pink\n"},
      {"WINDOWBACKGROUND Bright\n", 1, "WINDOWBACKGROUND Bright\n"},
      {"WINDOWBACKGROUND\n", 1, "WINDOWBACKGROUND\n"},
      {"BOTTOMBACKGROUND = Magenta\n", 1, "BOTTOMBACKGROUND = Magenta\n"},
      {"TITLE\n", 1, "TITLE\n"},
      {"UNINSTALLTITLEPROMPT :\n", 1, "UNINSTALLTITLEPROMPT :\n"},
      {"UNINSTALL\n", 1, "UNINSTALL\n"},
      {"SHOWREADME\n", 1, "SHOWREADME\n"},
      {"MINCPUTYPE 386\n", 1, "MINCPUTYPE 386\n"},
      {"MINCPUTYPE\n", 1, "MINCPUTYPE\n"},
      {"MINDISKSPACE 1M 100\n", 1, "MINDISKSPACE 1M 100\n"},
      {"MINDISKSPACE 1M -1\n", 1, "MINDISKSPACE 1M -1\n"},
      {"MINDISKSPACE\n", 1, "MINDISKSPACE\n"},
      {"PROGRESSBAR\n", 1, "PROGRESSBAR\n"},
      {"OVERWRITEFILE MAYBE\n", 1, "OVERWRITEFILE MAYBE\n"},
      {"OVERWRITEFILE\n", 1, "OVERWRITEFILE\n"},
      {"RUNATEXIT\n", 1, "RUNATEXIT\n"},
      {"RUNATEXIT \"\"\n", 1, "RUNATEXIT \"\"\n"},
      {"RUNATSTART unquoted\n", 1, "RUNATSTART unquoted\n"},
      {"REBOOT\n", 1, "REBOOT\n"},
      {"REBOOT NOW\n", 1, "REBOOT NOW\n"},
      {"COMPRESSION ZIP\n", 1, "COMPRESSION ZIP\n"},
      {"DEFAULTDIR\n", 1, "DEFAULTDIR\n"},
      {"DEFAULTDIR C:\\X ASKME\n", 1, "DEFAULTDIR C:\\X ASKME\n"},
      {"DIR2 C:\\X PROMPT \"x\"\n", 1, "DIR2 C:\\X PROMPT \"x\"\n"},
      {"DIR3 C:\\X NOASKDIR =\n", 1, "DIR3 C:\\X NOASKDIR =\n"},
      {"ASK1 \"a\" QUESTION=\"b\"\n", 1, "ASK1 \"a\" QUESTION=\"b\"\n"},
      {"ASK2 \"a\" PROMPT \"b\"\n", 1, "ASK2 \"a\" PROMPT \"b\"\n"},
      {"ASK3\n", 1, "ASK3\n"},
      {"FILE a.exe OVERWRITE=MAYBE\n", 1, "FILE a.exe OVERWRITE=MAYBE\n"},
      {"FILE a.exe OVERWRITE YES\n", 1, "FILE a.exe OVERWRITE YES\n"},
      {"FILE a.exe GROUP=5\n", 1, "FILE a.exe GROUP=5\n"},
      {"FILE a.exe GROUP=100\n", 1, "FILE a.exe GROUP=100\n"},
      {"FILE a.exe ATTRIBUTE=\"X\"\n", 1, "FILE a.exe ATTRIBUTE=\"X\"\n"},
      {"FILE a.exe popid=x\n", 1, "FILE a.exe popid=x\n"},
      {"FILE a.exe BOGUS\n", 1, "FILE a.exe BOGUS\n"},
      {"FILE a.exe COMPRESSED=1\n", 1, "FILE a.exe COMPRESSED=1\n"},
      {"FILE a.exe SOURCE\n", 1, "FILE a.exe SOURCE\n"},
      {"INSERTDISK \"d\" \"L\" popid 3\n", 1, "INSERTDISK \"d\" \"L\" popid 3\n"},
      {"INSERTDISK \"d\" \"L\" popid=x\n", 1, "INSERTDISK \"d\" \"L\" popid=x\n"},
      {"POPMESSAGE x\nhi\nENDPOP\n", 1, "POPMESSAGE x\n"},
      {"POPMESSAGE\nhi\nENDPOP\n", 1, "POPMESSAGE\n"},
      {"AUTOEXEC BOGUS\n", 1, "AUTOEXEC BOGUS\n"},
      {"AUTOEXEC ADD=\"open\n", 1, "AUTOEXEC ADD=\"open\n"},
      {"AUTOEXEC ADDPATH=\"open\n", 1, "AUTOEXEC ADDPATH=\"open\n"},
      {"AUTOEXEC SHARE=\"open\n", 1, "AUTOEXEC SHARE=\"open\n"},
      {"AUTOEXEC ADD \"x\"\n", 1, "AUTOEXEC ADD \"x\"\n"},
      {"CONFIG ADD \"x\"\n", 1, "CONFIG ADD \"x\"\n"},
      {"CONFIG FILEMIN 20\n", 1, "CONFIG FILEMIN 20\n"},
      {"CONFIG STACKS=9,256\n", 1, "CONFIG STACKS=9,256\n"},
      {"ADDTEXT\n", 1, "ADDTEXT\n"},
      {"ADDTEXT \"open\n", 1, "ADDTEXT \"open\n"},
      {"ADDTEXT \"x\" \"open\n", 1, "ADDTEXT \"x\" \"open\n"},
      {"ADDTEXT \"x\" f.txt \"open\n", 1, "ADDTEXT \"x\" f.txt \"open\n"},
      {"SCREENFILLCHAR \"\"\n", 1, "SCREENFILLCHAR \"\"\n"},
      {"SCREENFILLCHAR x\n", 1, "SCREENFILLCHAR x\n"},
      {"YESNOKEY j\n", 1, "YESNOKEY j\n"},
      {"YESNOKEY\n", 1, "YESNOKEY\n"},
      {"IF NOSUCH(x)\nENDIF\n", 1, "IF NOSUCH(x)\n"},
      {"IF\nENDIF\n", 1, "IF\n"},
      {"BEGINFIRSTSCREEN\nENDFIRSTSCREEN\n", 2, "ENDFIRSTSCREEN\n"},
      {"BEGINLASTSCREEN\n\n\nENDLASTSCREEN\n", 4, "ENDLASTSCREEN\n"},
      {"EXITMESSAGE\nEXIT\n", 2, "EXIT\n"},
      {"POPMESSAGE 1\nENDPOP\n", 2, "ENDPOP\n"},
  };
  for (const ErrorCase& c : cases) {
    // A new state per row keeps what an earlier script left behind, such as an opened message
    // block, from affecting this one.
    fresh();
    Outcome o = read(c.script);
    EXPECT_EQ(o.status, 1) << c.script;
    // The whole output is compared, so a second message or any stray text fails the row as well.
    EXPECT_EQ(o.out, script_error_text(c.line, c.text)) << c.script;
  }
}

}  // namespace
