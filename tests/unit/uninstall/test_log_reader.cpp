// The log reader: what a sound log yields, the readings of copied texts,
// and the paths it lets through.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uninstall/log_reader.h"

namespace {

// The length goes along with the pointer, so control bytes such as the closing \x1a reach the
// reader as part of the log. The result is the reader's own: 0 for a log it takes, -1 for one it
// refuses, with the reason in log.error.
int parse(const std::string& bytes, UninstallLog& log) {
  return parse_install_log(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), log);
}

// Flattens the reading numbered index into old|file|text, so that one string comparison covers all
// three pieces. Each piece is copied by its length, and a null file becomes an empty middle part.
// The word none means that the entry has no reading of that number.
std::string reading(const LogEntry& e, int index) {
  TextEdit t{};
  char drive = 'C';
  if (!text_edit_reading(e, &drive, index, t)) return "none";
  return std::string(t.old, t.oldLength) + "|" + std::string(t.file ? t.file : "", t.fileLength) + "|" +
         std::string(t.text, t.textLength);
}

// Two runs into one directory, as the installer appends them; prompts of
// the last run win, empty lines and a final end-of-text mark mean nothing.
TEST(LogReader, ASoundLogOfTwoRuns) {
  UninstallLog log;
  // The second DEFAULTDIR line differs from the first in case only and ends in a bare line feed.
  // It is taken as the same directory, and the spelling of the first line is the one kept.
  std::string text =
      "DIRECTORY: C:\\APP\r\n\r\nDEFAULTDIR: C:\\APP\r\n"
      "UNINSTALLBEGINPROMPT: \"Remove?\"\r\nUNINSTALLTITLEPROMPT: \"Old title\"\r\n"
      "RENAME: C:\\APP\\A.CFG, C:\\OLD\\A.CFG\r\nRENAME: C:\\X\\FOO.NEW, FOO.OLD\r\n"
      "FILE: C:\\APP\\A.TXT\r\nAUTOEXEC: \"PATH C:\\DOS\", \"PATH C:\\APP;C:\\DOS\"\r\n"
      "CONFIG: \"\", \"FILES = 30\"\r\nADDTEXT: \"\", C:\\WIN\\WIN.INI, \"app=1\"\r\n"
      "DEFAULTDIR: c:\\app\n"
      "UNINSTALLTITLEPROMPT: \"New title\"\r\nFILE: C:\\APP\\A.TXT\r\n\x1a";
  ASSERT_EQ(parse(text, log), 0) << log.error.c_str();
  EXPECT_STREQ(log.defaultDir.c_str(), "C:\\APP");
  EXPECT_STREQ(log.beginPrompt.c_str(), "Remove?");
  // The log has no line for this prompt, so the reader's default text is expected.
  EXPECT_STREQ(log.endPrompt.c_str(), "This application has been successfully removed from your system.");
  EXPECT_STREQ(log.title.c_str(), "New title");
  // Only DIRECTORY, RENAME, FILE, AUTOEXEC, CONFIG and ADDTEXT lines become entries; the
  // destination and the prompts set fields of the log. The file named by both runs is kept twice.
  ASSERT_EQ(log.count, 8);
  EXPECT_EQ(log.entries[0].kind, LOG_DIRECTORY);
  EXPECT_EQ(log.entries[1].kind, LOG_RENAME);
  EXPECT_STREQ(log.entries[1].path.c_str(), "C:\\APP\\A.CFG");
  EXPECT_STREQ(log.entries[1].oldPath.c_str(), "C:\\OLD\\A.CFG");
  // An old name without a directory is kept as written, not completed from the new path.
  EXPECT_STREQ(log.entries[2].oldPath.c_str(), "FOO.OLD");
  EXPECT_EQ(log.entries[3].line, 8);
  EXPECT_EQ(reading(log.entries[4], 0), "PATH C:\\DOS||PATH C:\\APP;C:\\DOS");
  // The line holds the separator between two quoted texts once, so there is no second reading.
  EXPECT_EQ(reading(log.entries[4], 1), "none");
  EXPECT_EQ(reading(log.entries[5], 0), "||FILES = 30");
  EXPECT_EQ(reading(log.entries[6], 0), "|C:\\WIN\\WIN.INI|app=1");
  free_install_log(log);
}

