// The log reader: what a sound log yields, the readings of copied texts,
// and the paths it lets through.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uninstall/log_reader.h"

namespace {

int parse(const std::string& bytes, UninstallLog& log) {
  return parse_install_log(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), log);
}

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
  EXPECT_STREQ(log.endPrompt.c_str(), "This application has been successfully removed from your system.");
  EXPECT_STREQ(log.title.c_str(), "New title");
  ASSERT_EQ(log.count, 8);
  EXPECT_EQ(log.entries[0].kind, LOG_DIRECTORY);
  EXPECT_EQ(log.entries[1].kind, LOG_RENAME);
  EXPECT_STREQ(log.entries[1].path.c_str(), "C:\\APP\\A.CFG");
  EXPECT_STREQ(log.entries[1].oldPath.c_str(), "C:\\OLD\\A.CFG");
  EXPECT_STREQ(log.entries[2].oldPath.c_str(), "FOO.OLD");
  EXPECT_EQ(log.entries[3].line, 8);
  EXPECT_EQ(reading(log.entries[4], 0), "PATH C:\\DOS||PATH C:\\APP;C:\\DOS");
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
  EXPECT_EQ(reading(log.entries[0], 0), "ECHO \"a||b\"\", \"ECHO \"c\"");
  EXPECT_EQ(reading(log.entries[0], 1), "ECHO \"a\", \"b\"||ECHO \"c\"");
  EXPECT_EQ(reading(log.entries[0], 2), "none");
  EXPECT_EQ(reading(log.entries[1], 0), "x\", NOT A PATH, \"y|C:\\B.INI|z");
  EXPECT_EQ(reading(log.entries[1], 1), "none");
  free_install_log(log);
}

// An entry of the longest length the installer writes may have been cut
// by it: kept, marked, and read no further; one character more is not
// the installer's.
TEST(LogReader, AnEntryOfTheLongestLengthMayBeCut) {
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
  };
  for (const auto& [text, message] : cases) {
    UninstallLog log;
    EXPECT_EQ(parse(text, log), -1) << message;
    EXPECT_STREQ(log.error.c_str(), message.c_str());
    EXPECT_EQ(log.count, 0);
    free_install_log(log);
  }
}

TEST(LogReader, SoundPaths) {
  struct Case {
    const char* path;
    bool sound;
  };
  const Case cases[] = {
      {"C:\\APP\\README.TXT", true}, {"c:\\app\\sub\\a", true},  {"C:\\APP\\$X~1.{}", true},
      {"C:\\", false},               {"D:\\APP", false},         {"C:APP", false},
      {"C:\\APP\\", false},          {"C:\\APP\\\\A", false},    {"C:\\APP\\..\\A", false},
      {"C:\\.\\A", false},           {"C:\\APP\\*.TXT", false},  {"C:\\APP\\A?.TXT", false},
      {"C:\\LONGERNAME", false},     {"C:\\A.TEXT", false},      {"C:\\A.B.C", false},
      {"C:\\A B", false},            {"C:\\A/B", false},         {"C:\\A.", false},
  };
  for (const Case& t : cases) EXPECT_EQ(sound_log_path(t.path, strlen(t.path), 'C', false), t.sound) << t.path;
  EXPECT_TRUE(sound_log_path("C:\\", 3, 'c', true));
  // A DOS path holds at most 119 characters.
  std::string longest = "C:";
  for (int i = 0; i < 58; ++i) longest += "\\A";
  longest += "B";
  ASSERT_EQ(longest.size() + 1, size_t(PATH_SIZE));
  EXPECT_TRUE(sound_log_path(longest.c_str(), longest.size(), 'C', false));
  longest += "C";
  EXPECT_FALSE(sound_log_path(longest.c_str(), longest.size(), 'C', false));
}

}  // namespace
