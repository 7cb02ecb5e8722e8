// One table of install scenarios, each run on both machines: INSTALL.EXE
// (the real DOS build) under DOSBox with the key-and-screen rig, and the
// Linux build under dosrun on the emulated PC. The same disk contents and
// keys must give the same installed files (contents and dates), the same
// install.log, CONFIG.SYS and AUTOEXEC.BAT, exit status, standard output
// and screen at every key wait. Where the machines differ the scenario
// says why and the comparison leaves out only that.
// DOSBox 0.74 raises no critical error (its drives fail a call with an
// error code) and keeps no date set through INT 21h 5701h; the rig stands
// in for DOS in the first and records the dates asked for in the second.
// One of them is also installed and then uninstalled on each machine.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <utime.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <tuple>
#include <sstream>
#include <string>
#include <vector>

#include "tests/dos/dosbox_rig.h"

namespace fs = std::filesystem;

namespace {

// Files of a scenario: DOS path below C:\ (upper case) and contents.
using Files = std::vector<std::pair<std::string, std::string>>;

struct Scenario {
  const char* name;
  Files files;                     // the installation disk is C:\DISK, INSTALL.EXE added
  const char* args;                // after C:\DISK\INSTALL.EXE
  const char* keys;                // dosrun's key-script syntax
  const char* why;                 // what the machines may do differently, or ""
  bool storeAppended = false;      // INSTALL.EXE carries the DISK files in its store
  const char* installs = nullptr;  // a file that must be there afterwards (both machines could fail alike)
  // Written through handle 1 while the rig redirects standard output: on
  // DOS it goes into the output, on the emulated PC onto its screen.
  const char* handleOneEcho = "";
  bool testSfx = false;  // C:\DISK\TESTSFX.COM, the machine's own build
  // When set, C:\DISK is also drive D: with this volume label, and the
  // installer starts from there.
  const char* diskLabel = nullptr;
  // When set, the files under C:\PKG become this package in C:\DISK, cut
  // into parts of packPart bytes (NAME.PAK, NAME.002, ...).
  const char* package = nullptr;
  int packPart = 0;
  // When set, C:\DISK is disk 1 of drive A: (label diskLabel), the
  // installer starts from there, and the package's parts after the first
  // go onto disk 2 (C:\DISK2) with this label.
  const char* secondDisk = nullptr;
  // C: is write-protected for the whole run (dosrun's read-only mount; the
  // rig's stand-in under DOSBox). The installation disk on it still reads.
  bool protectedC = false;
  // When set, drive B: holds C:\BDISK with this label: a diskette that
  // starts write-protected, and whose disk 2 is the same diskette with its
  // tab moved (<Disk B 2>).
  const char* protectedB = nullptr;
  // When set, this file of `files` (host path below C:) is left read-only.
  const char* readOnlyFile = nullptr;
};

// The files the test writes are dated from 1 Jan 2010 12:00 (UTC) on, each
// a number of days later that its name gives, the same on both machines:
// a file that got another one's date shows.
constexpr time_t kFileTime = 1262347200;

time_t prepared_time(const std::string& name) {
  unsigned h = 0;
  for (char c : name) h = h * 31 + unsigned(toupper(static_cast<unsigned char>(c)));
  return kFileTime + time_t(h % 1000) * 86400;
}

// Script lines end in CR LF, as a DOS editor writes them.
std::string dos_text(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') out += '\r';
    out += *p;
  }
  return out;
}

// A PCX picture: planes x bits per pixel, width x height, stripes of
// colours; with an end palette of 256 colours for 8 bits.
std::string pcx(int bits, int planes, int width, int height) {
  std::string h(128, '\0');
  int bytesPerLine = (width * bits + 7) / 8;
  auto put16 = [&](size_t at, int v) {
    h[at] = char(v & 0xFF);
    h[at + 1] = char(v >> 8);
  };
  h[0] = 0x0A, h[1] = 5, h[2] = 1, h[3] = char(bits);
  put16(8, width - 1);
  put16(10, height - 1);
  for (int i = 0; i < 48; ++i) h[16 + i] = char((i * 37) & 0xFF);
  h[65] = char(planes);
  put16(66, bytesPerLine);
  h[68] = 1;
  std::string out = h;
  for (int y = 0; y < height; ++y)
    for (int p = 0; p < planes; ++p) {
      uint8_t value = uint8_t(bits == 8 ? y : ((y / 8 + p) & 1 ? 0xF0 : 0x0F));
      for (int x = 0; x < bytesPerLine;) {
        int run = std::min(63, bytesPerLine - x);
        out += char(0xC0 | run);
        out += char(value);
        x += run;
      }
    }
  if (bits == 8) {
    out += char(0x0C);
    for (int i = 0; i < 768; ++i) out += char((i * 7) & 0xFF);
  }
  return out;
}

// A text of some 14 KB; it packs into more than one part of 1200 bytes.
std::string letter() {
  std::string t;
  for (int i = 0; i < 400; ++i) t += "Dear reader, line " + std::to_string(i * 7919 % 1000) + " of the letter.\r\n";
  return t;
}

// The largest script the installer takes: 399 FILE rows, 100 group items
// over 16 groups (the first one's items open the other 15), 16 pop-up
// messages and the first and last screens, every text 25 lines of 76
// columns, a block of 50 lines decided after the groups, and CONFIG.SYS
// and AUTOEXEC.BAT of 500 lines each to edit.
// The 16-bit program keeps these tables in far memory.
Files full_size_files() {
  auto text_line = [](const std::string& tag, int i) {
    std::string t = tag + " line " + (i < 9 ? " " : "") + std::to_string(i + 1) + " ";
    for (int k = 0; t.size() < 76; ++k) t += char('a' + (k + i) % 26);
    return t;
  };
  std::string script = "TITLE \"Full Size\"\nDEFAULTDIR \"C:\\FULL\"\n";
  auto section = [&](const std::string& begin, const std::string& end, const std::string& tag) {
    script += begin + "\n";
    for (int i = 0; i < 25; ++i) script += text_line(tag, i) + "\n";
    script += end + "\n";
  };
  section("BEGINFIRSTSCREEN", "ENDFIRSTSCREEN", "First");
  int item = 0;
  for (int g = 0; g < 16; ++g) {
    int items = g == 0 ? 15 : g <= 10 ? 6 : 5;
    script += g == 0 ? std::string("BEGINGROUP\n") : "BEGINGROUP " + std::to_string(g - 1) + "\n";
    for (int i = 0; i < 25 - items; ++i) script += text_line("Group " + std::to_string(g), i) + "\n";
    for (int i = 0; i < items; ++i, ++item) {
      char number[3] = {char('0' + item / 10), char('0' + item % 10), 0};
      script += (std::string(number) + " [X] item " + number + " " + std::string(76, 'x')).substr(0, 76) + "\n";
    }
    script += "ENDGROUP\n";
  }
  for (int p = 0; p < 16; ++p) section("POPMESSAGE " + std::to_string(p), "ENDPOP", "Pop " + std::to_string(p));
  Files files;
  for (int f = 1; f <= 399; ++f) {
    char name[16];
    std::snprintf(name, sizeof name, "F%03d.TXT", f);
    script += "FILE \"" + std::string(name) + "\" GROUP=" + std::to_string((f - 1) % 100) +
              ((f - 1) % 25 == 0 ? " popid=" + std::to_string((f - 1) / 25) : "") + "\n";
    files.push_back({std::string("DISK\\") + name, "file " + std::to_string(f) + "\r\n"});
  }
  script +=
      "CONFIG FILEMIN=30 BUFFERMIN=20 ADD=\"DEVICE=$DEFAULTDIR$\\FULL.SYS\"\n"
      "AUTOEXEC ADDPATH ADD=\"SET FULL=$DEFAULTDIR$\"\n";
  // A block decided after the groups, as long as one can be.
  script += "IF GROUP=99\n";
  for (int i = 1; i <= 48; ++i) script += "CONFIG ADD=\"REM item 99 line " + std::to_string(i) + "\"\n";
  script += "ENDIF\n";
  section("BEGINLASTSCREEN", "ENDLASTSCREEN", "Last");
  files.push_back({"DISK\\INSTALL.CFG", dos_text(script.c_str())});
  std::string config, autoexec;
  for (int i = 0; i < 498; ++i) config += "REM config line " + std::to_string(i) + "\r\n";
  for (int i = 0; i < 499; ++i) autoexec += "REM autoexec line " + std::to_string(i) + "\r\n";
  files.push_back({"CONFIG.SYS", config + "FILES=10\r\nBUFFERS=5\r\n"});
  files.push_back({"AUTOEXEC.BAT", autoexec + "PATH C:\\DOS\r\n"});
  return files;
}