// The directory as a script wrote it: a trailing or doubled backslash
// names the same directory.
TEST(LogReader, DestinationWrittenWithBackslashes) {
  for (const char* line : {"DEFAULTDIR: C:\\APP\\\r\n", "DEFAULTDIR: C:\\\\APP\r\n"}) {
    UninstallLog log;
    ASSERT_EQ(parse(std::string(line) + "FILE: C:\\APP\\A.TXT\r\n", log), 0) << line << log.error.c_str();
    EXPECT_STREQ(log.defaultDir.c_str(), "C:\\APP") << line;
    free_install_log(log);
  }
}

// Quotes inside copied texts are not escaped: every way of reading the
// line is offered, those naming no sound file skipped.
TEST(LogReader, EveryReadingOfACopiedText) {
  UninstallLog log;
  ASSERT_EQ(parse("DEFAULTDIR: C:\\\r\n"
                  "AUTOEXEC: \"ECHO \"a\", \"b\"\", \"ECHO \"c\"\"\r\n"
                  "ADDTEXT: \"x\", NOT A PATH, \"y\", C:\\B.INI, \"z\"\r\n",
                  log),
            0)
      << log.error.c_str();
  ASSERT_EQ(log.count, 2);
  // The line can be split wherever a closing quote, a comma, a blank and an opening quote follow
  // each other. That happens after a and after b", which gives two readings, offered from left to
  // right.
  EXPECT_EQ(reading(log.entries[0], 0), "ECHO \"a||b\"\", \"ECHO \"c\"");
  EXPECT_EQ(reading(log.entries[0], 1), "ECHO \"a\", \"b\"||ECHO \"c\"");
  EXPECT_EQ(reading(log.entries[0], 2), "none");
  // The first split would take NOT A PATH as the file and is passed over. Index 0 is therefore
  // already the split at C:\B.INI: indexes count the readings offered, not the places tried.
  EXPECT_EQ(reading(log.entries[1], 0), "x\", NOT A PATH, \"y|C:\\B.INI|z");
  EXPECT_EQ(reading(log.entries[1], 1), "none");
  free_install_log(log);
}

// An entry of the longest length the installer writes may have been cut
// by it: kept, marked, and read no further; one character more is not
// the installer's.
TEST(LogReader, AnEntryOfTheLongestLengthMayBeCut) {
  // The run of x alone is LOG_LINE_MAX long, so the resize leaves a line of exactly that length
  // without its closing quote, as a cut entry would look.
  std::string cut = "ADDTEXT: \"\", C:\\A.INI, \"" + std::string(LOG_LINE_MAX, 'x');
  cut.resize(LOG_LINE_MAX);
  UninstallLog log;
  ASSERT_EQ(parse("DEFAULTDIR: C:\\APP\r\n" + cut + "\r\n", log), 0) << log.error.c_str();
  ASSERT_EQ(log.count, 1);
  EXPECT_TRUE(log.entries[0].cut);
  EXPECT_EQ(parse("DEFAULTDIR: C:\\APP\r\n" + cut + "x\r\n", log), -1);
  free_install_log(log);
}

