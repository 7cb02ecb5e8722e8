// instkit check: reads a script with the installer's own reader (both
// passes, on an emulated PC without a screen) and tells the author what is
// wrong in plain words. The reader stops at the first error, so the line it
// names is blanked and the script read again, until it reads clean; then
// come the traps the installer accepts without a word.
#include "tools/kit/check_command.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "install/base/lexer.h"
#include "install/base/state.h"
#include "install/core/keywords.h"
#include "install/core/reader.h"
#include "install/install_main.h"
#include "platform/dos.h"
#include "platform/pc/machine.h"
#include "tools/kit/disk_checks.h"
#include "tools/kit/diskette.h"
#include "tools/kit/fat_image.h"
#include "tools/kit/script_model.h"
#include "tools/kit/store_image.h"

namespace kit {

// Printed after a "usage:" heading when no script is named. It carries its own indentation and
// line end, so the caller adds neither.
const char* const kCheckUsage =
    "       instkit check [--strict] [--program NAME.EXE] [--size SIZE] [--disks DIR[,label=NAME]|IMAGE...] SCRIPT\n";

namespace {

namespace fs = std::filesystem;

// Written to standard output as it stands by --help. The options listed here have to be kept in
// step with the argument loop in check_command, which knows nothing of this text.
const char kCheckHelp[] =
    "usage: instkit check [--strict] [--program NAME.EXE] [--size SIZE]\n"
    "                     [--disks DIR[,label=NAME]|IMAGE...] SCRIPT\n"
    "Reads SCRIPT as the installer does (both passes, no screen) and reports\n"
    "every script error with its line number, the line and the reason, then\n"
    "warnings for lines the installer accepts but that are surely not meant.\n"
    "\n"
    "  --disks DIR...       the product's diskettes, in order: directories (a\n"
    "                       label as with dosrun --mount: DIR,label=NAME) or\n"
    "                       diskette images (instkit disks -o); FILE sources,\n"
    "                       INSERTDISK labels, package parts, the room on each\n"
    "                       diskette and the uninstaller are looked for on them\n"
    "  --size SIZE          what each directory diskette must fit on (360k,\n"
    "                       720k, 1.2m, 1.44m, 2.88m); an image holds what its\n"
    "                       format does\n"
    "  --program NAME.EXE   the installer's file name on the diskette (default\n"
    "                       INSTALL.EXE); its script must be NAME.CFG\n"
    "  --strict             warnings count as errors for the exit status\n"
    "  --help               this text\n"
    "\n"
    "SCRIPT may also be an installer with a store (instkit store add): the\n"
    "script it will look for there is checked.\n"
    "\n"
    "Exit status: 0 clean, 1 errors (or warnings with --strict), 2 usage.\n"
    "\n"
    "Examples:\n"
    "  instkit check INSTALL.CFG\n"
    "  instkit check --strict --disks disk1,label=DISK1 disk2,label=DISK2 disk1/INSTALL.CFG\n";

// One diskette of the set, in the order given. For an image, path first names the image file and
// is later replaced by the directory its files are read into, so code that runs after that step
// can treat images and directories alike.
struct DiskDir {
  std::string path, label;
  std::string image;  // the image it was read from, or ""
};

struct Finding {
  int line;  // 0: the script as a whole
  std::string text, reason;
};

// --- reasons -------------------------------------------------------------

struct Expectation {
  // A row of the table that explain searches last, after FILE, IF, the ASK keywords and stray
  // section ends have had their own answers. The first row whose keyword matches is used.
  const char* keyword;
  const char* says;
};

// What each keyword takes, said as the author needs to hear it.
const Expectation kExpectations[] = {
    {"TITLE", "TITLE needs its text in double quotes"},
    {"UNINSTALLTITLEPROMPT", "UNINSTALLTITLEPROMPT needs a text in double quotes"},
    {"UNINSTALLBEGINPROMPT", "UNINSTALLBEGINPROMPT needs a text in double quotes"},
    {"UNINSTALLENDPROMPT", "UNINSTALLENDPROMPT needs a text in double quotes"},
    {"UNINSTALL", "UNINSTALL needs a word: yes or no"},
    {"DEFAULTDIR", "DEFAULTDIR takes a path, then only NOASKDIR, NOASKDRIVE or PROMPT=\"question\""},
    {"DIR2", "DIR2 takes a path, then only NOASKDIR, NOASKDRIVE or PROMPT=\"question\""},
    {"DIR3", "DIR3 takes a path, then only NOASKDIR, NOASKDRIVE or PROMPT=\"question\""},
    {"SHOWREADME", "SHOWREADME needs a file name"},
    {"MINCPUTYPE", "MINCPUTYPE takes a processor number that starts with 80, such as 80286 or 80386"},
    {"RUNATEXIT", "RUNATEXIT needs a command in double quotes, not an empty one"},
    {"RUNATSTART", "RUNATSTART needs a command in double quotes, not an empty one"},
    {"AUTOEXEC",
     "AUTOEXEC takes only ASK, ADD=\"line\", ADDPATH, ADDPATH=\"dir\" and SHARE=\"text\", "
     "each quoted text closed"},
    {"CONFIG", "CONFIG takes only ASK, BUFFERMIN=n, FILEMIN=n and ADD=\"line\""},
    {"MINDISKSPACE", "MINDISKSPACE takes a size such as 500K or 2M, then optionally a group number 0 to 99"},
    {"PROGRESSBAR", "PROGRESSBAR needs a size"},
    {"INSERTDISK", "INSERTDISK takes the disk's description, its volume label and optionally popid=N"},
    {"OVERWRITEFILE", "OVERWRITEFILE takes YES, NO, NEW or ASK"},
    {"POPMESSAGE", "POPMESSAGE needs a number (the popid= of the files it goes with)"},
    {"BEGINGROUP", "a script holds at most 16 groups"},
    {"SCREENFILLCHAR", "SCREENFILLCHAR needs the fill text in double quotes, not an empty one"},
    {"COMPRESSION", "COMPRESSION takes PKWARE or LHA"},
    {"REBOOT", "REBOOT takes SYSTEM (or windows, which does nothing)"},
    {"ADDTEXT",
     "ADDTEXT takes the line to add in quotes, the file, the position in quotes and "
     "optionally REPLACE, each quoted text closed"},
    {"RENAME", "RENAME takes the old name and the new name"},
    {"YESNOKEY", "YESNOKEY takes two words: the yes key and the no key"},
    {"INTROSCREEN", "INTROSCREEN takes a picture file name and optionally the seconds it stays"},
    {"ELSE", "ELSE belongs inside an IF block"},
    {"ENDIF", "ENDIF has no IF before it"},
    {"ENDFIRSTSCREEN", "the section has no text: only empty or blank lines"},
    {"ENDLASTSCREEN", "the section has no text: only empty or blank lines"},
    {"ENDPOP", "the pop-up message has no text: only empty or blank lines"},
    {"EXIT", "the exit message has no text: only empty or blank lines"},
    {"ENDGROUP",
     "the group has text but no item line (an item line begins with its group number "
     "and holds \"[ ]\" or \"[X]\")"},
};

// The installer's own reading of a colour, on a copy of the value.
bool is_colour(const std::string& value) {
  // colour_value wants a writable, zero-terminated buffer, so the value is copied and the zero
  // added by hand. A negative result means the word is no colour.
  std::vector<char> buf(value.begin(), value.end());
  buf.push_back(0);
  return colour_value(buf.data()) >= 0;
}

// "Black, Blue, ... or White".
std::string colour_words() {
  // The separator is chosen by looking one word ahead: while another word follows it is a comma,
  // before the final one it is "or". Three words A, B and C give "A, B or C". The list ends where
  // colour_word returns null.
  std::string out;
  for (int i = 0; colour_word(i); ++i) {
    if (i > 0) out += colour_word(i + 1) ? ", " : " or ";
    out += colour_word(i);
  }
  return out;
}

// The words of a FILE line after its name, each with what may be wrong.
std::string explain_file(const std::string& value, int line, const std::vector<std::string>& lines) {
  // Two zeros are added behind the value, so even an empty value leaves a first byte to test and a
  // terminated string to read from.
  std::vector<char> buf(value.begin(), value.end());
  buf.resize(buf.size() + 2, 0);
  char name[PATH_SIZE];
  char* p = buf[0] == '"' ? read_quoted(name, sizeof name, buf.data()) : read_word(name, sizeof name, buf.data());
  if (!name[0]) return "FILE needs the name of a file";
  // Group numbers defined (by an item line of a closed group) above the line.
  std::vector<bool> defined(100, false);
  // Only the lines above this one are scanned, which is how a group defined further down comes out
  // as undefined. The line must be at least 1 and within the script. Since the scan starts at the
  // first line, its line numbers also fit the full list.
  Structure st = scan(std::vector<std::string>(lines.begin(), lines.begin() + (line - 1)));
  for (const TextLine& t : st.text) {
    const std::string& text = lines[size_t(t.line - 1)];
    if (t.section != Section::Group || text.empty() || text[0] < '0' || text[0] > '9') continue;
    // One or two leading digits make the group number: "7  [ ]" gives 7 and "12 [X]" gives 1 * 10
    // + 2 = 12. Two digits reach 99 at most, which stays inside the 100 entries of defined.
    int n = text[0] - '0';
    if (text.size() > 1 && text[1] >= '0' && text[1] <= '9') n = n * 10 + (text[1] - '0');
    defined[size_t(n)] = true;
  }
  std::string rest = p ? p : "";
  std::vector<std::string> words;
  {
    std::istringstream in(rest);
    for (std::string w; in >> w;) words.push_back(w);
  }
  // Counted across the whole FILE line, not per word, because the limit of 12 holds for all its
  // group numbers together. The lambda below raises it by reference.
  int groups = 0;
  // One word of group numbers ("1,2" or "3"); "" or what is wrong.
  auto group_numbers = [&](std::string u) -> std::string {
    size_t start = 0;
    // The test is <= so that the loop also ends properly on the last part. For "1,2" (size 3) the
    // parts start at 0 and 2, then start becomes 4 and the loop stops. Empty parts, as after a
    // trailing comma, are skipped without being counted.
    while (start <= u.size()) {
      size_t comma = u.find(',', start);
      if (comma == std::string::npos) comma = u.size();
      std::string part = u.substr(start, comma - start);
      start = comma + 1;
      if (part.empty()) continue;
      int n = std::atoi(part.c_str());
      if (++groups > 12) return "a FILE line belongs to at most 12 groups";
      // This range test has to come before the lookup in defined, which has entries for 0 to 99
      // only.
      if (n < 0 || n > 99) return "group number " + part + " is outside 0 to 99";
      if (!defined[size_t(n)])
        return "group " + part +
               " is not defined above this line: the group with its item line must end "
               "(ENDGROUP) before the FILE lines that name it";
    }
    return "";
  };
  // True while words that begin with a digit still belong to the last GROUP=. In "GROUP=1 2,3
  // NODISPLAY" the word "2,3" is read as more group numbers, and NODISPLAY ends the list.
  bool inGroups = false;
  for (const std::string& w : words) {
    std::string u = upper(w);
    if (inGroups && u[0] >= '0' && u[0] <= '9') {
      if (std::string e = group_numbers(u); !e.empty()) return e;
      continue;
    }
    inGroups = false;
    if (u.rfind("GROUP=", 0) == 0) {
      inGroups = true;
      if (std::string e = group_numbers(u.substr(6)); !e.empty()) return e;
      continue;
    }
    if (u == "COMPRESSED" || u == "SELF-EXTRACT" || u == "NODISPLAY") continue;
    if (u.rfind("OVERWRITE=", 0) == 0) {
      std::string v = u.substr(10);
      if (v != "YES" && v != "NO" && v != "NEW" && v != "ASK") return "OVERWRITE= takes YES, NO, NEW or ASK";
      continue;
    }
    if (u.rfind("ATTRIBUTE=", 0) == 0) {
      std::string v = u.substr(10);
      // The size test catches a lone quote, which would otherwise count as both the opening and
      // the closing one. An empty pair of quotes passes, as there is no letter in it to refuse.
      if (v.size() < 2 || v.front() != '"' || v.back() != '"') return "ATTRIBUTE= takes letters in double quotes";
      for (char c : v.substr(1, v.size() - 2))
        if (c != 'A' && c != 'H' && c != 'R' && c != 'S')
          return std::string("ATTRIBUTE= letter ") + c + " is none of A, H, R and S";
      continue;
    }
    // The value of SOURCE= is not judged here; with --disks, find_traps looks for the file it
    // leads to. For popid= only the first character has to be a digit.
    if (u.rfind("SOURCE=", 0) == 0 || u.rfind("POPID=", 0) == 0) {
      if (u.rfind("POPID=", 0) == 0 && (u.size() == 6 || u[6] < '0' || u[6] > '9')) return "popid= needs a number";
      continue;
    }
    return "\"" + w +
           "\" is no FILE option (COMPRESSED, SELF-EXTRACT, NODISPLAY, OVERWRITE=, GROUP=, "
           "ATTRIBUTE=, SOURCE=, popid=; an option's \"=\" stands right after its name)";
  }
  // Reached only when each word of the line passed, so what remains is the size of the installer's
  // table. FILE and INSERTDISK lines share its rows, and this line is counted too, so row is the
  // place it would take.
  int row = 0;
  for (const DiskRow& r : disk_rows(lines))
    if (r.line <= line) ++row;
  if (row > file_table_rows())
    return "this is FILE or INSERTDISK row " + std::to_string(row) + ", and the installer's table holds " +
           std::to_string(file_table_rows()) + " (put files together in a package or an archive)";
  return "the installer refuses this FILE line";
}

// What the reader found wrong at the end of its first pass; lone is the
// line of a lone ELSE when that is the one to name.
std::string end_reason(const Structure& st, int lone) {
  // The order of the tests matters: a section is named before an open IF, just as collect_errors
  // closes the section first and adds the ENDIF in a later round. The reason given then fits the
  // mending that follows it.
  if (lone) return "this ELSE has no IF before it: the installer skips from here to an ENDIF that never comes";
  if (st.openAtEnd != Section::None && st.reopened)
    return std::string("line ") + std::to_string(st.reopened) + " opens " + section_opener(st.openAtEnd) +
           " again inside the section of line " + std::to_string(st.openLine) +
           ": sections do not nest, and the section is left unclosed";
  if (st.openAtEnd != Section::None)
    return std::string("the ") + section_opener(st.openAtEnd) + " section of line " + std::to_string(st.openLine) +
           " has no " + section_end(st.openAtEnd) + " line";
  if (st.ifLine) return "the IF of line " + std::to_string(st.ifLine) + " has no ENDIF";
  return "the script ends inside an IF block or a section";
}

// An item line the reader refused: its box, its number, the group's size.
std::string explain_item(const std::vector<std::string>& lines, const Structure& st, int line,
                         const std::string& text) {
  // The box is looked for first, then a repeated number, then the size of the group; the first
  // that applies is reported. The caller has made sure that text begins with a digit.
  if (text.find("[ ]") == std::string::npos && text.find("[X]") == std::string::npos)
    return "an item line (it begins with a digit) needs a check box \"[ ]\" or \"[X]\" (capital X)";
  auto number = [](const std::string& t) {
    int n = t[0] - '0';
    return t.size() > 1 && t[1] >= '0' && t[1] <= '9' ? n * 10 + (t[1] - '0') : n;
  };
  // Ends up as the start of the group the line belongs to: each start above the line replaces the
  // one before, so the list has to ascend.
  int start = 0;
  for (int g : st.groupStarts)
    if (g < line) start = g;
  int items = 0;
  for (const TextLine& t : st.text) {
    // Stopping here relies on st.text being in line order. Numbers are compared with item lines of
    // earlier groups too, while items counts only those below start, that is, in the line's own
    // group.
    if (t.line >= line) break;
    const std::string& other = lines[size_t(t.line - 1)];
    if (t.section != Section::Group || other.empty() || other[0] < '0' || other[0] > '9') continue;
    if (number(other) == number(text))
      return "group number " + std::to_string(number(text)) + " is used twice (also on line " + std::to_string(t.line) +
             "); numbers count across all groups";
    if (t.line > start) ++items;
  }
  // The refused line itself is not in the count, so 16 here means that it would be the seventeenth
  // item.
  if (items >= 16) return "a group holds at most 16 items";
  return "the installer refuses this item line";
}

// Turns a refused line into a reason by going from the particular to the general. Group text comes
// first, because an item line is no keyword line; then colours and unknown words; then the
// keywords with rules of their own; and last the table. Without a line to quote, the fault lies in
// how the script ends, and end_reason answers.
std::string explain(const std::vector<std::string>& lines, int line, const std::string& text) {
  Structure all = scan(lines);
  if (line > int(lines.size()) || text.empty()) return end_reason(all, 0);
  if (in_group_text(all, line) && !text.empty() && text[0] >= '0' && text[0] <= '9')
    return explain_item(lines, all, line, text);
  std::string value;
  std::string kw = keyword_of(text + "\n", &value);
  if (kw.empty()) return "the installer refuses this line";
  // The keyword itself is good here, so it must be the value that was refused.
  if (is_colour_keyword(kw.c_str()))
    return "\"" + value + "\" is not a colour: " + colour_words() + ", each also after Bright";
  if (!is_script_keyword(kw.c_str())) {
    // An unknown keyword followed by a colour word was most likely meant as a colour keyword, so
    // their names are listed instead of the bare "not a keyword".
    if (is_colour(value))
      return kw +
             " is not a keyword; the colour keywords are TITLE-, BOTTOM-, SCREEN-, WINDOW- and "
             "PROMPT- with BACKGROUND or FOREGROUND";
    return kw + " is not a keyword";
  }
  if (same(kw, "FILE")) return explain_file(value, line, lines);
  if (same(kw, "IF")) {
    for (int i = line - 1; i >= 1; --i) {
      std::string k = keyword_of(lines[size_t(i - 1)]);
      if (same(k, "ENDIF")) break;
      if (same(k, "IF")) return "IF blocks do not nest: the IF of line " + std::to_string(i) + " is still open";
    }
    return "the condition is not understood (ISFILE, LOCATE, MEMORY, VIDEO, SEARCH, GROUP, DOSVER, "
           "$SYSTEM$, $SYS2$, $SYS3$ or $ASK1$..$ASK5$, with their values)";
  }
  // The reader refuses a stray end keyword on its own line.
  for (int n : all.strayEnds)
    if (n == line) return upper(kw) + " closes a section that was never opened";
  // Matches ASK with one more character, such as ASK1. Which of these exist was settled by
  // is_script_keyword above, so no digit is checked here.
  if (kw.size() == 4 && same(kw.substr(0, 3), "ASK"))
    return kw + " takes the default answer in double quotes, then PROMPT=\"question\"";
  for (const Expectation& e : kExpectations)
    if (same(kw, e.keyword)) return e.says;
  return "the installer refuses this " + upper(kw) + " line";
}

// --- reading with the installer's reader -----------------------------------

struct Pass {
  int status = 0;  // 0 read whole; 1 a script error; other: an exit of its own
  // Line and text are where the reader stood when it stopped, with the line end removed. They tell
  // of an error only when status is not 0.
  int line = 0;
  std::string text;
};

// One read of the script text as A:\CHECK.CFG of a PC with an empty C:.
Pass read_once(const std::string& root, const std::string& text) {
  {
    // The inner block closes the stream, so the whole text is on disk before the reader opens the
    // file. Binary mode keeps the \r\n line ends as they were joined.
    std::ofstream out(root + "/a/CHECK.CFG", std::ios::binary | std::ios::trunc);
    out << text;
  }
  pc::Description d;
  pc::MountSpec a, c;
  a.letter = 'A';
  a.path = root + "/a";
  c.letter = 'C';
  c.path = root + "/c";
  d.mounts = {a, c};
  d.cd = "A:\\";
  Pass p;
  pc::Machine m(d);
  // The machine has to be current before any installer code runs, and it is a local object, so it
  // must be unset again before this function returns.
  pc::set_current(&m);
  // One check reads the script many times in the same process, so each read has to begin from a
  // fresh state and not from what the last one left.
  reset_run_state();
  uint8_t major = 0, minor = 0;
  dos_version(&major, &minor);
  g_state.dosVersion = decimal_from_parts(major, minor);
  g_state.sourceDir = "A:";
  g_state.sourceDrive = "A";
  // The installer prints its message on standard output; ours is better.
  std::fflush(stdout);
  // The descriptor itself is redirected, so output is silenced however the installer writes it.
  // The flush before keeps earlier output of this program out of /dev/null; the flush after the
  // read sends the installer's buffered text there before the real output comes back.
  int saved = dup(STDOUT_FILENO);
  int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) {
    dup2(null, STDOUT_FILENO);
    close(null);
  }
  // The reader ends in one of three ways: it returns 0, it returns something else, which becomes
  // status 2, or it leaves the emulated program through ProcessExit, whose status is passed on.
  // Catching the exit here is what lets the check go on to another round.
  try {
    if (read_script("A:\\CHECK.CFG") != 0) p.status = 2;
  } catch (const pc::ProcessExit& e) {
    p.status = e.status;
  }
  std::fflush(stdout);
  if (saved >= 0) {
    dup2(saved, STDOUT_FILENO);
    close(saved);
  }
  p.line = g_state.scriptLineNumber;
  p.text = g_state.scriptCurrentLine.c_str();
  while (!p.text.empty() && (p.text.back() == '\n' || p.text.back() == '\r')) p.text.pop_back();
  // The exit hooks run while the machine is still current; only then is it taken away.
  pc::run_exit_hooks();
  pc::set_current(nullptr);
  return p;
}

// --- traps -------------------------------------------------------------------

const char* const kVariables[] = {
    "$SOURCEDIR$", "$DEFAULTDIR$", "$DIR2$",        "$DIR3$",         "$LOCATEDIR$",   "$ASK1$", "$ASK2$",
    "$ASK3$",      "$ASK4$",       "$ASK5$",        "$SYSTEM$",       "$SYS2$",        "$SYS3$", "$LEFT$",
    "$RIGHT$",     "$SEARCH$",     "$SOURCEDRIVE$", "$DEFAULTDRIVE$", "$LOCATEDRIVE$",
};

// Collects warnings about lines that read without error. The first half needs the script alone;
// the second looks for files and labels on the diskettes and runs only when --disks was given.
// Images must already have been read into directories, since only path is searched.
void find_traps(const std::vector<std::string>& lines, const std::vector<DiskDir>& disks, bool haveDisks,
                std::vector<Finding>& out) {
  Structure st = scan(lines);
  for (const TextLine& t : st.text) {
    const std::string& text = lines[size_t(t.line - 1)];
    for (const char* v : kVariables) {
      // Compared in upper case, so a variable is found however it was typed. One warning per line
      // is enough, hence the break after the first hit.
      std::string u = upper(text);
      if (u.find(v) != std::string::npos) {
        out.push_back({t.line, text,
                       std::string(v) + " is shown as written: text pages, groups and pop-up messages "
                                        "are not substituted"});
        break;
      }
    }
    if (t.section != Section::Group || text.empty()) continue;
    // Only digits and blanks may stand in the three columns that get lost. In "1 [ ] Games" the
    // bracket is at index 2, so a warning shows what would be left, " ] Games". In "1  [ ] Games"
    // it is at index 3 and nothing is lost. A line of digits and blanks alone gives npos, which is
    // never below head.
    size_t head = std::min<size_t>(3, text.size());
    if (text.find_first_not_of("0123456789 ", 0) < head) {
      bool item = text[0] >= '0' && text[0] <= '9';
      std::string shown = text.size() > 3 ? text.substr(3) : "";
      out.push_back(
          {t.line, text,
           std::string("the selection screen drops the first three characters of every group line, "
                       "so this ") +
               (item ? "item" : "line") + " shows as \"" + shown + "\"" +
               (item ? " (give the number three columns, e.g. \"1  [ ] ...\")" : " (begin it with three blanks)")});
    }
  }
  for (const auto& [line, outer] : st.nestedIfs)
    out.push_back({line, lines[size_t(line - 1)],
                   "IF blocks do not nest: the IF of line " + std::to_string(outer) +
                       " is still open, and the next ENDIF closes both"});
  if (!haveDisks) return;
  for (size_t i = 0; i < lines.size(); ++i) {
    int n = int(i) + 1;
    // A line of a text page, group or pop-up may look like a FILE line without being one, so lines
    // that scan counts as text are passed over.
    bool inText = false;
    for (const TextLine& t : st.text) inText = inText || t.line == n;
    if (inText) continue;
    std::string value;
    std::string kw = keyword_of(lines[i], &value);
    if (same(kw, "FILE")) {
      std::string rest = value;
      // The name is taken off rest first, so that the search for SOURCE= sees only the options
      // behind it.
      std::string name = take_text(rest);
      std::string source = option_text(rest, "SOURCE=");
      // What a variable stands for is not known until the installer runs, so a name or source that
      // holds a "$" cannot be looked up here.
      if (name.empty() || name.find('$') != std::string::npos || source.find('$') != std::string::npos) continue;
      std::vector<std::string> parts = dos_parts(source);
      std::vector<std::string> nameParts = dos_parts(name);
      if (nameParts.empty()) continue;
      // The file is looked for under the directories of SOURCE= with only the last part of its
      // name; directories written in the name itself are not used for the search. Being on any one
      // of the diskettes is enough.
      parts.push_back(nameParts.back());
      bool found = false;
      for (const DiskDir& d : disks) found = found || found_on(d.path, parts, 0);
      if (!found) {
        std::string where;
        for (const std::string& p : parts) where += (where.empty() ? "" : "\\") + p;
        out.push_back({n, lines[i], "its source " + where + " is on none of the diskettes given with --disks"});
      }
    } else if (same(kw, "INSERTDISK")) {
      std::string rest = value;
      // The first text is the description of the disk; it is taken only to get at the label behind
      // it.
      take_text(rest);
      std::string label = take_text(rest);
      if (label.empty()) continue;
      bool found = false;
      for (const DiskDir& d : disks) found = found || same(d.label, label.c_str());
      if (!found)
        out.push_back({n, lines[i],
                       "no diskette given with --disks has the label " + upper(label) +
                           " (give labels as DIR,label=NAME), so the installer would ask for it forever"});
    }
  }
}

// Errors and warnings share this form: script, line, kind and reason, then the script line
// indented below. A finding without a line drops the number and the quoted line.
void report(const std::string& script, const char* kind, const Finding& f) {
  if (f.line > 0)
    std::printf("%s:%d: %s: %s\n    %s\n", script.c_str(), f.line, kind, f.reason.c_str(), f.text.c_str());
  else std::printf("%s: %s: %s\n", script.c_str(), kind, f.reason.c_str());
}

// A path without a slash is returned whole.
std::string base_name(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads the script again and again, each time past the error found last,
// until it reads clean; lines holds the script as written, current the
// copy that is mended.
void collect_errors(const std::string& root, const std::vector<std::string>& lines, std::vector<std::string> current,
                    std::vector<Finding>& errors) {
  // Lines are blanked or replaced but never removed, and additions go to the end, so a line number
  // means the same line in current and in lines. The limit of 200 rounds makes sure the loop ends
  // even if each round brings up a new error.
  for (int round = 0; round < 200; ++round) {
    std::string joined;
    // A cut line goes on in the next one, as the reader saw it.
    for (const std::string& l : current) joined += l.size() == SCRIPT_LINE_SIZE - 2 ? l : l + "\r\n";
    Pass p = read_once(root, joined);
    if (p.status == 0) break;
    // The reader left for a reason other than a script error, so there is no line to mend and
    // reading again would stop at the same place.
    if (p.status != 1) {
      errors.push_back({p.line, p.text, "the script cannot be read without answers from a user"});
      break;
    }
    // An IF or a section still open at the end: the reader says so after
    // its first pass, before any other error. Mending it lets the rest be
    // read.
    Structure st = scan(current);
    // No text and a position at or past the last line mean that the reader complained about the
    // script as a whole and not about a line in it.
    bool atEnd = p.line >= int(current.size()) && p.text.empty();
    if (atEnd && (st.loneElse || st.ifLine || st.openAtEnd != Section::None)) {
      int lone = st.loneElse;
      std::string why = end_reason(st, lone);
      if (!errors.empty() && errors.back().reason == why) break;  // mending did not help
      if (lone) {
        errors.push_back({lone, lines[size_t(lone - 1)], why});
        current[size_t(lone - 1)].clear();
      } else {
        errors.push_back({p.line, "", why});
        current.push_back(st.openAtEnd != Section::None ? section_end(st.openAtEnd) : "ENDIF");
      }
      continue;
    }
    // The line as the author wrote it (the reader's copy may be cut).
    std::string original = p.line >= 1 && p.line <= int(lines.size()) ? lines[size_t(p.line - 1)] : p.text;
    // A line outside the script, or one that is already blank, leaves nothing to mend, so the
    // state at the end is reported and the reading stops.
    if (p.line < 1 || p.line > int(current.size()) || current[size_t(p.line - 1)].empty()) {
      errors.push_back({p.line, p.text, explain(current, p.line, "")});
      break;
    }
    // The structure comes from the mended copy, so errors already dealt with do not colour the
    // reason, while the quoted text is the author's own.
    Finding f{p.line, original, explain(current, p.line, original)};
    bool again = false;
    for (const Finding& e : errors) again = again || (e.line == f.line && e.reason == f.reason);
    if (again) break;  // mending the line did not help: the rest would only repeat it
    errors.push_back(f);
    // A refused section opener still opens its section, and a refused end
    // keyword still closes it, or the text would be read as keywords: the
    // opener is made harmless, and for an end the section's text is dropped.
    std::string kw = keyword_of(current[size_t(p.line - 1)]);
    // Any number satisfies the reader; with 0 the section still opens and its text stays text.
    if (same(kw, "POPMESSAGE")) {
      current[size_t(p.line - 1)] = "POPMESSAGE 0";
    } else if (same(kw, "ENDGROUP")) {
      // Clears the text upwards to BEGINGROUP but keeps both the opener and ENDGROUP, which leaves
      // an empty group that is properly closed.
      for (int k = p.line - 1; k >= 1 && !same(keyword_of(current[size_t(k - 1)]), "BEGINGROUP"); --k)
        current[size_t(k - 1)].clear();
    } else if (same(kw, "ENDPOP") || same(kw, "ENDFIRSTSCREEN") || same(kw, "ENDLASTSCREEN") ||
               upper(kw).rfind("EXIT", 0) == 0) {
      // An empty section: without its opener and end its blank lines are
      // blank lines.
      for (int k = p.line - 1; k >= 1; --k) {
        std::string opener = keyword_of(current[size_t(k - 1)]);
        if (same(opener, "POPMESSAGE") || same(opener, "BEGINFIRSTSCREEN") || same(opener, "BEGINLASTSCREEN") ||
            same(opener, "EXITMESSAGE")) {
          current[size_t(k - 1)].clear();
          break;
        }
      }
      current[size_t(p.line - 1)].clear();
    } else {
      current[size_t(p.line - 1)].clear();
    }
  }
}

}  // namespace

// Runs the whole check: arguments, the script (or the one inside a store), the reading rounds, the
// diskettes, the traps and then the report. argv begins with the first option, not with a program
// name. Returns 2 for wrong usage and 1 for errors, which includes a script, image or temporary
// directory that cannot be had.
int check_command(int argc, char** argv) {
  bool strict = false;
  std::string script, program = "INSTALL.EXE";
  std::vector<DiskDir> disks;
  bool haveDisks = false;
  std::string sizeText;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kCheckHelp, stdout);
      return 0;
    }
    if (a == "--strict") {
      strict = true;
    } else if (a == "--program") {
      if (i + 1 >= argc) return std::fprintf(stderr, "instkit check: --program needs a file name\n"), 2;
      program = upper(argv[++i]);
    } else if (a == "--disks") {
      haveDisks = true;
      // Every directory that follows is a diskette; the script is a file.
      while (i + 1 < argc && argv[i + 1][0] != '-') {
        // Words are taken as diskettes until one is neither a directory nor a file of a diskette's
        // size. In "--disks disk1 disk2 INSTALL.CFG" the first two are taken, and the third is
        // left in place for the outer loop to read as the script.
        std::string w = argv[i + 1];
        DiskDir d;
        size_t comma = w.find(",label=");
        d.path = w.substr(0, comma);
        // The 7 steps over ",label=" itself. Without a comma w is taken whole as the path, because
        // substr stops at the end of the string when it is given npos.
        if (comma != std::string::npos) d.label = upper(w.substr(comma + 7));
        struct stat st;
        if (stat(d.path.c_str(), &st) != 0) break;
        // An image is a file of a diskette's size.
        if (S_ISREG(st.st_mode) && format_of_image(uint64_t(st.st_size))) d.image = d.path;
        else if (!S_ISDIR(st.st_mode)) break;
        disks.push_back(d);
        ++i;
      }
      if (disks.empty()) return std::fprintf(stderr, "instkit check: --disks needs directories or images\n"), 2;
    } else if (a == "--size") {
      if (i + 1 >= argc) return std::fprintf(stderr, "instkit check: --size needs a diskette size\n"), 2;
      sizeText = argv[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "instkit check: unknown option %s (see instkit check --help)\n", a.c_str());
      return 2;
    } else if (script.empty()) {
      script = a;
    } else {
      std::fprintf(stderr, "instkit check: one script at a time (%s and %s)\n", script.c_str(), a.c_str());
      return 2;
    }
  }
  if (script.empty()) {
    std::fprintf(stderr, "instkit check: no script given\nusage:\n%s", kCheckUsage);
    return 2;
  }
  std::ifstream in(script, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "instkit check: cannot read %s: %s\n", script.c_str(), std::strerror(errno));
    return 1;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  std::vector<Finding> errors, warnings;
  std::string scriptName = upper(base_name(script));
  // An installer with a store: its script is the member it will look for.
  std::vector<uint8_t> image(text.begin(), text.end());
  Store store = read_store(image);
  if (store.present) {
    // When the program name is still the default, the installer file's own name decides: a store
    // in SETUP.EXE is searched for SETUP.CFG.
    if (program == "INSTALL.EXE" && !scriptName.empty()) program = scriptName;
    std::string wanted = program.substr(0, program.rfind('.')) + ".CFG";
    const StoreMember* found = nullptr;
    const StoreMember* other = nullptr;
    for (const StoreMember& m : store.members) {
      // Names are compared in upper case. Beside the wanted script, the first other .CFG member is
      // remembered, so that a script stored under a wrong name can still be checked, with a
      // warning.
      std::string name = upper(m.entry.name);
      if (name == wanted) found = &m;
      else if (!other && name.size() > 4 && name.substr(name.size() - 4) == ".CFG") other = &m;
    }
    if (!found && !other) {
      std::printf("%s: error: the store holds no script (%s is looked for)\n1 error, 0 warnings\n", script.c_str(),
                  wanted.c_str());
      return 1;
    }
    if (!found)
      warnings.push_back({0, "",
                          "the store holds " + std::string(other->entry.name) + ", but " + program + " looks for " +
                              wanted + " (a script of another name is never read)"});
    const StoreMember& m = found ? *found : *other;
    text.assign(m.data.begin(), m.data.end());
    scriptName = upper(m.entry.name);
    if (!found) program = scriptName.substr(0, scriptName.rfind('.')) + ".EXE";  // the name is said once
    // Messages then name both the installer and the script inside it, as in
    // "setup.exe:SETUP.CFG:12".
    script += ":" + scriptName;
  }
  std::vector<int> cutLines;
  std::vector<std::string> lines = split_lines(text, &cutLines);

  // An array and not a literal, because mkdtemp writes the name it made into it. It is used when
  // TMPDIR is unset or empty, or when no directory could be made there.
  char tmpl[] = "/tmp/instkit-check-XXXXXX";
  std::string root;
  if (const char* t = std::getenv("TMPDIR"); t && *t) {
    std::string pattern = std::string(t) + "/instkit-check-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    if (mkdtemp(buf.data())) root = buf.data();
  }
  if (root.empty() && mkdtemp(tmpl)) root = tmpl;
  if (root.empty()) return std::fprintf(stderr, "instkit check: no temporary directory\n"), 1;
  fs::create_directories(root + "/a");
  fs::create_directories(root + "/c");

  collect_errors(root, lines, lines, errors);
  // The IF lines were decided by this machine, so only one branch of each
  // was read: read the script once more with every IF true and once with
  // every IF false (also those that wait for the user's answers).
  bool anyIf = false;
  // Without an IF both variants would equal the script already read, so the two extra rounds are
  // left out.
  for (const std::string& l : lines) anyIf = anyIf || same(keyword_of(l), "IF");
  // A DOS version is above 0 and never below it, so these conditions hold and fail on any machine,
  // and neither asks the user anything.
  for (const char* condition : {"IF DOSVER(>0)", "IF DOSVER(<0)"}) {
    if (!anyIf) break;
    std::vector<std::string> variant = lines;
    for (std::string& l : variant)
      if (same(keyword_of(l), "IF")) l = condition;
    std::vector<Finding> more;
    collect_errors(root, lines, variant, more);
    for (const Finding& f : more) {
      // A line that already has an error is not reported again. Findings on IF lines are dropped
      // because the condition read there was put in by this loop; the author's own was judged in
      // the first round.
      bool known = false;
      for (const Finding& e : errors) known = known || e.line == f.line;
      if (!known && !(f.line >= 1 && f.line <= int(lines.size()) && same(keyword_of(lines[size_t(f.line - 1)]), "IF")))
        errors.push_back(f);
    }
  }
  std::error_code ec;
  fs::remove_all(root, ec);

  // Images are read into directories of their own; every diskette is
  // measured against its size.
  std::vector<CheckDisk> checkDisks;
  std::string imageRoot;
  DisketteSize dirSize;
  // Parsed even when --size is absent, with 1.44m in its place, so dirSize is filled in for each
  // directory below.
  if (std::string e = parse_diskette_size(sizeText.empty() ? "1.44m" : sizeText, &dirSize); !e.empty()) {
    std::fprintf(stderr, "instkit check: --size: %s\n", e.c_str());
    return 2;
  }
  for (size_t k = 0; k < disks.size(); ++k) {
    DiskDir& d = disks[k];
    CheckDisk c;
    // Keeps the path as the author typed it; d.path may be changed to a temporary directory just
    // below.
    c.given = d.path;
    c.size = dirSize;
    if (!d.image.empty()) {
      if (imageRoot.empty()) {
        imageRoot = root + "-images";
        fs::create_directories(imageRoot, ec);
      }
      // Each image gets a directory named after its place in the list, so the files of the second
      // one go to "2" and two diskettes with equal file names do not mix.
      d.path = imageRoot + "/" + std::to_string(k + 1);
      fs::create_directories(d.path, ec);
      std::string label;
      const DisketteFormat* format = nullptr;
      if (std::string e = read_image(d.image, d.path, &label, &format); !e.empty()) {
        fs::remove_all(imageRoot, ec);
        std::fprintf(stderr, "instkit check: %s\n", e.c_str());
        return 1;
      }
      // A label given on the command line goes before the one stored in the image. The size, on
      // the other hand, comes from the image's own format, whatever --size says.
      if (d.label.empty()) d.label = upper(label);
      c.size.format = *format;
      c.size.room = format->room();
      c.size.text = format->name;
    }
    c.path = d.path;
    c.label = d.label;
    // A directory is measured only against a size given: for dosrun it
    // may hold the Linux build, which no diskette would.
    if (d.image.empty() && sizeText.empty()) c.size.room = 0;
    checkDisks.push_back(c);
  }
  std::vector<DiskFinding> found;
  check_script_figures(lines, found);
  if (haveDisks) check_disk_set(lines, checkDisks, found);
  for (const DiskFinding& f : found) {
    bool known = false;
    for (const Finding& e : errors) known = known || (f.line && e.line == f.line && f.error);
    if (!known) (f.error ? errors : warnings).push_back({f.line, f.text, f.reason});
  }
  // This has to run before the image directories are removed, because it searches the diskettes
  // through their paths.
  find_traps(lines, disks, haveDisks, warnings);
  if (!imageRoot.empty()) fs::remove_all(imageRoot, ec);
  // n counts from 1, so lines[n] is the line after the cut one, where the rest of it went. If that
  // rest is empty nothing was split off, and no warning is given.
  for (int n : cutLines)
    if (size_t(n) < lines.size() && !lines[size_t(n)].empty())
      warnings.push_back({n, lines[size_t(n - 1)].substr(0, 60) + "...",
                          "longer than 159 characters: the installer reads the rest as line " + std::to_string(n + 1) +
                              ", a line of its own (line numbers from here on are the installer's)"});
  // A program name without a dot is kept whole, since rfind then gives npos: SETUP and SETUP.EXE
  // both lead to SETUP.CFG.
  std::string wanted = program.substr(0, program.rfind('.')) + ".CFG";
  if (scriptName != wanted)
    warnings.push_back({0, "",
                        program + " looks for its script under the name " + wanted + ", not " + scriptName +
                            " (rename it, also in the store, or name it on the command line)"});

  std::stable_sort(errors.begin(), errors.end(), [](const Finding& a, const Finding& b) {
    return (a.line ? a.line : INT32_MAX) < (b.line ? b.line : INT32_MAX);
  });
  for (const Finding& f : errors) report(script, "error", f);
  for (const Finding& f : warnings) report(script, "warning", f);
  std::printf("%zu %s, %zu %s\n", errors.size(), errors.size() == 1 ? "error" : "errors", warnings.size(),
              warnings.size() == 1 ? "warning" : "warnings");
  return !errors.empty() || (strict && !warnings.empty()) ? 1 : 0;
}

}  // namespace kit