const Scenario kScenarios[] = {
    {"missing_script", {}, "NONE.CFG", "", ""},
    // Bad input: a script error, and a picture cut short after its header.
    {"script_error", {{"DISK\\INSTALL.CFG", dos_text("TITLE \"Bad\"\nFROBNICATE yes\n")}}, "", "", ""},
    {"picture_cut_short",
     {{"DISK\\INSTALL.CFG", dos_text("TITLE \"Picture\"\nINTROSCREEN \"LOGO.PCX\"\nDEFAULTDIR \"C:\\DEST\"\n")},
      {"DISK\\LOGO.PCX", pcx(8, 1, 320, 200).substr(0, 300)}},
     "",
     "<Enter><Enter><Enter>",
     ""},
    {"first_page_ask_groups_destination",
     {{"DISK\\INSTALL.CFG", dos_text("TITLE \"Both Machines Setup\"\n"
                                     "DEFAULTDIR \"C:\\DEST\" PROMPT=\"Install to:\"\n"
                                     "BEGINFIRSTSCREEN\nWelcome to the test product.\n\nPress Enter to go on.\n"
                                     "ENDFIRSTSCREEN\n"
                                     "ASK1 \"Your Name\" PROMPT=\"Who is this copy for?\"\n"
                                     "BEGINGROUP\n   Choose the parts to install:\n\n"
                                     "1  [X] Program files\n2  [ ] Extras\nENDGROUP\n"
                                     "FILE \"A.TXT\" GROUP=1\nFILE \"B.TXT\" GROUP=2\n"
                                     "ADDTEXT \"owner=$ASK1$\" \"$DEFAULTDIR$\\OWNER.INI\" \"-1\"\n"
                                     "BEGINLASTSCREEN\nAll done.\nENDLASTSCREEN\n")},
      {"DISK\\A.TXT", "alpha\r\n"},
      {"DISK\\B.TXT", "bravo\r\n"}},
     "",
     "<Enter>Tester<Enter><Down><Space><Enter><End><Backspace><Backspace><Backspace><Backspace>NEW<Enter><Enter>"
     "<Enter><Enter><Enter>",
     "",
     false,
     "NEW/OWNER.INI"},
    {"overwrite_rules",
     {{"DISK\\INSTALL.CFG", dos_text("TITLE \"Overwrite\"\nDEFAULTDIR \"C:\\DEST\"\nOVERWRITEFILE ASK\n"
                                     "FILE \"YES.TXT\" OVERWRITE=YES\nFILE \"NO.TXT\" OVERWRITE=NO\n"
                                     "FILE \"ASK1.TXT\"\nFILE \"ASK2.TXT\"\nFILE \"FRESH.TXT\"\n")},
      {"DISK\\YES.TXT", "new yes\r\n"},
      {"DISK\\NO.TXT", "new no\r\n"},
      {"DISK\\ASK1.TXT", "new ask1\r\n"},
      {"DISK\\ASK2.TXT", "new ask2\r\n"},
      {"DISK\\FRESH.TXT", "fresh\r\n"},
      {"DEST\\YES.TXT", "old yes\r\n"},
      {"DEST\\NO.TXT", "old no\r\n"},
      {"DEST\\ASK1.TXT", "old ask1\r\n"},
      {"DEST\\ASK2.TXT", "old ask2\r\n"}},
     "",
     "<Enter>y<Enter>n<Enter><Enter><Enter><Enter>",
     "the overwrite question echoes its answer through handle 1",
     false,
     "DEST/FRESH.TXT",
     "yn"},
    {"system_files_and_log",
     {{"DISK\\INSTALL.CFG", dos_text("TITLE \"System Files\"\nDEFAULTDIR \"C:\\APP\"\nUNINSTALL yes\n"
                                     "FILE \"APP.EXE\"\nCONFIG FILEMIN=30 BUFFERMIN=20\nAUTOEXEC ADDPATH\n"
                                     "ADDTEXT \"[paths]\" \"$DEFAULTDIR$\\APP.INI\" \"-1\"\n"
                                     "ADDTEXT \"DATA=$DEFAULTDIR$\\DATA\" \"$DEFAULTDIR$\\APP.INI\" \"[paths]\"\n"
                                     "RENAME \"C:\\OLD\\APP.CFG\" \"C:\\APP\\APP.CFG\"\n"
                                     "DELETE \"C:\\OLD\\*.TMP\"\n")},
      {"DISK\\APP.EXE", "MZ program\r\n"},
      {"CONFIG.SYS", "FILES=10\r\nBUFFERS=5\r\nDEVICE=C:\\DOS\\HIMEM.SYS\r\n"},
      {"AUTOEXEC.BAT", "@ECHO OFF\r\nPATH C:\\DOS\r\n"},
      {"OLD\\APP.CFG", "cfg\r\n"},
      {"OLD\\X.TMP", "x"},
      {"OLD\\Y.TMP", "y"},
      {"OLD\\KEEP.DAT", "kept"}},
     "",
     "<Enter><Enter><Enter>",
     "",
     false,
     "APP/INSTALL.LOG"},
    // DOS renames a read-only file: it becomes the backup, and the new
    // CONFIG.SYS takes its name.
    {.name = "read_only_config_sys",
     .files = {{"DISK\\INSTALL.CFG", dos_text("TITLE \"Read-only\"\nDEFAULTDIR \"C:\\APP\"\nCONFIG FILEMIN=30\n")},
               {"CONFIG.SYS", "FILES=10\r\n"}},
     .args = "",
     .keys = "<Enter><Enter>",
     .why = "",
     .installs = "CONFIG.BAK",
     .readOnlyFile = "CONFIG.SYS"},
    {"readme_pager",
     {{"DISK\\INSTALL.CFG", dos_text("TITLE \"Readme\"\nDEFAULTDIR \"C:\\DEST\"\nFILE \"README.TXT\"\n"
                                     "SHOWREADME \"README.TXT\"\n")},
      {"DISK\\README.TXT",
       dos_text(
           "Line 1 of the readme, long enough to show the pager's window at work.\nLine 2 of the readme, long enough "
           "to show the pager's window at work.\nLine 3 of the readme, long enough to show the pager's window at "
           "work.\nLine 4 of the readme, long enough to show the pager's window at work.\nLine 5 of the readme, long "
           "enough to show the pager's window at work.\nLine 6 of the readme, long enough to show the pager's window "
           "at work.\nLine 7 of the readme, long enough to show the pager's window at work.\nLine 8 of the readme, "
           "long enough to show the pager's window at work.\nLine 9 of the readme, long enough to show the pager's "
           "window at work.\nLine 10 of the readme, long enough to show the pager's window at work.\nLine 11 of the "
           "readme, long enough to show the pager's window at work.\nLine 12 of the readme, long enough to show the "
           "pager's window at work.\nLine 13 of the readme, long enough to show the pager's window at work.\nLine 14 "
           "of the readme, long enough to show the pager's window at work.\nLine 15 of the readme, long enough to show "
           "the pager's window at work.\nLine 16 of the readme, long enough to show the pager's window at work.\nLine "
           "17 of the readme, long enough to show the pager's window at work.\nLine 18 of the readme, long enough to "
           "show the pager's window at work.\nLine 19 of the readme, long enough to show the pager's window at "
           "work.\nLine 20 of the readme, long enough to show the pager's window at work.\nLine 21 of the readme, long "
           "enough to show the pager's window at work.\nLine 22 of the readme, long enough to show the pager's window "
           "at work.\nLine 23 of the readme, long enough to show the pager's window at work.\nLine 24 of the readme, "
           "long enough to show the pager's window at work.\nLine 25 of the readme, long enough to show the pager's "
           "window at work.\nLine 26 of the readme, long enough to show the pager's window at work.\nLine 27 of the "
           "readme, long enough to show the pager's window at work.\nLine 28 of the readme, long enough to show the "
           "pager's window at work.\nLine 29 of the readme, long enough to show the pager's window at work.\nLine 30 "
           "of the readme, long enough to show the pager's window at work.\nLine 31 of the readme, long enough to show "
           "the pager's window at work.\nLine 32 of the readme, long enough to show the pager's window at work.\nLine "
           "33 of the readme, long enough to show the pager's window at work.\nLine 34 of the readme, long enough to "
           "show the pager's window at work.\nLine 35 of the readme, long enough to show the pager's window at "
           "work.\nLine 36 of the readme, long enough to show the pager's window at work.\nLine 37 of the readme, long "
           "enough to show the pager's window at work.\nLine 38 of the readme, long enough to show the pager's window "
           "at work.\nLine 39 of the readme, long enough to show the pager's window at work.\nLine 40 of the readme, "
           "long enough to show the pager's window at work.\n\tA tab\x1A")}},
     "",
     "<Enter><PgDn><Down><Down><PgDn><PgUp><End><Home><Esc><Enter><Enter><Enter>",
     "",
     false,
     "DEST/README.TXT"},
    {"archiver_window",
     {{"DISK\\INSTALL.CFG", dos_text("TITLE \"Archiver\"\nDEFAULTDIR \"C:\\DEST\"\n"
                                     "FILE \"TESTSFX.COM\" SELF-EXTRACT\nFILE \"A.TXT\"\n")},
      {"DISK\\A.TXT", "after the archive\r\n"}},
     "",
     // TESTSFX carries no archive: there is nothing to list, so the
     // installer goes on after its run and installs A.TXT, alike.
     "<Enter><Enter><Enter><Enter>",
     "",
     false,
     "DEST/A.TXT",
     "",
     true},
    // DOSBox's processor is a 486 to the flags test (run in protected mode
    // there), as dosrun's default PC.
    {"processor_check",
     {{"DISK\\INSTALL.CFG", dos_text("TITLE \"Processor\"\nMINCPUTYPE 80486\nDEFAULTDIR \"C:\\DEST\"\n"
                                     "FILE \"A.TXT\"\n")},
      {"DISK\\A.TXT", "486 or later\r\n"}},
     "",
     "<Enter><Enter>",
     "",
     false,
     "DEST/A.TXT"},
    {"picture_16_colours",
     {{"DISK\\INSTALL.CFG", dos_text("TITLE \"Picture\"\nINTROSCREEN \"LOGO.PCX\"\nDEFAULTDIR \"C:\\DEST\"\n")},
      {"DISK\\LOGO.PCX", pcx(1, 4, 640, 480)}},
     "",
     "<Enter><Enter><Enter>",
     "in the graphics mode only the mode and the cursor compare (graphics_head)"},
    {"picture_256_colours",
     {{"DISK\\INSTALL.CFG", dos_text("TITLE \"Picture\"\nINTROSCREEN \"LOGO.PCX\"\nDEFAULTDIR \"C:\\DEST\"\n")},
      {"DISK\\LOGO.PCX", pcx(8, 1, 320, 200)}},
     "",
     "<Enter><Enter><Enter>",
     "in the graphics mode only the mode and the cursor compare (graphics_head)"},
    // The disk prompts check the source drive's volume label through find
    // first with the label attribute: the right disk goes on, a wrong one
    // is asked for until Esc quits.
    {"volume_labels",
     {{"DISK\\INSTALL.CFG", dos_text("TITLE \"Labels\"\nDEFAULTDIR \"C:\\DEST\"\nFILE \"A.TXT\"\n"
                                     "INSERTDISK \"Disk one\" \"DEMO1\"\nFILE \"B.TXT\"\n"
                                     "INSERTDISK \"Disk two\" \"DEMO2\"\nFILE \"C.TXT\"\n")},
      {"DISK\\A.TXT", "a\r\n"},
      {"DISK\\B.TXT", "b\r\n"},
      {"DISK\\C.TXT", "c\r\n"}},
     "",
     "<Enter><Enter><Enter><Enter><Esc>y<Enter><Enter>",
     "",
     false,
     "DEST/B.TXT",
     "",
     false,
     "DEMO1"},
    // A package in three parts (NOTES.PAK, .002, .003) with disk prompts
    // between them: the decoder of the 16-bit program against the host's.
    {"package_in_parts",
     {{"DISK\\INSTALL.CFG", dos_text("TITLE \"Package\"\nDEFAULTDIR \"C:\\DEST\"\nFILE \"NOTES.PAK\"\n"
                                     "INSERTDISK \"Notes disk 2\" \"DEMO1\"\nFILE \"NOTES.002\"\n")},
      {"PKG\\LETTER.TXT", letter()},
      {"PKG\\TABLE.DAT",
       [] {
         std::string t;
         for (int i = 0; i < 6000; ++i) t += char((i * 31 + i / 7) & 0xFF);
         return t;
       }()},
      {"PKG\\SHORT.TXT", "short\r\n"}},
     "",
     "<Enter><Enter><Enter><Enter><Enter><Enter>",
     "",
     false,
     "DEST/TABLE.DAT",
     "",
     false,
     "DEMO1",
     "NOTES.PAK",
     1200},
    // The same package across two diskettes in drive A:. At the prompt
    // for the second one, Enter with disk 1 still in asks again; then the
    // swap (DOSBox's MOUNT under the rig).
    {"package_on_two_disks",
     {{"DISK\\INSTALL.CFG", dos_text("TITLE \"Two Disks\"\nDEFAULTDIR \"C:\\DEST\"\nFILE \"NOTES.PAK\"\n"
                                     "INSERTDISK \"Notes disk 2\" \"NOTES2\"\nFILE \"NOTES.002\"\n")},
      {"PKG\\LETTER.TXT", letter()},
      {"PKG\\SHORT.TXT", "short\r\n"}},
     "",
     "<Enter><Enter><Swap A><Enter>",
     "",
     false,
     "DEST/LETTER.TXT",
     "",
     false,
     "NOTES1",
     "NOTES.PAK",
     1200,
     "NOTES2"},
    // Abort or Retry after a critical error. DOSBox raises none (its
    // drives just fail the call), so there the rig stands in for DOS: it
    // calls the installer's INT 24h handler (its real-mode one)
    // for the calls that reach the drive and fails them as DOS does; on the
    // emulated PC the drive itself does. Both then show the installer's
    // dialog; a key other than A or R brings it back.
    {"write_protected_destination_abort",
     {{"DISK\\INSTALL.CFG", dos_text("TITLE \"Protected\"\nDEFAULTDIR \"C:\\DEST\"\nFILE \"A.TXT\"\n")},
      {"DISK\\A.TXT", "a\r\n"},
      {"DEST\\KEEP.TXT", "kept\r\n"}},
     "",
     "<Enter><Enter>a",
     "the rig raises the write-protect error under DOSBox",
     false,
     "DEST/KEEP.TXT",
     "",
     false,
     nullptr,
     nullptr,
     0,
     nullptr,
     true},
    {"write_protected_diskette_retry",
     {{"DISK\\INSTALL.CFG", dos_text("TITLE \"Protected\"\nDEFAULTDIR \"B:\\DEST\"\nFILE \"A.TXT\"\n"
                                     "FILE \"B.TXT\"\n")},
      {"DISK\\A.TXT", "a\r\n"},
      {"DISK\\B.TXT", "b\r\n"},
      {"BDISK\\DEST\\KEEP.TXT", "kept\r\n"}},
     "",
     "<Enter>x<Disk B 2>r<Enter><Enter>",
     "the rig raises the write-protect error under DOSBox",
     false,
     "BDISK/DEST/B.TXT",
     "",
     false,
     nullptr,
     nullptr,
     0,
     nullptr,
     false,
     "TARGET"},
    // The disk for the second prompt is not in the drive: after Enter the
    // label search meets the empty drive.
    {"empty_drive_retry",
     {{"DISK\\INSTALL.CFG", dos_text("TITLE \"Empty\"\nDEFAULTDIR \"C:\\DEST\"\nFILE \"A.TXT\"\n"
                                     "INSERTDISK \"Disk two\" \"DISK2\"\nFILE \"B.TXT\"\n")},
      {"DISK\\A.TXT", "a\r\n"},
      {"DISK2\\B.TXT", "b\r\n"}},
     "",
     "<Enter><Eject A><Enter>x<Disk A 2>r",
     "the rig raises the drive-not-ready error under DOSBox",
     false,
     "DEST/B.TXT",
     "",
     false,
     "DISK1",
     nullptr,
     0,
     "DISK2"},
    {"empty_drive_abort",
     {{"DISK\\INSTALL.CFG", dos_text("TITLE \"Empty\"\nDEFAULTDIR \"C:\\DEST\"\nFILE \"A.TXT\"\n"
                                     "INSERTDISK \"Disk two\" \"DISK2\"\nFILE \"B.TXT\"\n")},
      {"DISK\\A.TXT", "a\r\n"},
      {"DISK2\\B.TXT", "b\r\n"}},
     "",
     "<Enter><Eject A><Enter>a",
     "the rig raises the drive-not-ready error under DOSBox",
     false,
     "DEST/A.TXT",
     "",
     false,
     "DISK1",
     nullptr,
     0,
     "DISK2"},
    // A key script that is too short: the run ends at the key read that
    // finds no key, with status 3 and the screen of that wait, at once
    // (the rig ends the program through its Ctrl-Break handler).
    {"keys_run_out",
     {{"DISK\\INSTALL.CFG", dos_text("TITLE \"Short\"\nDEFAULTDIR \"C:\\DEST\"\nFILE \"A.TXT\"\n")},
      {"DISK\\A.TXT", "a\r\n"}},
     "",
     "",
     ""},
    {"appended_store",
     {{"DISK\\INSTALL.CFG", dos_text("TITLE \"Single File\"\nDEFAULTDIR \"C:\\DEST\"\nFILE \"A.TXT\"\n"
                                     "FILE \"SUB\\B.TXT\" SOURCE=\"SUB\"\n")},
      {"DISK\\A.TXT", "alpha from the store\r\n"},
      {"DISK\\SUB\\B.TXT", "bravo from the store\r\n"}},
     "",
     "<Enter><Enter><Enter>",
     "",
     true,
     "DEST/SUB/B.TXT"},
    // First screen, the 16 groups, the destination, the last screen.
    {.name = "full_size_script",
     .files = full_size_files(),
     .args = "",
     .keys = "<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>"
             "<Enter><Enter><Enter><Enter><Enter>",
     .why = "",
     .installs = "FULL/F399.TXT"},
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

std::string host_name(const std::string& dosPath) {
  std::string p = dosPath;
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

void write_files(const fs::path& drive, const Files& files) {
  for (const auto& [dos, text] : files) {
    fs::path p = drive / host_name(dos);
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
}

void copy_exe(const std::string& from, const fs::path& to) {
  fs::create_directories(to.parent_path());
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

void set_dates(const fs::path& drive) {
  for (const auto& e : fs::recursive_directory_iterator(drive))
    if (e.is_regular_file()) {
      time_t when = prepared_time(fs::relative(e.path(), drive).string());
      struct utimbuf t = {when, when};
      utime(e.path().c_str(), &t);
    }
}

struct Outcome {
  int status = -1;
  std::string output;
  std::vector<std::string> screens;
  std::map<std::string, std::string> files;  // host path below C: -> "rw|contents" (or "ro|")
  std::map<std::string, time_t> dates;
  std::map<std::string, uint32_t> datesSet;  // DOSBox: as asked for through 5701h (dates_set)
  std::string log;
};

// DOS's date (high word) and time of a host time, local, as the emulated
// PC gives a file's.
uint32_t dos_stamp(time_t t) {
  struct tm tm;
  localtime_r(&t, &tm);
  if (tm.tm_year < 80) return uint32_t(1 << 5 | 1) << 16;
  uint32_t date = uint32_t(tm.tm_year - 80) << 9 | uint32_t(tm.tm_mon + 1) << 5 | uint32_t(tm.tm_mday);
  uint32_t time = uint32_t(tm.tm_hour) << 11 | uint32_t(tm.tm_min) << 5 | uint32_t(tm.tm_sec / 2);
  return date << 16 | time;
}

// The host path below C: of a DOS file on the rig's drives: C: itself, and
// B: (C:\BDISK) for the diskette of the write-protect scenarios; "" for
// the others.
std::string host_of_dos(const std::string& dosName) {
  if (dosName.size() < 3 || dosName[1] != ':' || dosName[2] != '\\') return "";
  std::string rest = dosName.substr(3);
  std::replace(rest.begin(), rest.end(), '\\', '/');
  char drive = char(toupper(static_cast<unsigned char>(dosName[0])));
  return drive == 'C' ? rest : drive == 'B' ? "BDISK/" + rest : "";
}

// Every file on C: but the installation disk and the rig's own, with its
// date in *dates.
std::map<std::string, std::string> drive_files(const fs::path& drive, std::map<std::string, time_t>& dates) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(drive)) {
    if (!e.is_regular_file()) continue;
    std::string rel = fs::relative(e.path(), drive).string();
    std::string up = rel;
    std::transform(up.begin(), up.end(), up.begin(), ::toupper);
    if (up.rfind("DISK/", 0) == 0 || up.rfind("DISK2/", 0) == 0 || up.rfind("RIG", 0) == 0) continue;
    struct stat st;
    stat(e.path().c_str(), &st);
    out[up] = std::string((st.st_mode & S_IWUSR) ? "rw|" : "ro|") + dostest::read_text(e.path());
    dates[up] = st.st_mtime;
  }
  return out;
}

// The scenario's files on C:, INSTALL.EXE in C:\DISK. With the store
// appended, the disk's files go into INSTALL.EXE instead.
void prepare(const fs::path& drive, const Scenario& s, const std::string& exe, const std::string& sfx) {
  write_files(drive, s.files);
  if (s.readOnlyFile)
    fs::permissions(drive / s.readOnlyFile, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  if (s.testSfx) copy_exe(sfx, drive / "DISK" / "TESTSFX.COM");
  if (s.package) {
    set_dates(drive);
    std::string cmd = "cd '" + (drive / "DISK").string() + "' && " + INSTKIT + " pack -s " +
                      std::to_string(s.packPart) + " " + s.package;
    for (const auto& e : fs::directory_iterator(drive / "PKG")) cmd += " '" + e.path().string() + "'";
    ASSERT_EQ(std::system((cmd + " >/dev/null").c_str()), 0) << cmd;
    fs::remove_all(drive / "PKG");
    if (s.secondDisk) {
      fs::create_directories(drive / "DISK2");
      std::string first = s.package;
      for (const auto& e : fs::directory_iterator(drive / "DISK")) {
        std::string name = e.path().filename().string();
        if (name != first && name.rfind(first.substr(0, first.find('.') + 1), 0) == 0)
          fs::rename(e.path(), drive / "DISK2" / name);
      }
    }
  }
  set_dates(drive);
  fs::path disk = drive / "DISK";
  if (!s.storeAppended) {
    copy_exe(exe, disk / "INSTALL.EXE");
  } else {
    fs::path plain = drive.parent_path() / "plain";
    fs::rename(disk, plain);
    fs::create_directories(disk);
    std::string cmd = std::string(INSTKIT) + " store add -o '" + (disk / "INSTALL.EXE").string() + "' '" + exe + "'";
    for (const auto& e : fs::recursive_directory_iterator(plain))
      if (e.is_regular_file()) cmd += " '" + e.path().string() + "'";
    ASSERT_EQ(std::system((cmd + " >/dev/null").c_str()), 0) << cmd;
    fs::permissions(disk / "INSTALL.EXE", fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(plain);
  }
  set_dates(drive);
}

Outcome run_dosbox(const Scenario& s, const std::vector<std::string>& dosSettings = {},
                   const dostest::Machine& pc = dostest::default_machine()) {
  dostest::DosboxRig rig;
  rig.set_machine(pc);
  prepare(rig.drive(), s, INSTALL_EXE, TESTSFX_COM);
  if (testing::Test::HasFatalFailure()) return {};
  std::string program = s.secondDisk ? "A:\\INSTALL.EXE" : s.diskLabel ? "D:\\INSTALL.EXE" : "DISK\\INSTALL.EXE";
  std::string command = program + (*s.args ? " " : "") + s.args;
  std::vector<std::string> before = {"@echo off"};
  if (s.secondDisk) rig.set_disks('A', {{rig.drive() / "DISK", s.diskLabel}, {rig.drive() / "DISK2", s.secondDisk}});
  else if (s.diskLabel)
    before.push_back("mount d \"" + (rig.drive() / "DISK").string() + "\" -label " + s.diskLabel + " > NUL");
  if (s.protectedB)
    rig.set_disks('B', {{rig.drive() / "BDISK", s.protectedB, true}, {rig.drive() / "BDISK", s.protectedB}});
  if (s.protectedC) rig.set_medium('C', dostest::Medium::WriteProtected);
  // A blank screen to start from, as the emulated PC's.
  before.push_back("cls");
  dostest::RigResult r = rig.run(command, s.keys, dosSettings, before);
  Outcome o;
  o.status = r.status;
  o.output = r.output;
  // DOSBox-X's CLS, which the installer runs through the command
  // interpreter on its way out, clears through ANSI: its ESC [2J goes into
  // the rig's redirection of standard output. DOSBox 0.74's uses the BIOS.
  if (pc.emulator == dostest::Emulator::DosboxX)
    for (size_t at; (at = o.output.find("\x1b[2J")) != std::string::npos;) o.output.erase(at, 4);
  o.screens = r.screens;
  o.log = r.dosboxOk ? "" : r.log;
  o.files = drive_files(rig.drive(), o.dates);
  o.datesSet = rig::dates_set(dostest::read_text(rig.drive() / "RIGDATES.TXT"), host_of_dos);
  return o;
}

// A scratch directory for dosrun with the scenario's C: drive as c/.
fs::path dosrun_dir(const Scenario& s) {
  char tmpl[] = "/tmp/install-dosrun-XXXXXX";
  fs::path dir = mkdtemp(tmpl);
  fs::create_directories(dir / "c");
  prepare(dir / "c", s, INSTALL_HOST, TESTSFX_HOST);
  return dir;
}

Outcome run_dosrun(const Scenario& s) {
  fs::path dir = dosrun_dir(s);
  fs::path drive = dir / "c";
  if (testing::Test::HasFatalFailure()) return {};
  std::ofstream(dir / "keys.txt") << s.keys;
  std::string disk = s.secondDisk ? " --mount A '" + (drive / "DISK").string() + ",label=" + s.diskLabel +
                                        "' --mount A '" + (drive / "DISK2").string() + ",label=" + s.secondDisk + "'"
                     : s.diskLabel ? " --mount D '" + (drive / "DISK").string() + ",label=" + s.diskLabel + "'"
                                   : "";
  if (s.protectedB)
    disk += " --mount B '" + (drive / "BDISK").string() + ",label=" + s.protectedB + ",ro' --mount B '" +
            (drive / "BDISK").string() + ",label=" + s.protectedB + "'";
  std::string program = s.secondDisk ? "A:\\INSTALL.EXE" : s.diskLabel ? "D:\\INSTALL.EXE" : "C:\\DISK\\INSTALL.EXE";
  std::string cmd = std::string(DOSRUN) + " --mount C '" + drive.string() + (s.protectedC ? ",ro'" : "'") + disk +
                    " --keys '" + (dir / "keys.txt").string() + "' --screens '" + (dir / "screens.txt").string() +
                    "' '" + program + "'" + (*s.args ? " " : "") + s.args + " > '" + (dir / "out.txt").string() +
                    "' 2>'" + (dir / "err.txt").string() + "'";
  int rc = std::system(cmd.c_str());
  Outcome o;
  o.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  o.output = dostest::read_text(dir / "out.txt");
  o.log = dostest::read_text(dir / "err.txt");
  o.screens = rig::split_screens(dostest::read_text(dir / "screens.txt"));
  o.files = drive_files(drive, o.dates);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return o;
}

// DOS output ends its lines in CR LF; the emulated PC hands plain LF to
// the host.
std::string unix_lines(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

std::string file_summary(const std::map<std::string, std::string>& files) {
  std::string out;
  for (const auto& [name, value] : files) out += name + " " + value.substr(0, value.find('|')) + "\n";
  return out;
}

// A snapshot's head and text rows without the attributes.
std::string glyphs(const std::string& screen) { return screen.substr(0, screen.find("--- attributes")); }

using MachineScenario = std::tuple<Scenario, dostest::Machine>;

// INSTALL.EXE runs on any PC from the 8086 on: DOSBox raw and under its
// VCPI server; on DOSBox-X its 486 (dosrun's default PC), the PCs under
// its VCPI server, and the 8086 and the 286.
std::vector<MachineScenario> machine_scenarios() {
  std::vector<MachineScenario> out;
  for (const dostest::Machine& m : dostest::machines_for(true, dostest::Vcpi::Either))
    if (m.emulator == dostest::Emulator::Dosbox || m.vcpi || m.name == "dosboxx_486" || m.cpu < 386)
      for (const Scenario& s : kScenarios)
        // dosrun's PC is a 486: below it the processor check refuses, as
        // the MINCPUTYPE rows of each processor show.
        if (m.cpu >= 386 || std::string(s.name) != "processor_check") out.emplace_back(s, m);
  return out;
}

void same_results(const dostest::Machine& pc, const Scenario& s);

class InstallOnBothMachines : public testing::TestWithParam<MachineScenario> {};

TEST_P(InstallOnBothMachines, GivesTheSameResults) {
  const dostest::Machine& pc = std::get<1>(GetParam());
  dostest::run_on(pc, [&] { same_results(pc, std::get<0>(GetParam())); });
}

void same_results(const dostest::Machine& pc, const Scenario& s) {
  time_t started = time(nullptr);
  Outcome dos = run_dosbox(s, {}, pc);
  ASSERT_EQ(dos.log, "") << "DOSBox did not end by itself";
  Outcome emu = run_dosrun(s);
  EXPECT_EQ(dos.status, emu.status) << emu.log << "\nlast DOSBox screen:\n"
                                    << (dos.screens.empty() ? "" : glyphs(dos.screens.back()));
  EXPECT_EQ(unix_lines(dos.output), s.handleOneEcho + emu.output);
  ASSERT_EQ(dos.screens.size(), emu.screens.size()) << "last DOSBox screen:\n"
                                                    << (dos.screens.empty() ? "" : glyphs(dos.screens.back()));
  for (size_t i = 0; i < dos.screens.size(); ++i) {
    std::string head = dos.screens[i].substr(0, dos.screens[i].find('\n'));
    // The installer clears the screen on its way out with CLS through the
    // command interpreter. DOSBox-X's CLS writes ESC [2J to standard
    // output, which the rig has redirected: the screen stays as it was, and
    // only the end's status compares.
    if (pc.emulator == dostest::Emulator::DosboxX && head.find(" exit ") != std::string::npos)
      EXPECT_EQ(head.substr(0, head.find(" cursor=")), emu.screens[i].substr(0, emu.screens[i].find(" cursor=")))
          << "screen " << i + 1;
    else EXPECT_EQ(rig::screen_difference(dos.screens[i], emu.screens[i]), "") << "screen " << i + 1;
  }
  // Dates: DOSBox 0.74 answers INT 21h 5701h without keeping the date on
  // a mounted host directory, so a file the program dated must carry, on
  // the emulated PC, the date the rig saw it ask for. Any other file (the
  // test's own, or one the program wrote without dating it: CONFIG.SYS,
  // install.log) must have the same date on both machines, or have been
  // written during the run on both (its date is the clock's: "today").
  auto age = [&](time_t t) { return t >= started - 2 ? std::string("written in the run") : std::to_string(t); };
  for (const auto& [name, t] : emu.dates) {
    if (!dos.dates.count(name)) continue;
    auto set = dos.datesSet.find(name);
    char want[16], got[16];
    std::snprintf(got, sizeof got, "%08X", dos_stamp(t));
    if (set != dos.datesSet.end()) {
      std::snprintf(want, sizeof want, "%08X", set->second);
      EXPECT_EQ(std::string(got), std::string(want)) << name << ": the date INSTALL.EXE gave it under DOSBox";
    } else {
      EXPECT_EQ(age(dos.dates[name]), age(t)) << name;
    }
  }
  for (const auto& [name, stamp] : dos.datesSet)
    EXPECT_EQ(emu.dates.count(name), 1u) << name << " was dated under DOSBox but is not on the emulated PC";
  if (s.installs) {
    EXPECT_EQ(emu.files.count(s.installs), 1u) << s.installs << " missing:\n" << file_summary(emu.files);
  }
  if (s.testSfx) {
    // The child's last line, in its window at its key wait.
    bool shown = false;
    for (const std::string& screen : dos.screens)
      shown = shown || glyphs(screen).find("\u2502done.") != std::string::npos;
    EXPECT_TRUE(shown) << "the child's output is not in its window";
  }
  EXPECT_EQ(file_summary(dos.files), file_summary(emu.files));
  for (const auto& [name, value] : emu.files)
    if (dos.files.count(name)) {
      EXPECT_EQ(dos.files[name], value) << name;
    }
}

int conventional_kb(const std::string& memstat) {
  size_t at = memstat.find("conventional: ");
  return at == std::string::npos ? -1 : std::stoi(memstat.substr(at + 14));
}

// The conventional memory free before the installer runs and what a child
// of it gets, without the rig's own 64 KB under the installer: the demo's
// first disk, its script loaded with a RUNATSTART added.
std::pair<int, int> child_memory(const dostest::Machine& machine) {
  dostest::DosboxRig rig;
  rig.set_machine(machine);
  fs::create_directories(rig.drive() / "DISK");
  for (const fs::directory_entry& e : fs::directory_iterator(DEMO_DISK1))
    if (e.is_regular_file() && e.path().filename() != "INSTALL.CFG")
      rig.add_file(e.path().string(), "DISK/" + e.path().filename().string());
  std::ofstream(rig.drive() / "DISK" / "INSTALL.CFG", std::ios::binary)
      << dos_text(dostest::read_text(fs::path(DEMO_DISK1) / "INSTALL.CFG").c_str())
      << dos_text("RUNATSTART \"C:\\MEMSTAT.COM > C:\\MEM.TXT\"\n");
  rig.add_file(INSTALL_EXE, "DISK/INSTALL.EXE");
  rig.add_file(MEMSTAT_COM, "MEMSTAT.COM");
  std::string log;
  EXPECT_TRUE(rig.run_commands({"MEMSTAT.COM > C:\\BARE.TXT"}, {}, &log)) << log;
  dostest::RigResult underRig = rig.run("MEMSTAT.COM", "", {});
  dostest::RigResult r = rig.run("DISK\\INSTALL.EXE", "<Esc>y", {});
  EXPECT_TRUE(r.dosboxOk) << r.log;
  int bare = conventional_kb(dostest::read_text(rig.drive() / "BARE.TXT"));
  int rigged = conventional_kb(underRig.output);
  int child = conventional_kb(dostest::read_text(rig.drive() / "MEM.TXT"));
  EXPECT_GT(bare, 0);
  EXPECT_GT(rigged, 0) << underRig.output;
  // The rig's 64 KB are the test's, not the user's: the figure that counts
  // is what the child gets on the machine without them.
  int childWithoutRig = bare - (rigged - child);
  EXPECT_GE(childWithoutRig, 400) << machine.name << " (" << child << " KB with the rig under the installer)";
  return {bare, childWithoutRig};
}

// A program the installer starts gets the conventional memory the
// installer leaves: at least 400 KB on each machine, and on the VCPI path
// what it gets on the raw path.
// The figures are printed for the README.
class InstallUnderDosbox : public testing::TestWithParam<dostest::Machine> {};

TEST_P(InstallUnderDosbox, LeavesAChildAtLeast400KB) {
  dostest::run_on(GetParam(), [&] {
    auto [bare, child] = child_memory(GetParam());
    if (GetParam().vcpi) {
      // The raw path on the same emulator.
      for (const dostest::Machine& m : dostest::machines())
        if (m.emulator == GetParam().emulator && !m.vcpi && m.cpu >= 386) {
          EXPECT_EQ(child, child_memory(m).second) << "on " << m.name;
          break;
        }
    }
    std::printf("%s: conventional memory: %d KB free, %d KB for a child of INSTALL.EXE\n", GetParam().name.c_str(),
                bare, child);
  });
}

// Ctrl-Break while a file is copied, AUTOEXEC.BAT or a text file rewritten
// ends the run as a quit does: no part of the file and no temporary file
// stays, the edited files are as they were, the screen is cleared with the
// cursor as it was, status 1.
TEST_P(InstallUnderDosbox, CtrlBreakInACopyEndsTheRunAsAQuit) {
  dostest::run_on(GetParam(), [&] {
    struct Case {
      const char* name;
      const char* script;
      unsigned writes;  // the Ctrl-Break comes at that write after the destination is taken
    };
    const Case cases[] = {
        // Past the log's head and SMALL.TXT, in BIG.DAT, which goes out in
        // pieces of under 16 KB.
        {"copy", "UNINSTALL yes\nFILE \"SMALL.TXT\"\nFILE \"BIG.DAT\"\nAUTOEXEC ADDPATH\n", 12},
        // The first write: into AUTOEXEC.$$$, or ADDTEXT's temporary file.
        {"autoexec", "AUTOEXEC ADDPATH\n", 1},
        {"addtext", "ADDTEXT \"x=1\" \"C:\\APP.INI\" \"-1\"\n", 1},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      dostest::DosboxRig rig;
      rig.set_machine(GetParam());
      fs::create_directories(rig.drive() / "DISK");
      std::ofstream(rig.drive() / "DISK" / "INSTALL.CFG")
          << dos_text((std::string("TITLE \"Break\"\nDEFAULTDIR \"C:\\DEST\"\n") + c.script).c_str());
      std::ofstream(rig.drive() / "DISK" / "SMALL.TXT") << "small\r\n";
      std::ofstream(rig.drive() / "DISK" / "BIG.DAT") << std::string(200000, 'b');
      std::ofstream(rig.drive() / "AUTOEXEC.BAT") << "PATH C:\\DOS\r\n";
      std::ofstream(rig.drive() / "APP.INI") << "[app]\r\n";
      rig.add_file(INSTALL_EXE, "DISK/INSTALL.EXE");
      rig.break_at(0, c.writes);
      dostest::RigResult r = rig.run("DISK\\INSTALL.EXE", "<Enter><Enter><Enter>", {}, {"@echo off", "cls"});
      ASSERT_TRUE(r.dosboxOk) << r.log;
      EXPECT_EQ(r.status, 1);
      if (c.writes > 1) {
        EXPECT_TRUE(fs::exists(rig.drive() / "DEST" / "SMALL.TXT"));
      }
      EXPECT_FALSE(fs::exists(rig.drive() / "DEST" / "BIG.DAT"));
      for (const auto& e : fs::recursive_directory_iterator(rig.drive())) {
        std::string name = e.path().filename().string();
        EXPECT_TRUE(name[0] != '~' && name.find("$$$") == std::string::npos) << e.path();
      }
      EXPECT_EQ(dostest::read_text(rig.drive() / "AUTOEXEC.BAT"), "PATH C:\\DOS\r\n");
      EXPECT_EQ(dostest::read_text(rig.drive() / "APP.INI"), "[app]\r\n");
      ASSERT_GE(r.screens.size(), 2u);
      std::vector<std::string> last;
      std::istringstream in(r.screens.back());
      for (std::string line; std::getline(in, line);) last.push_back(line);
      EXPECT_EQ(last.at(0).substr(0, 20), "=== screen " + std::to_string(r.screens.size()) + " exit 1 ");
      EXPECT_NE(last.at(0).find("shape=0607"), std::string::npos) << last.at(0);
      // DOSBox-X's CLS clears through ANSI, into the rig's redirection of
      // standard output: there the screen stays as it was.
      if (GetParam().emulator == dostest::Emulator::DosboxX)
        EXPECT_NE(r.output.find("\x1b[2J"), std::string::npos) << r.output;
      else
        for (int row = 1; row <= 25; ++row) EXPECT_EQ(last.at(size_t(row)), std::string(80, ' ')) << "row " << row;
    }
  });
}

// Ctrl-Break while a child runs ends the child only: the installer goes on
// and ends as usual.
TEST_P(InstallUnderDosbox, CtrlBreakInAChildEndsTheChildOnly) {
  dostest::run_on(GetParam(), [&] {
    dostest::DosboxRig rig;
    rig.set_machine(GetParam());
    fs::create_directories(rig.drive() / "DISK");
    std::ofstream(rig.drive() / "DISK" / "INSTALL.CFG")
        << dos_text("TITLE \"Child\"\nRUNATSTART \"C:\\DISK\\TESTSFX.COM\"\nDEFAULTDIR \"C:\\DEST\"\nFILE \"A.TXT\"\n");
    std::ofstream(rig.drive() / "DISK" / "A.TXT") << "a\r\n";
    rig.add_file(INSTALL_EXE, "DISK/INSTALL.EXE");
    rig.add_file(TESTSFX_COM, "DISK/TESTSFX.COM");
    rig.break_at(0);  // TESTSFX's key read
    dostest::RigResult r = rig.run("DISK\\INSTALL.EXE", "<Enter><Enter>", {}, {"@echo off", "cls"});
    ASSERT_TRUE(r.dosboxOk) << r.log;
    EXPECT_EQ(r.status, 0) << (r.screens.empty() ? "" : r.screens.back());
    EXPECT_EQ(dostest::read_text(rig.drive() / "DEST" / "A.TXT"), "a\r\n");
  });
}

INSTANTIATE_TEST_SUITE_P(Machines, InstallUnderDosbox,
                         testing::ValuesIn(dostest::machines_for(true, dostest::Vcpi::Either)),
                         [](const testing::TestParamInfo<dostest::Machine>& i) { return i.param.name; });

// With XMS and EMS or without: the installer does the same on either, and
// leaves the rig's MOUNT the conventional memory it needs at a disk change.
TEST(InstallUnderDosboxRaw, SameWithoutTheMemoryManagers) {
  for (const Scenario& s : kScenarios) {
    std::string name = s.name;
    if (name != "system_files_and_log" && name != "appended_store" && name != "package_on_two_disks") continue;
    Outcome managed = run_dosbox(s);
    Outcome raw = run_dosbox(s, {"xms=false", "ems=false"});
    ASSERT_EQ(raw.log, "") << s.name;
    EXPECT_EQ(raw.status, managed.status) << s.name;
    EXPECT_EQ(raw.output, managed.output) << s.name;
    EXPECT_EQ(raw.screens, managed.screens) << s.name;
    EXPECT_EQ(raw.files, managed.files) << s.name;
  }
}

// The C: tree: directories, and files with their read-only flag and
// contents; the installation disk, the rig's files and the .BAK files the
// two programs keep are left out.
std::map<std::string, std::string> drive_tree(const fs::path& drive) {
  std::map<std::string, std::string> tree;
  std::map<std::string, time_t> dates;
  for (auto& [name, value] : drive_files(drive, dates))
    if (name.size() < 4 || name.substr(name.size() - 4) != ".BAK") tree[name] = value;
  for (const auto& e : fs::recursive_directory_iterator(drive)) {
    std::string up = fs::relative(e.path(), drive).string();
    std::transform(up.begin(), up.end(), up.begin(), ::toupper);
    if (e.is_directory() && up != "DISK" && up.rfind("DISK/", 0) != 0) tree[up + "/"] = "dir";
  }
  return tree;
}

struct RoundTrip {
  std::map<std::string, std::string> before, after;
  int installStatus = -1, uninstallStatus = -1;
  std::vector<std::string> screens;  // the uninstaller's
  std::string log;
};

// The uninstaller's keys: yes to its question, a key for its closing message.
constexpr char kUninstallKeys[] = "y<Enter>";

// install then uninstall of a scenario on one C: drive, UNINSTAL.EXE
// beside INSTALL.EXE on C:\DISK.
RoundTrip round_trip_dosbox(const Scenario& s) {
  dostest::DosboxRig rig;
  prepare(rig.drive(), s, INSTALL_EXE, TESTSFX_COM);
  rig.add_file(UNINSTALL_EXE, "DISK/UNINSTAL.EXE");
  RoundTrip t;
  t.before = drive_tree(rig.drive());
  dostest::RigResult i = rig.run("DISK\\INSTALL.EXE", s.keys, {}, {"@echo off", "cls"});
  dostest::RigResult u = rig.run("DISK\\UNINSTAL.EXE C:\\APP", kUninstallKeys, {}, {"@echo off", "cls"});
  t.installStatus = i.status;
  t.uninstallStatus = u.status;
  t.screens = u.screens;
  t.log = i.dosboxOk && u.dosboxOk ? "" : i.log + u.log;
  t.after = drive_tree(rig.drive());
  return t;
}

int dosrun_status(const fs::path& dir, const fs::path& drive, const std::string& program, const std::string& keys) {
  std::ofstream(dir / "keys.txt") << keys;
  fs::remove(dir / "screens.txt");
  std::string cmd = std::string(DOSRUN) + " --mount C '" + drive.string() + "' --keys '" + (dir / "keys.txt").string() +
                    "' --screens '" + (dir / "screens.txt").string() + "' " + program + " >/dev/null 2>>'" +
                    (dir / "err.txt").string() + "'";
  int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

RoundTrip round_trip_dosrun(const Scenario& s) {
  fs::path dir = dosrun_dir(s);
  fs::path drive = dir / "c";
  copy_exe(UNINSTALL_HOST, drive / "DISK" / "UNINSTAL.EXE");
  RoundTrip t;
  t.before = drive_tree(drive);
  t.installStatus = dosrun_status(dir, drive, "'C:\\DISK\\INSTALL.EXE'", s.keys);
  t.uninstallStatus = dosrun_status(dir, drive, "'C:\\DISK\\UNINSTAL.EXE' 'C:\\APP'", kUninstallKeys);
  t.screens = rig::split_screens(dostest::read_text(dir / "screens.txt"));
  t.log = dostest::read_text(dir / "err.txt");
  t.after = drive_tree(drive);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return t;
}

// UNINSTAL.EXE undoes INSTALL.EXE's files, CONFIG.SYS and AUTOEXEC.BAT
// edits, ADDTEXT lines and RENAME under DOSBox: C: is back as it was but
// for what DELETE removed, with the same screens as on the emulated PC.
TEST(UninstallUnderDosbox, PutsTheDriveBackAsOnTheEmulatedPC) {
  const Scenario* s = nullptr;
  for (const Scenario& c : kScenarios)
    if (std::string(c.name) == "system_files_and_log") s = &c;
  ASSERT_NE(s, nullptr);
  const char* deleted[] = {"OLD/X.TMP", "OLD/Y.TMP"};
  RoundTrip dos = round_trip_dosbox(*s);
  ASSERT_EQ(dos.log, "") << "DOSBox did not end by itself";
  RoundTrip emu = round_trip_dosrun(*s);
  for (RoundTrip* t : {&dos, &emu}) {
    const char* machine = t == &dos ? "dosbox" : "dosrun";
    EXPECT_EQ(t->installStatus, 0) << machine;
    EXPECT_EQ(t->uninstallStatus, 0) << machine << "\n" << t->log;
    std::map<std::string, std::string> expected = t->before;
    for (const char* name : deleted) EXPECT_EQ(expected.erase(name), 1u) << machine << " " << name;
    EXPECT_EQ(t->after, expected) << machine;
  }
  ASSERT_EQ(dos.screens.size(), emu.screens.size());
  for (size_t i = 0; i < dos.screens.size(); ++i)
    EXPECT_EQ(rig::first_difference(dos.screens[i], emu.screens[i]), "") << "screen " << i + 1;
}

// The C: drive of two installations into C:\BIG, the second over part
// of the first, as a big product leaves it: 399 files in ten
// directories, more files of the second run, text-file edits and a
// rename, and their install.log of well over 500 entries. Without
// `installed` the drive as it was before either.
void write_big_installation(const fs::path& drive, bool installed) {
  std::ofstream(drive / "AUTOEXEC.BAT") << (installed ? "@ECHO OFF\r\nPATH C:\\BIG;C:\\DOS\r\n"
                                                      : "@ECHO OFF\r\nPATH C:\\DOS\r\n");
  std::ofstream(drive / "CONFIG.SYS") << (installed ? "FILES=30\r\nBUFFERS=5\r\nSTACKS=9,256\r\n"
                                                    : "FILES=10\r\nBUFFERS=5\r\n");
  std::ofstream(drive / "APP.INI") << (installed ? "[app]\r\nbig=1\r\n" : "[app]\r\n");
  fs::create_directories(drive / "OLD");
  fs::create_directories(drive / "DISK");
  std::ofstream(drive / "OLD" / "APP.CFG") << "cfg\r\n";
  if (!installed) return;
  std::string log = "DEFAULTDIR: C:\\BIG\r\nDIRECTORY: C:\\BIG\r\n";
  auto file = [&](const std::string& dos) {
    std::ofstream(drive / host_name(dos), std::ios::binary) << dos << "\r\n";
    log += "FILE: C:\\" + dos + "\r\n";
  };
  auto dir = [&](int d) { return "BIG\\D" + std::to_string(d); };
  for (int d = 0; d < 10; ++d) {
    fs::create_directories(drive / host_name(dir(d)));
    log += "DIRECTORY: C:\\" + dir(d) + "\r\n";
  }
  for (int f = 0; f < 399; ++f) file(dir(f % 10) + "\\F" + std::to_string(f) + ".DAT");
  log +=
      "AUTOEXEC: \"PATH C:\\DOS\", \"PATH C:\\BIG;C:\\DOS\"\r\n"
      "CONFIG: \"FILES=10\", \"FILES=30\"\r\n"
      "ADDTEXT: \"\", C:\\APP.INI, \"big=1\"\r\n";
  fs::rename(drive / "OLD" / "APP.CFG", drive / "BIG" / "APP.CFG");
  log += "RENAME: C:\\BIG\\APP.CFG, C:\\OLD\\APP.CFG\r\n";
  // The second run: its directories and the first 100 files again, in
  // lower case as a script may name them, and files of its own.
  log += "DEFAULTDIR: C:\\BIG\\\r\nUNINSTALLTITLEPROMPT: \"Big product\"\r\n";
  for (int d = 0; d < 10; ++d) log += "DIRECTORY: c:\\big\\d" + std::to_string(d) + "\r\n";
  for (int f = 0; f < 100; ++f)
    log += "FILE: c:\\big\\d" + std::to_string(f % 10) + "\\f" + std::to_string(f) + ".dat\r\n";
  for (int f = 0; f < 40; ++f) file("BIG\\N" + std::to_string(f) + ".TXT");
  log += "CONFIG: \"\", \"STACKS=9,256\"\r\n";
  std::ofstream(drive / "BIG" / "INSTALL.LOG", std::ios::binary) << log;
}

// UNINSTAL.EXE undoes such a big log on each machine, as the Linux build
// does on the emulated PC: the drive comes back as it was, with the same
// screens. When the user has deleted the installed files, each is named,
// all of them.
class BigUninstallUnderDosbox : public testing::TestWithParam<dostest::Machine> {};

TEST_P(BigUninstallUnderDosbox, UndoesALogOfTwoBigInstallationsAsOnTheEmulatedPC) {
  dostest::run_on(GetParam(), [&] {
    struct Case {
      const char* name;
      bool filesDeleted;
      int status;
    };
    for (const Case& c : {Case{"as installed", false, 0}, Case{"files deleted since", true, 1}}) {
      SCOPED_TRACE(c.name);
      auto prepare_drive = [&](const fs::path& drive) {
        write_big_installation(drive, true);
        if (c.filesDeleted)
          for (int d = 0; d < 10; ++d)
            for (const auto& e : fs::directory_iterator(drive / "BIG" / ("D" + std::to_string(d)))) fs::remove(e);
      };
      dostest::DosboxRig rig;
      rig.set_machine(GetParam());
      write_big_installation(rig.drive(), false);
      std::map<std::string, std::string> before = drive_tree(rig.drive());
      prepare_drive(rig.drive());
      rig.add_file(UNINSTALL_EXE, "DISK/UNINSTAL.EXE");
      dostest::RigResult u = rig.run("DISK\\UNINSTAL.EXE C:\\BIG", kUninstallKeys, {}, {"@echo off", "cls"});
      ASSERT_TRUE(u.dosboxOk) << u.log;
      EXPECT_EQ(u.status, c.status) << u.output;
      EXPECT_EQ(drive_tree(rig.drive()), before);
      size_t named = 0;
      for (size_t at = 0; (at = u.output.find(".DAT (not found)\r\n", at)) != std::string::npos; ++at) ++named;
      EXPECT_EQ(named, c.filesDeleted ? 399u : 0u) << u.output;

      char tmpl[] = "/tmp/uninstall-dosrun-XXXXXX";
      fs::path dir = mkdtemp(tmpl);
      fs::path drive = dir / "c";
      fs::create_directories(drive);
      prepare_drive(drive);
      copy_exe(UNINSTALL_HOST, drive / "DISK" / "UNINSTAL.EXE");
      EXPECT_EQ(dosrun_status(dir, drive, "'C:\\DISK\\UNINSTAL.EXE' 'C:\\BIG'", kUninstallKeys), c.status)
          << dostest::read_text(dir / "err.txt");
      EXPECT_EQ(drive_tree(drive), before);
      std::vector<std::string> emu = rig::split_screens(dostest::read_text(dir / "screens.txt"));
      std::error_code ec;
      fs::remove_all(dir, ec);
      ASSERT_EQ(u.screens.size(), emu.size());
      // DOSBox-X's CLS clears through ANSI into the rig's redirection of
      // standard output, so its screen at the exit is the last one drawn.
      size_t compared = GetParam().emulator == dostest::Emulator::DosboxX ? emu.size() - 1 : emu.size();
      for (size_t i = 0; i < compared; ++i)
        EXPECT_EQ(rig::first_difference(u.screens[i], emu[i]), "") << "screen " << i + 1;
    }
  });
}

// A log too big for the memory of a DOS machine is refused whole, before
// anything is undone.
TEST(BigUninstallUnderDosboxRaw, ALogTooBigForMemoryChangesNothing) {
  dostest::DosboxRig rig;
  write_big_installation(rig.drive(), true);
  // Well under the largest log the reader takes, far over 640 KB with
  // the program.
  std::string log = dostest::read_text(rig.drive() / "BIG" / "INSTALL.LOG");
  while (log.size() < 700000) log += "FILE: C:\\BIG\\N0.TXT\r\n";
  std::ofstream(rig.drive() / "BIG" / "INSTALL.LOG", std::ios::binary) << log;
  std::map<std::string, std::string> before = drive_tree(rig.drive());
  rig.add_file(UNINSTALL_EXE, "DISK/UNINSTAL.EXE");
  dostest::RigResult u = rig.run("DISK\\UNINSTAL.EXE C:\\BIG", kUninstallKeys, {}, {"@echo off"});
  ASSERT_TRUE(u.dosboxOk) << u.log;
  EXPECT_EQ(u.status, 1);
  EXPECT_NE(u.output.find("install.log: not enough memory to read the log.\r\nNothing was changed."), std::string::npos)
      << u.output;
  EXPECT_EQ(drive_tree(rig.drive()), before);
}

INSTANTIATE_TEST_SUITE_P(Machines, BigUninstallUnderDosbox,
                         testing::ValuesIn(dostest::machines_for(true, dostest::Vcpi::Either)),
                         [](const testing::TestParamInfo<dostest::Machine>& i) { return i.param.name; });

INSTANTIATE_TEST_SUITE_P(Scenarios, InstallOnBothMachines, testing::ValuesIn(machine_scenarios()),
                         [](const testing::TestParamInfo<InstallOnBothMachines::ParamType>& i) {
                           return std::string(std::get<0>(i.param).name) + "_on_" + std::get<1>(i.param).name;
                         });

}  // namespace