TEST(LogReader, RefusedLogsHoldNoEntries) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"DEFAULTDIR: C:\\APP\r\nDEFAULTDIR: C:\\OTHER\r\n",
       "install.log, line 2: the log names a second destination directory."},
      {"DEFAULTDIR: C:\\APP\r\nUNINSTALLTITLEPROMPT: Title\r\n", "install.log, line 2: the text is not in quotes."},
      {"DEFAULTDIR: C:\\APP\r\nCONFIG: \"FILES=20\"\r\n",
       "install.log, line 2: the line cannot be read as an old and a new text."},
      {"DEFAULTDIR: C:\\APP\r\nRENAME: C:\\APP\\A.TXT\r\n",
       "install.log, line 2: the rename does not name a new and an old file."},
      {"DEFAULTDIR: C:\\APP\r\nFILE: C:\\APP\\A.TXT\rFILE: C:\\B\r\n",
       "install.log, line 2: the line holds binary data; this is not an install log."},
      {"DEFAULTDIR: APP\r\n", "install.log, line 1: the destination directory is not a full DOS path."},
      {"", "install.log: the log names no destination directory."},
      {std::string(LOG_SIZE_MAX + 1, '\n'), "install.log: the file is too large to be an install log."},
      // Line numbers count past 16 bits.
      {"DEFAULTDIR: C:\\APP\r\n" + std::string(65538, '\n') + "FILE C:\\APP\\A.TXT\r\n",
       "install.log, line 65540: this is not a line of an install log."},
  };
  for (const auto& [text, message] : cases) {
    UninstallLog log;
    EXPECT_EQ(parse(text, log), -1) << message;
    EXPECT_STREQ(log.error.c_str(), message.c_str());
    EXPECT_EQ(log.count, 0);
    free_install_log(log);
  }
}

// The refused paths cover a bare root, another drive, a missing root, empty parts, dot parts,
// wildcards, a blank, a forward slash and names outside the 8.3 form. LONGERNAME has ten
// characters where eight are allowed, and TEXT has four where three are.
TEST(LogReader, SoundPaths) {
  struct Case {
    const char* path;
    bool sound;
  };
  const Case cases[] = {
      {"C:\\APP\\README.TXT", true},
      {"c:\\app\\sub\\a", true},
      {"C:\\APP\\$X~1.{}", true},
      {"C:\\", false},
      {"D:\\APP", false},
      {"C:APP", false},
      {"C:\\APP\\", false},
      {"C:\\APP\\\\A", false},
      {"C:\\APP\\..\\A", false},
      {"C:\\.\\A", false},
      {"C:\\APP\\*.TXT", false},
      {"C:\\APP\\A?.TXT", false},
      {"C:\\LONGERNAME", false},
      {"C:\\A.TEXT", false},
      {"C:\\A.B.C", false},
      {"C:\\A B", false},
      {"C:\\A/B", false},
      {"C:\\A.", false},
  };
  for (const Case& t : cases) EXPECT_EQ(sound_log_path(t.path, strlen(t.path), 'C', false), t.sound) << t.path;
  // The last argument admits the bare root, which the table above expects to be refused without
  // it. The drive letter is compared without regard to case.
  EXPECT_TRUE(sound_log_path("C:\\", 3, 'c', true));
  // A DOS path holds at most 119 characters.
  std::string longest = "C:";
  // The drive gives 2 characters, 58 parts of two give 116, and the B makes 119, or PATH_SIZE with
  // the closing NUL. The C then makes 120; the last name, ABC, is still a good one, so only the
  // length can cause the refusal.
  for (int i = 0; i < 58; ++i) longest += "\\A";
  longest += "B";
  ASSERT_EQ(longest.size() + 1, size_t(PATH_SIZE));
  EXPECT_TRUE(sound_log_path(longest.c_str(), longest.size(), 'C', false));
  longest += "C";
  EXPECT_FALSE(sound_log_path(longest.c_str(), longest.size(), 'C', false));
}

}  // namespace

