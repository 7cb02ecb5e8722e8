// The meaning of every script keyword, and the collection of the text
// sections between a begin and an end keyword.
#include "install/core/keywords.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <new>

#include "install/base/ascii.h"
#include "install/base/errors.h"
#include "install/base/lexer.h"
#include "install/core/conditions.h"
#include "install/base/state.h"
#include "install/base/substitute.h"

namespace {

// Option words never come near this length, so a cut word never equals
// a keyword by accident.
enum { WORD_SIZE = 200 };

// The section waiting for its end keyword.
struct Section {
  bool open;
  const char* endKeyword;
  TextRows* text;  // the section's rows, grown a row at a time
  int16_t* lineCount;
  int16_t* maxWidth;
};
Section g_section;

// Row 0 of addPathLines is kept for the destination directory.
bool g_installDirRowReserved;

const char* const kIgnoredKeywords[] = {
    "FONTNAME",      "SCREENGRAPHIC", "WINITEM", "INIFILE", "TITLECOLOR", "SCREENCOLOR",  "INIFILEPROMPT",
    "BeginRegistry", "EndRegistry",   "Key",     "Value",   "OKPROMPT",   "CANCELPROMPT",
};

// The index in this list is the colour's number; "Bright" adds 8, so "Bright Blue" is 1 + 8 = 9.
const char* const kColourWords[] = {"Black", "Blue", "Green", "Cyan", "Red", "Magenta", "Yellow", "White"};

struct ColourKeyword {
  const char* keyword;
  // A member pointer, so that one loop in handle_script_line can set whichever colour the keyword
  // names.
  int16_t ColorScheme::*field;
};
const ColourKeyword kColourKeywords[] = {
    {"TITLEBACKGROUND", &ColorScheme::titleBg},   {"TITLEFOREGROUND", &ColorScheme::titleFg},
    {"BOTTOMBACKGROUND", &ColorScheme::bottomBg}, {"BOTTOMFOREGROUND", &ColorScheme::bottomFg},
    {"SCREENBACKGROUND", &ColorScheme::screenBg}, {"SCREENFOREGROUND", &ColorScheme::screenFg},
    {"WINDOWBACKGROUND", &ColorScheme::windowBg}, {"WINDOWFOREGROUND", &ColorScheme::windowFg},
    {"PROMPTBACKGROUND", &ColorScheme::promptBg}, {"PROMPTFOREGROUND", &ColorScheme::promptFg},
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool has_text(const char* p) { return p && *p; }

// Values outside 16 bits become the nearest limit instead of wrapping: 70000 gives 32767, not
// 4464.
int16_t clamp16(int32_t v) { return int16_t(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v); }

// A quoted text; one without its closing quote keeps everything but the
// line end. *unterminated tells the callers that refuse such texts.
char* read_text(char* out, size_t capacity, char* position, bool* unterminated = nullptr) {
  // read_quoted returns null when no closing quote follows, but that alone could also mean that no
  // text was there. Only an opening quote seen here makes the text unterminated.
  char* start = skip_separators(position);
  char* next = read_quoted(out, capacity, position);
  bool open = start && *start == '"' && !next;
  if (open) strip_line_end(out);
  if (unterminated) *unterminated = open;
  return next;
}

// A quoted text, or one word when that is empty.
char* read_name(char* out, size_t capacity, char* position, bool* unterminated = nullptr) {
  char* next = read_text(out, capacity, position, unterminated);
  // An explicit "" also counts as empty, so the word after it is taken as the name.
  if (out[0] == '\0') next = read_word(out, capacity, next);
  return next;
}

template <size_t N>
char* read_text(Text<N>& out, char* position, bool* unterminated = nullptr) {
  return read_text(out.data(), N, position, unterminated);
}
template <size_t N>
char* read_name(Text<N>& out, char* position) {
  return read_name(out.data(), N, position);
}

// An "=" must follow an option word; returns the position after it.
char* expect_equals(char* position) {
  // A null position, left when the line ended after the option word, is a script error too.
  if (!position || *position != '=') script_error();
  return position + 1;
}

// Reads the next word; an "=" with no word before it is stepped over, so
// loops over words always advance.
char* next_word(char* out, char* position) {
  char* next = read_word(out, WORD_SIZE, position);
  // Without this step, a loop over "= =" would get an empty word at the same position again and
  // again.
  if (out[0] == '\0' && next && *next == '=') ++next;
  return next;
}

// The first K or M found raises the decimal exponent, so the units are powers of ten: 360K is
// 360000 and 1.5M is 1500000.
int32_t parse_size(const char* word) {
  Decimal v = parse_decimal(word);
  for (const char* p = word; *p; ++p) {
    if (*p == 'K' || *p == 'k') {
      v.exponent += 3;
      break;
    }
    if (*p == 'M' || *p == 'm') {
      v.exponent += 6;
      break;
    }
  }
  return decimal_to_int32(v);
}

}  // namespace

// Returns 0 to 15, or -1 for a word that is no colour; the caller turns -1 into a script error.
int colour_value(char* value) {
  char word[WORD_SIZE];
  char* next = read_word(word, sizeof word, value);
  int bright = 0;
  if (same_word(word, "Bright")) {
    bright = 8;
    read_word(word, sizeof word, next);
  }
  for (int i = 0; i < 8; ++i)
    if (same_word(word, kColourWords[i])) return i + bright;
  return -1;
}

const char* colour_word(int value) { return value >= 0 && value < 8 ? kColourWords[value] : nullptr; }

namespace {

// A new row for the files table, to be stored by store_file_row; the
// table grows one row at a time past what the first pass counted. A row
// that holds a block goes into the table at once (hold_file_row), so that
// an error later in its line leaves the block where the table's release
// finds it.
FileEntry new_file_row() {
  InstallState& s = g_state;
  if (s.fileParseIndex >= s.fileCount) {
    int rows = s.fileParseIndex + 1;
    if (rows > MAX_FILE_ROWS) script_error();
    if (!s.files.resize(rows)) table_out_of_memory();
    s.fileCount = int16_t(rows);
  }
  FileEntry row{};
  row.popId = -1;
  for (int16_t& g : row.groupItems) g = -1;
  return row;
}

void hold_file_row(const FileEntry& row) { g_state.files.put(g_state.fileParseIndex, row); }
void store_file_row(const FileEntry& row) { g_state.files.put(g_state.fileParseIndex++, row); }

// Never shrinks; new rows are empty.
void resize_lines(LineRows& rows, int16_t& count, int wanted) {
  if (wanted <= count) return;
  if (wanted > MAX_LINE_ROWS) script_error();
  if (!rows.resize(wanted)) table_out_of_memory();
  count = int16_t(wanted);
}

// Applies on the first pass the same limit that resize_lines keeps, so too many lines are reported
// while they are being counted.
void count_line(int16_t& count) {
  if (count >= MAX_LINE_ROWS) script_error();
  ++count;
}

void store_line(LineRows& rows, int16_t& count, int16_t& fill, const char* text) {
  // Rows beyond the first pass's count (replayed blocks) grow the array.
  if (fill >= count) resize_lines(rows, count, fill + 1);
  PathText row;
  row = text;
  rows.put(fill++, row);
}

// One quoted line of an AUTOEXEC or CONFIG value: counted on the first pass,
// stored on the second.
char* take_line(char* position, bool counting, LineRows& rows, int16_t& count, int16_t& fill) {
  PathText line;
  bool unterminated;
  char* p = read_text(line, position, &unterminated);
  if (unterminated) script_error();
  if (counting) count_line(count);
  else store_line(rows, count, fill, line.c_str());
  return p;
}

void reserve_install_dir_row() {
  InstallState& s = g_state;
  if (g_installDirRowReserved) return;
  resize_lines(s.addPathLines, s.addPathCount, s.addPathCount + 1);
  for (int i = s.addPathCount - 1; i > 0; --i) s.addPathLines.put(i, s.addPathLines.get(i - 1));
  s.addPathLines.put(0, PathText{});
  ++s.addPathFill;
  g_installDirRowReserved = true;
}

// The numbers after "/F:" and "/L:" in a SHARE text.
int32_t share_number(const char* text, char letter) {
  // In "/F:4096 /L:40" the letter F gives 4096 and L gives 40; a letter that does not appear gives
  // 0. `letter` must be a capital, as only the text is folded.
  for (const char* p = text; p[0] && p[1] && p[2]; ++p) {
    if (p[0] == '/' && upper(p[1]) == letter && p[2] == ':') {
      bool found;
      return parse_number(p + 3, &found);
    }
  }
  return 0;
}

template <typename Node>
void append_node(Node*& head, Node* node) {
  // Added at the end, so the list keeps the script's order. The node's own `next` must already be
  // null, or the list would not end there.
  Node** tail = &head;
  while (*tail) tail = &(*tail)->next;
  *tail = node;
  ensure_list_exit_hook();
}

void append_text_node(TextNode*& head, const char* text) {
  size_t n = strlen(text);
  // Node and text share one block, with the text right behind the node, so freeing the node frees
  // both. The text must not be freed on its own.
  void* block = malloc(sizeof(TextNode) + n + 1);
  if (!block) out_of_memory_exit();
  TextNode* node = new (block) TextNode{nullptr, static_cast<char*>(block) + sizeof(TextNode)};
  memcpy(node->text, text, n + 1);
  append_node(head, node);
}

void open_section(const char* endKeyword, TextRows& text, int16_t& lineCount, int16_t& maxWidth) {
  lineCount = 0;
  maxWidth = 0;
  g_section = Section{true, endKeyword, &text, &lineCount, &maxWidth};
}

// The rows grow with the lines that come: a short section takes little
// memory, which a 16-bit program's data segment has not much of.
void collect_line(const char* raw) {
  Section& sec = g_section;
  int16_t n = *sec.lineCount;
  if (n >= TEXT_BLOCK_LINES) script_error();
  if (n >= sec.text->size() && !sec.text->resize(n + 1)) table_out_of_memory();
  LineText line;
  line = raw;
  strip_line_end(line.data());
  sec.text->put(n, line);
  int16_t width = int16_t(line.size());
  if (width > *sec.maxWidth) *sec.maxWidth = width;
  ++*sec.lineCount;
}

// A section whose lines are all empty has width 0 and is refused like one without lines.
void check_section_text(int16_t lineCount, int16_t maxWidth) {
  if (lineCount == 0 || maxWidth == 0) script_error();
}

// --- The keywords ----------------------------------------------------------

void require(char* value) {
  if (!value) script_error();
}

void directory_keyword(char* value, PathText& dir, uint8_t& flags, LineText& prompt) {
  require(value);
  char* p = read_name(dir, value);
  upper_text(dir.data());
  size_t n = dir.size();
  if (n && dir[n - 1] == ':') dir.append('\\');
  flags = 0;
  char word[WORD_SIZE];
  while (has_text(p)) {
    p = next_word(word, p);
    if (same_word(word, "NOASKDIR")) {
      flags |= DIR_NOASKDIR;
    } else if (same_word(word, "NOASKDRIVE")) {
      flags |= DIR_NOASKDRIVE;
    } else if (same_word(word, "PROMPT")) {
      p = read_text(prompt, expect_equals(p));
    } else {
      script_error();
    }
  }
}

// The "80" must be there and is dropped: 80386 is kept as 386. With nothing numeric after it, the
// minimum stays as it was.
void mincputype_keyword(char* value) {
  require(value);
  char word[WORD_SIZE];
  read_word(word, sizeof word, value);
  if (word[0] != '8' || word[1] != '0') script_error();
  bool found;
  int32_t n = parse_number(word + 2, &found);
  if (found) g_state.minCpuType = clamp16(n);
}

// "2M" alone sets the space needed in any case, while "2M 3" sets 2000000 for the item with the
// number 3.
void mindiskspace_keyword(char* value) {
  require(value);
  char word[WORD_SIZE];
  char* p = read_word(word, sizeof word, value);
  int32_t size = parse_size(word);
  if (has_text(p)) {
    read_word(word, sizeof word, p);
    bool found;
    int32_t n = parse_number(word, &found);
    if (n < 0 || n >= MAX_ITEMS) script_error();
    g_state.groupNumberSpace[n] = size;
  } else {
    g_state.minDiskSpace = size;
  }
}

// GROUP= numbers: up to the first word that does not start with a digit,
// which is left for the caller.
char* file_groups(FileEntry& row, char* p) {
  char word[WORD_SIZE];
  int slot = 0;
  while (has_text(p)) {
    char* next = read_word(word, sizeof word, p);
    // `p` has not moved yet, so the caller reads this word again as the next option of the FILE
    // line.
    if (!is_digit(word[0])) break;
    p = next;
    bool found;
    int32_t n = parse_number(word, &found);
    // The script's number is turned into the index of the item, so the group that defines it must
    // have been closed before the FILE line. If number 3 was the sixth item defined, the row
    // stores 5.
    if (n < 0 || n >= MAX_ITEMS || g_state.itemOfGroupNumber[n] < 0) script_error();
    if (slot >= MAX_FILE_GROUPS) script_error();
    row.groupItems[slot++] = g_state.itemOfGroupNumber[n];
  }
  return p;
}

void file_keyword(char* value) {
  InstallState& s = g_state;
  FileEntry row = new_file_row();
  row.kind = FILE_KIND_FILE;
  row.overwrite = s.overwriteDefault;
  char* p = read_name(row.name, value);
  char word[WORD_SIZE];
  while (has_text(p)) {
    p = next_word(word, p);
    if (same_word(word, "COMPRESSED")) {
      row.compression = COMPRESSION_PKWARE;
    } else if (same_word(word, "SELF-EXTRACT")) {
      row.compression = COMPRESSION_SELF_EXTRACT;
    } else if (same_word(word, "NODISPLAY")) {
      row.noDisplay = 1;
    } else if (same_word(word, "OVERWRITE")) {
      p = read_word(word, sizeof word, expect_equals(p));
      if (same_word(word, "YES")) row.overwrite = OVERWRITE_YES;
      else if (same_word(word, "NO")) row.overwrite = OVERWRITE_NO;
      else if (same_word(word, "NEW")) row.overwrite = OVERWRITE_NEW;
      else if (same_word(word, "ASK")) row.overwrite = OVERWRITE_ASK;
      else script_error();
    } else if (same_word(word, "GROUP")) {
      p = file_groups(row, expect_equals(p));
    } else if (same_word(word, "ATTRIBUTE")) {
      p = read_text(word, sizeof word, expect_equals(p));
      for (const char* c = word; *c; ++c) {
        switch (upper(*c)) {
          case 'A': row.attributes |= 0x20; break;
          case 'H': row.attributes |= 0x02; break;
          case 'R': row.attributes |= 0x01; break;
          case 'S': row.attributes |= 0x04; break;
          default: script_error();
        }
      }
    } else if (same_word(word, "SOURCE")) {
      if (!row.sourceName) {
        row.sourceName = static_cast<PathText*>(calloc(1, sizeof(PathText)));
        if (!row.sourceName) table_out_of_memory();
        hold_file_row(row);
      }
      p = read_text(*row.sourceName, expect_equals(p));
    } else if (same_word(word, "popid")) {
      p = read_word(word, sizeof word, expect_equals(p));
      if (!is_digit(word[0])) script_error();
      bool found;
      row.popId = clamp16(parse_number(word, &found));
    } else {
      script_error();
    }
    if (row.compression != COMPRESSION_NONE) s.anyCompressed = 1;
  }
  store_file_row(row);
}

void insertdisk_keyword(char* value) {
  FileEntry row = new_file_row();
  row.kind = FILE_KIND_DISK;
  row.overwrite = g_state.overwriteDefault;
  char* p = read_text(row.name, value);
  if (row.name.empty()) row.name = "the next disk";
  char word[WORD_SIZE];
  if (has_text(p)) {
    Text<80> label;
    p = read_text(label, p);
    if (!label.empty()) {
      row.checkFile = static_cast<PathText*>(calloc(1, sizeof(PathText)));
      if (!row.checkFile) table_out_of_memory();
      hold_file_row(row);
      *row.checkFile = label.c_str();
    }
  }
  if (has_text(p)) {
    p = read_word(word, sizeof word, p);
    if (same_word(word, "popid")) {
      read_word(word, sizeof word, expect_equals(p));
      if (!is_digit(word[0])) script_error();
      bool found;
      row.popId = clamp16(parse_number(word, &found));
    }
  }
  store_file_row(row);
}

void popmessage_keyword(char* value) {
  InstallState& s = g_state;
  require(value);
  char word[WORD_SIZE];
  read_word(word, sizeof word, value);
  if (!is_digit(word[0])) script_error();
  if (s.popMessageCount >= MAX_POP_MESSAGES) script_error();
  // The entry is filled at the current count, but the count moves on only at ENDPOP. Until then it
  // is not part of the table.
  PopMessage& pop = s.popMessages[s.popMessageCount];
  bool found;
  pop.popId = clamp16(parse_number(word, &found));
  open_section("ENDPOP", pop.text, pop.lineCount, pop.maxWidth);
}

void endpop_keyword() {
  InstallState& s = g_state;
  // Checked again, as an ENDPOP without its POPMESSAGE could otherwise index past a full table.
  if (s.popMessageCount >= MAX_POP_MESSAGES) script_error();
  PopMessage& pop = s.popMessages[s.popMessageCount];
  check_section_text(pop.lineCount, pop.maxWidth);
  ++s.popMessageCount;
}

void begingroup_keyword(char* value) {
  InstallState& s = g_state;
  if (s.groupCount >= MAX_GROUPS) script_error();
  GroupEntry& g = s.groups[s.groupCount];
  g.exclusive = 0;
  // -1 stands for a group without a parent; a number on the line replaces it, before or after
  // EXCLUSIVE.
  g.parentNumber = -1;
  char word[WORD_SIZE];
  char* p = value;
  while (has_text(p)) {
    p = next_word(word, p);
    if (is_digit(word[0])) {
      bool found;
      g.parentNumber = clamp16(parse_number(word, &found));
    } else if (same_word(word, "EXCLUSIVE")) {
      g.exclusive = 1;
    }
  }
  // Items are numbered through all groups, so this group's items start at the count reached so
  // far.
  g.firstItem = s.itemCount;
  open_section("ENDGROUP", g.text, g.lineCount, g.maxWidth);
}

// Reports an error on one item line of the group just closed.
[[noreturn]] void item_error(const GroupEntry& g, int j) {
  InstallState& s = g_state;
  s.scriptLineNumber = int16_t(s.scriptLineNumber - g.lineCount + j);
  s.scriptCurrentLine = g.text.get(j).c_str();
  s.scriptCurrentLine.append('\n');
  script_error();
}

void endgroup_keyword() {
  InstallState& s = g_state;
  if (s.groupCount >= MAX_GROUPS) return;
  GroupEntry& g = s.groups[s.groupCount];
  if (g.lineCount == 0 || g.text.empty()) return;
  g.itemCount = 0;
  for (int j = 0; j < g.lineCount; ++j) {
    LineText text = g.text.get(j);
    const char* line = text.c_str();
    if (!is_digit(line[0])) continue;
    if (g.itemCount >= MAX_GROUP_ITEMS) script_error();
    const char* box = strstr(line, "[ ]");
    if (!box) box = strstr(line, "[X]");
    if (!box) item_error(g, j);
    int number = is_digit(line[1]) ? (line[0] - '0') * 10 + (line[1] - '0') : line[0] - '0';
    if (s.itemOfGroupNumber[number] != -1 || s.itemCount >= MAX_ITEMS) item_error(g, j);
    g.itemLine[g.itemCount] = int16_t(j);
    g.itemColumn[g.itemCount] = int16_t(box - line - 1);
    s.itemOfGroupNumber[number] = s.itemCount;
    ++s.itemCount;
    ++g.itemCount;
  }
  if (g.itemCount == 0) script_error();
  g.endItem = s.itemCount;
  ++s.groupCount;
}

void screenfillchar_keyword(char* value) {
  InstallState& s = g_state;
  char* p = read_text(s.screenFillText, value);
  if (s.screenFillText.empty()) script_error();
  s.screenFillOffset = 0;
  if (has_text(p)) {
    char word[WORD_SIZE];
    read_word(word, sizeof word, p);
    bool found;
    int32_t n = parse_number(word, &found);
    if (found) {
      int64_t length = int64_t(s.screenFillText.size());
      // Turns a shift of n into a start position inside the text. For 4 characters and n = 1 this
      // is (320 - 1) % 4 = 3. The added multiple of the length does not alter the result but keeps
      // the left side positive for n up to 80 lengths.
      s.screenFillOffset = int16_t((length * 80 - n) % length);
    }
  }
}

void ask_keyword(int i, char* value) {
  InstallState& s = g_state;
  char* p = read_text(s.askAnswer[i], value);
  // Variables in the default answer are replaced now, with the values they have at this line; the
  // prompt is stored as written.
  substitute_variables(s.askAnswer[i].data());
  char word[WORD_SIZE];
  p = read_word(word, sizeof word, p);
  if (!same_word(word, "PROMPT")) script_error();
  read_text(s.askPrompt[i], expect_equals(p));
}

void addtext_keyword(char* value) {
  require(value);
  LineText text, position;
  Text<WORD_SIZE> file;
  bool open1 = false, open2 = false, open3 = false;
  char* p = read_text(text, value, &open1);
  // Each part is read only if the one before it was closed; after an open quote there is no
  // position to go on from.
  if (!open1) p = read_name(file.data(), file.capacity(), p, &open2);
  if (!open1 && !open2) p = read_text(position, p, &open3);
  if (open1 || open2 || open3) script_error();
  char word[WORD_SIZE];
  read_word(word, sizeof word, p);

  size_t lt = text.size(), lf = file.size(), lp = position.size();
  // Item and three texts share one block; the 3 extra bytes are their zero bytes. The texts lie in
  // the order text, file, position, so freeing the item frees them all.
  void* block = malloc(sizeof(AddTextItem) + lt + lf + lp + 3);
  if (!block) script_error();
  char* texts = static_cast<char*>(block) + sizeof(AddTextItem);
  AddTextItem* item = new (block) AddTextItem{};
  item->replace = same_word(word, "REPLACE") ? 1 : 0;
  item->text = texts;
  item->file = texts + lt + 1;
  item->position = item->file + lf + 1;
  memcpy(item->text, text.c_str(), lt + 1);
  memcpy(item->file, file.c_str(), lf + 1);
  memcpy(item->position, position.c_str(), lp + 1);
  append_node(g_state.addTextList, item);
}

void rename_keyword(char* value) {
  InstallState& s = g_state;
  // The old name needs its own buffer because the new one is read into the shared scratch text.
  Text<80> oldName;
  char* p = read_name(oldName, value);
  read_name(s.scratchText, p);
  void* block = malloc(sizeof(RenameItem));
  if (!block) out_of_memory_exit();
  RenameItem* item = new (block) RenameItem{};
  item->oldName = oldName.c_str();
  item->newName = s.scratchText.c_str();
  append_node(s.renameList, item);
}

void delete_keyword(char* value) {
  Text<80> name;
  read_name(name, value);
  append_text_node(g_state.deleteList, name.c_str());
}

void introscreen_keyword(char* value) {
  InstallState& s = g_state;
  char* p = read_name(s.introScreenFile, value);
  // A line without a number after the file name leaves the delay as it was.
  if (has_text(p)) {
    bool found;
    s.introScreenDelay = clamp16(parse_number(p, &found));
  }
}

// What a keyword's handler needs before it runs.
enum Needs {
  NEEDS_NOTHING,  // the value may be absent
  NEEDS_VALUE,    // a line without a value is a script error
};

// A keyword of the second pass and what it does with its value.
struct KeywordHandler {
  const char* keyword;
  Needs needs;
  void (*handle)(char* value);
};

// One word from the value, compared against a table of words.
template <size_t N>
int16_t word_choice(char* value, const char* const (&words)[N], const int16_t (&values)[N]) {
  // Both arrays have the same length N, which the compiler checks, so a match in `words` has its
  // value at the same index. A word not in the list is a script error.
  char word[WORD_SIZE];
  read_word(word, sizeof word, value);
  for (size_t i = 0; i < N; ++i)
    if (same_word(word, words[i])) return values[i];
  script_error();
}

const char* const kOverwriteWords[] = {"YES", "NO", "NEW", "ASK"};
const int16_t kOverwriteValues[] = {OVERWRITE_YES, OVERWRITE_NO, OVERWRITE_NEW, OVERWRITE_ASK};
const char* const kArchiverWords[] = {"PKWARE", "LHA"};
const int16_t kArchiverValues[] = {ARCHIVER_PKWARE, ARCHIVER_LHA};

// The text sections of the first and last screen and the exit message.
void open_block(TextBlock& t, const char* endKeyword) { open_section(endKeyword, t.text, t.lineCount, t.maxWidth); }
void check_block(const TextBlock& t) { check_section_text(t.lineCount, t.maxWidth); }

void if_keyword(char* value) {
  InstallState& s = g_state;
  // An IF is accepted only in the normal state; otherwise it is a script error.
  if (s.ifState != IF_NORMAL) script_error();
  int kind = 0;
  int result = evaluate_condition(value, &kind);
  if (result < 0) script_error();
  // A deferred condition cannot be answered until the script is loaded. Up to then its block is
  // skipped as far as ENDIF; once scriptLoaded is set, the condition is evaluated.
  if (result == IF_DEFERRED) result = s.scriptLoaded ? evaluate_deferred_condition(value, kind) : IF_SKIP_TO_ENDIF;
  s.ifState = int16_t(result);
}

// Searched by name, so the order does not matter. The ELSE handler runs only when skipped_by_if
// let the line through, and then skips what follows as far as ENDIF. Values of AUTOEXEC and CONFIG
// are stored here, not counted.
const KeywordHandler kKeywordHandlers[] = {
    {"REM", NEEDS_NOTHING, [](char*) {}},
    {"COPYRIGHT", NEEDS_NOTHING, [](char*) {}},
    {"TITLE", NEEDS_VALUE, [](char* v) { read_text(g_state.titleText, v); }},
    {"UNINSTALLTITLEPROMPT", NEEDS_VALUE, [](char* v) { read_text(g_state.uninstallTitle, v); }},
    {"UNINSTALLBEGINPROMPT", NEEDS_VALUE, [](char* v) { read_text(g_state.uninstallBeginPrompt, v); }},
    {"UNINSTALLENDPROMPT", NEEDS_VALUE, [](char* v) { read_text(g_state.uninstallEndPrompt, v); }},
    {"UNINSTALL", NEEDS_VALUE,
     [](char* v) {
       char word[WORD_SIZE];
       read_word(word, sizeof word, v);
       g_state.uninstallEnabled = same_word(word, "yes") ? 1 : 0;
     }},
    {"DEFAULTDIR", NEEDS_NOTHING,
     [](char* v) { directory_keyword(v, g_state.defaultDir, g_state.defaultDirFlags, g_state.defaultDirPrompt); }},
    {"DIR2", NEEDS_NOTHING, [](char* v) { directory_keyword(v, g_state.dir2, g_state.dir2Flags, g_state.dir2Prompt); }},
    {"DIR3", NEEDS_NOTHING, [](char* v) { directory_keyword(v, g_state.dir3, g_state.dir3Flags, g_state.dir3Prompt); }},
    {"SHOWREADME", NEEDS_VALUE, [](char* v) { read_name(g_state.readmeFile, v); }},
    {"MINCPUTYPE", NEEDS_NOTHING, mincputype_keyword},
    {"RUNATEXIT", NEEDS_VALUE,
     [](char* v) {
       InstallState& s = g_state;
       read_text(s.scratchText, v);
       if (s.scratchText.empty()) script_error();
       // append_text_node makes its own copy, so the scratch text is free again after this call.
       append_text_node(s.runAtExitList, s.scratchText.c_str());
     }},
    {"RUNATSTART", NEEDS_VALUE,
     [](char* v) {
       read_text(g_state.runAtStart, v);
       if (g_state.runAtStart.empty()) script_error();
     }},
    {"AUTOEXEC", NEEDS_NOTHING,
     [](char* v) {
       // Set before the value is parsed, so that an ASK in it can still replace YES.
       if (g_state.autoexecMode == SYSTEM_EDIT_NONE) g_state.autoexecMode = SYSTEM_EDIT_YES;
       parse_autoexec_value(v, false);
     }},
    {"CONFIG", NEEDS_NOTHING,
     [](char* v) {
       if (g_state.configMode == SYSTEM_EDIT_NONE) g_state.configMode = SYSTEM_EDIT_YES;
       parse_config_value(v, false);
     }},
    {"MINDISKSPACE", NEEDS_NOTHING, mindiskspace_keyword},
    {"PROGRESSBAR", NEEDS_VALUE,
     [](char* v) {
       char word[WORD_SIZE];
       read_word(word, sizeof word, v);
       g_state.progressBarTotal = parse_size(word);
     }},
    {"FILE", NEEDS_NOTHING, file_keyword},
    {"INSERTDISK", NEEDS_NOTHING, insertdisk_keyword},
    {"OVERWRITEFILE", NEEDS_NOTHING,
     [](char* v) { g_state.overwriteDefault = word_choice(v, kOverwriteWords, kOverwriteValues); }},
    {"BEGINFIRSTSCREEN", NEEDS_NOTHING, [](char*) { open_block(g_state.firstScreen, "ENDFIRSTSCREEN"); }},
    {"ENDFIRSTSCREEN", NEEDS_NOTHING, [](char*) { check_block(g_state.firstScreen); }},
    {"BEGINLASTSCREEN", NEEDS_NOTHING, [](char*) { open_block(g_state.lastScreen, "ENDLASTSCREEN"); }},
    {"ENDLASTSCREEN", NEEDS_NOTHING, [](char*) { check_block(g_state.lastScreen); }},
    {"EXITMESSAGE", NEEDS_NOTHING, [](char*) { open_block(g_state.exitMessage, "EXIT"); }},
    {"EXIT", NEEDS_NOTHING, [](char*) { check_block(g_state.exitMessage); }},
    {"POPMESSAGE", NEEDS_NOTHING, popmessage_keyword},
    {"ENDPOP", NEEDS_NOTHING, [](char*) { endpop_keyword(); }},
    {"BEGINGROUP", NEEDS_NOTHING, begingroup_keyword},
    {"ENDGROUP", NEEDS_NOTHING, [](char*) { endgroup_keyword(); }},
    {"SCREENFILLCHAR", NEEDS_NOTHING, screenfillchar_keyword},
    {"BORDER", NEEDS_NOTHING,
     [](char* v) {
       char word[WORD_SIZE];
       read_word(word, sizeof word, v);
       if (same_word(word, "OFF")) g_state.borderOff = 1;
     }},
    {"COMPRESSION", NEEDS_NOTHING,
     [](char* v) { g_state.compressionKind = word_choice(v, kArchiverWords, kArchiverValues); }},
    {"IF", NEEDS_NOTHING, if_keyword},
    {"ELSE", NEEDS_NOTHING, [](char*) { g_state.ifState = IF_SKIP_TO_ENDIF; }},
    {"ENDIF", NEEDS_NOTHING, [](char*) { g_state.ifState = IF_NORMAL; }},
    {"REBOOT", NEEDS_NOTHING,
     [](char* v) {
       char word[WORD_SIZE];
       read_word(word, sizeof word, v);
       // "windows" is accepted but sets nothing; any other word is a script error.
       if (same_word(word, "SYSTEM")) g_state.rebootPrompt = 1;
       else if (!same_word(word, "windows")) script_error();
     }},
    {"ADDTEXT", NEEDS_NOTHING, addtext_keyword},
    {"RENAME", NEEDS_NOTHING, rename_keyword},
    {"DELETE", NEEDS_NOTHING, delete_keyword},
    {"INTROSCREEN", NEEDS_NOTHING, introscreen_keyword},
};

bool dispatch(const char* kw, char* value) {
  for (const KeywordHandler& k : kKeywordHandlers) {
    if (!same_word(kw, k.keyword)) continue;
    // Checked before the handler runs, so the handlers marked NEEDS_VALUE do not test for null
    // themselves.
    if (k.needs == NEEDS_VALUE) require(value);
    k.handle(value);
    return true;
  }
  // ASK1 to ASK5: one handler, the number picks the question.
  if (starts_with_word(kw, "ASK") && kw[3] >= '1' && kw[3] <= '5' && kw[4] == '\0') {
    // The questions are stored from 0, so ASK1 uses index 0 and ASK5 index 4.
    ask_keyword(kw[3] - '1', value);
    return true;
  }
  return false;
}

}  // namespace

const char* script_keyword(int index) {
  const int handled = int(sizeof kKeywordHandlers / sizeof kKeywordHandlers[0]);
  const int colours = int(sizeof kColourKeywords / sizeof kColourKeywords[0]);
  const int ignored = int(sizeof kIgnoredKeywords / sizeof kIgnoredKeywords[0]);
  static const char* const kAsk[] = {"ASK1", "ASK2", "ASK3", "ASK4", "ASK5"};
  if (index < 0) return nullptr;
  if (index < handled) return kKeywordHandlers[index].keyword;
  index -= handled;
  if (index < 5) return kAsk[index];
  index -= 5;
  if (index < colours) return kColourKeywords[index].keyword;
  index -= colours;
  if (index == 0) return "YESNOKEY";
  index -= 1;
  if (index < PROMPT_COUNT) return g_state.prompts.rows[index].name;
  index -= PROMPT_COUNT;
  return index < ignored ? kIgnoredKeywords[index] : nullptr;
}

bool is_script_keyword(const char* keyword) {
  for (int i = 0; const char* k = script_keyword(i); ++i)
    if (same_word(keyword, k)) return true;
  return false;
}

bool is_colour_keyword(const char* keyword) {
  for (const ColourKeyword& c : kColourKeywords)
    if (same_word(keyword, c.keyword)) return true;
  return false;
}

// Rows without a name are passed over. Returns -1 when no prompt has this keyword, and
// set_prompt_text ignores that index.
int find_prompt(const char* keyword) {
  for (int i = 0; i < PROMPT_COUNT; ++i)
    if (g_state.prompts.rows[i].name && same_word(keyword, g_state.prompts.rows[i].name)) return i;
  return -1;
}

bool is_ignored_keyword(const char* keyword) {
  for (const char* k : kIgnoredKeywords)
    if (same_word(keyword, k)) return true;
  return false;
}

void reset_keyword_handler() {
  // Drops a section left open, so that the first line of the next pass is read as a keyword and
  // not collected as text.
  g_section = Section{};
  // Once the arrays exist, a set addPathInstallDir always has its row.
  g_installDirRowReserved = g_state.addPathInstallDir != 0;
}

bool section_open() { return g_section.open; }

void set_yes_no_keys(char* value) {
  InstallState& s = g_state;
  char* p = read_word(s.scratchText.data(), s.scratchText.capacity(), value);
  if (s.scratchText.empty()) script_error();
  // Saved before the second word is read, because that word overwrites the same buffer.
  char yes = s.scratchText[0];
  read_word(s.scratchText.data(), s.scratchText.capacity(), p);
  if (s.scratchText.empty()) script_error();
  s.yesKey = lower(yes);
  s.noKey = lower(s.scratchText[0]);
}

void set_prompt_text(int index, char* value) {
  if (index < 0 || index >= PROMPT_COUNT) return;
  read_text(g_state.prompts.rows[index].text, value);
}

namespace {

// The words of an AUTOEXEC or CONFIG value: ASK sets the edit mode, every
// other word goes to `option` with the position after it, and `option`
// returns the position after that word's value.
template <typename Option>
void parse_system_value(char* value, int16_t& mode, Option option) {
  char word[WORD_SIZE];
  char* p = value;
  while (has_text(p)) {
    p = next_word(word, p);
    if (same_word(word, "ASK")) mode = SYSTEM_EDIT_ASK;
    else p = option(word, p);
  }
}

}  // namespace

void parse_autoexec_value(char* value, bool counting) {
  InstallState& s = g_state;
  parse_system_value(value, s.autoexecMode, [&](const char* word, char* p) {
    if (same_word(word, "ADD")) {
      p = take_line(expect_equals(p), counting, s.autoexecAddLines, s.autoexecAddCount, s.autoexecAddFill);
    } else if (same_word(word, "ADDPATH")) {
      // With "=" the text is one more path line. Without it the destination directory itself is
      // wanted, for which row 0 is kept.
      if (p && *p == '=') {
        p = take_line(p + 1, counting, s.addPathLines, s.addPathCount, s.addPathFill);
      } else {
        s.addPathInstallDir = 1;
        // While counting, only the flag is set; allocate_line_tables adds the row for it
        // afterwards.
        if (!counting) reserve_install_dir_row();
      }
    } else if (same_word(word, "SHARE")) {
      LineText text;
      bool unterminated;
      p = read_text(text, expect_equals(p), &unterminated);
      if (unterminated) script_error();
      s.shareRequested = 1;
      s.shareFileSpace = share_number(text.c_str(), 'F');
      s.shareLocks = share_number(text.c_str(), 'L');
    } else {
      script_error();
    }
    return p;
  });
}

void parse_config_value(char* value, bool counting) {
  InstallState& s = g_state;
  parse_system_value(value, s.configMode, [&](const char* word, char* p) {
    if (same_word(word, "BUFFERMIN") || same_word(word, "FILEMIN")) {
      // Both words take a number in the same form, so only the field that receives it differs.
      int16_t& field = same_word(word, "BUFFERMIN") ? s.buffersMin : s.filesMin;
      char number[WORD_SIZE];
      p = read_word(number, sizeof number, expect_equals(p));
      bool found;
      field = clamp16(parse_number(number, &found));
    } else if (same_word(word, "ADD")) {
      p = take_line(expect_equals(p), counting, s.configAddLines, s.configAddCount, s.configAddFill);
    } else {
      script_error();
    }
    return p;
  });
}

// Runs between the two passes: turns the counted lines into allocated rows and sets the fill
// positions for storing.
void allocate_line_tables() {
  InstallState& s = g_state;
  if (s.addPathInstallDir) count_line(s.addPathCount);
  // Storing starts at row 1 when the destination directory has row 0, so the script's own lines do
  // not land there.
  s.addPathFill = s.addPathInstallDir ? 1 : 0;
  s.autoexecAddFill = 0;
  s.configAddFill = 0;
  int16_t wanted[3] = {s.autoexecAddCount, s.addPathCount, s.configAddCount};
  // resize_lines takes the count for rows that exist already. Left at the counted values, it would
  // return without allocating anything.
  s.autoexecAddCount = s.addPathCount = s.configAddCount = 0;
  resize_lines(s.autoexecAddLines, s.autoexecAddCount, wanted[0]);
  resize_lines(s.addPathLines, s.addPathCount, wanted[1]);
  resize_lines(s.configAddLines, s.configAddCount, wanted[2]);
  g_installDirRowReserved = s.addPathInstallDir != 0;
}

// Cuts the counts to the lines really stored, so rows that were counted but not filled do not show
// up as empty lines. The memory itself stays allocated.
void finish_line_tables() {
  InstallState& s = g_state;
  s.autoexecAddCount = s.autoexecAddFill;
  s.addPathCount = s.addPathFill;
  s.configAddCount = s.configAddFill;
}

// One script line, in order: text of an open section, then lines skipped by an IF, then the
// keyword table, then the keywords accepted without effect and the colours. What is left is a
// script error.
void handle_script_line(const char* raw) {
  InstallState& s = g_state;
  if (g_section.open) {
    // Leading blanks are ignored only in the search for the end keyword; a collected line keeps
    // them.
    const char* t = raw + strspn(raw, " \t");
    if (!starts_with_word(t, g_section.endKeyword)) {
      collect_line(raw);
      return;
    }
    // Closed first, and then the line goes on as an ordinary one, so that the end keyword's own
    // handler checks the section.
    g_section = Section{};
  }

  // split_keyword works on this copy, so `raw` stays as the caller passed it.
  char line[TEXT_LINE_SIZE + 2];
  copy_text(line, TEXT_LINE_SIZE, raw);
  char* value = split_keyword(line);
  const char* kw = line;

  if (skipped_by_if(kw)) return;

  if (dispatch(kw, value)) return;
  // Nothing is done here for the yes and no keys and the prompt texts; set_yes_no_keys and
  // set_prompt_text store those values. An empty keyword is a blank line.
  if (kw[0] == '\0' || same_word(kw, "YESNOKEY") || find_prompt(kw) >= 0 || is_ignored_keyword(kw)) return;

  for (const ColourKeyword& c : kColourKeywords) {
    if (same_word(kw, c.keyword)) {
      int colour = colour_value(value);
      if (colour < 0) script_error();
      s.colors.*c.field = int16_t(colour);
      return;
    }
  }
  script_error();
}