namespace {

// What the reader made of a line after the DEFAULTDIR line the installer
// writes first: the field it set, or its entry as text.
std::string read_back(const LogLine& line, LogKind kind) {
  // For a DEFAULTDIR case the tested line names the same directory again, this time without the
  // trailing backslash, so it must not be refused as a second destination.
  LogLine start;
  log_path_entry(start, LOG_DEFAULTDIR, "C:\\APP\\");
  UninstallLog log;
  if (parse(std::string(start.c_str()) + "\r\n" + line.c_str() + "\r\n", log) != 0) return log.error.c_str();
  // For a kind that sets a field, the result starts with that field. The entries are added after
  // it in any case, so an entry the line should not have produced spoils the comparison.
  std::string got = kind == LOG_DEFAULTDIR     ? log.defaultDir.c_str()
                    : kind == LOG_BEGIN_PROMPT ? log.beginPrompt.c_str()
                    : kind == LOG_END_PROMPT   ? log.endPrompt.c_str()
                    : kind == LOG_TITLE_PROMPT ? log.title.c_str()
                                               : "";
  for (int i = 0; i < log.count; ++i) {
    const LogEntry& e = log.entries[i];
    got += std::string(log_keyword(e.kind)) + e.path.c_str() + "|" + e.oldPath.c_str();
    // Relies on the kinds that hold an old and a new text standing from LOG_AUTOEXEC on in
    // LogKind. For CONFIG both paths and the old text are empty, which is why four bars stand
    // before FILES=30.
    if (e.kind >= LOG_AUTOEXEC) got += "|" + reading(e, 0);
  }
  free_install_log(log);
  return got;
}

}  // namespace

// Every kind of line the installer writes, built as the installer builds
// it, comes back from the reader as the same entry.
TEST(LogReader, ReadsBackWhatTheInstallerWrites) {
  struct Case {
    LogKind kind;
    LogLine line;
    std::string expected;
  };
  std::vector<Case> cases;
  // add returns references into the vector, which would dangle if it had to grow. Room for one
  // case of each kind keeps them valid.
  cases.reserve(LOG_KIND_COUNT);
  auto add = [&](LogKind kind, std::string expected) -> LogLine& {
    cases.push_back({kind, {}, expected});
    return cases.back().line;
  };
  log_path_entry(add(LOG_DEFAULTDIR, "C:\\APP"), LOG_DEFAULTDIR, "C:\\APP");
  log_quoted_entry(add(LOG_BEGIN_PROMPT, "Go \"on\"?"), LOG_BEGIN_PROMPT, "Go \"on\"?");
  log_quoted_entry(add(LOG_END_PROMPT, "Gone."), LOG_END_PROMPT, "Gone.");
  log_quoted_entry(add(LOG_TITLE_PROMPT, "App"), LOG_TITLE_PROMPT, "App");
  log_path_entry(add(LOG_DIRECTORY, "DIRECTORY: C:\\APP\\SUB|"), LOG_DIRECTORY, "C:\\APP\\SUB");
  log_path_entry(add(LOG_FILE, "FILE: C:\\APP\\A.TXT|"), LOG_FILE, "C:\\APP\\A.TXT");
  log_rename_entry(add(LOG_RENAME, "RENAME: C:\\APP\\B.CFG|A.CFG"), "C:\\APP\\B.CFG", "A.CFG");
  LogLine& autoexec = add(LOG_AUTOEXEC, "AUTOEXEC: ||PATH C:\\DOS||PATH C:\\APP;C:\\DOS");
  // An edit line is built in two steps, the old text first and the new one after. The line ends
  // given here do not come back in the reading.
  log_edit_begin(autoexec, LOG_AUTOEXEC, "PATH C:\\DOS\n");
  log_edit_finish(autoexec, "PATH C:\\APP;C:\\DOS\n");
  LogLine& config = add(LOG_CONFIG, "CONFIG: ||||FILES=30");
  log_edit_begin(config, LOG_CONFIG, "");
  log_edit_finish(config, "FILES=30");
  LogLine& addtext = add(LOG_ADDTEXT, "ADDTEXT: ||a=1|C:\\W\\W.INI|[x]a=1");
  log_edit_begin(addtext, LOG_ADDTEXT, "a=1\n", "C:\\W\\W.INI");
  // The third argument comes back in front of the new text, as [x]a=1.
  log_edit_finish(addtext, "a=1\n", "[x]");

  // A kind added to LogKind without a case here fails the test by its keyword.
  bool seen[LOG_KIND_COUNT] = {};
  for (const Case& c : cases) {
    seen[c.kind] = true;
    EXPECT_EQ(read_back(c.line, c.kind), c.expected) << c.line.c_str();
  }
  for (int k = 0; k < LOG_KIND_COUNT; ++k) EXPECT_TRUE(seen[k]) << "no case for " << log_keyword(LogKind(k));
}
