// The tests behind IF conditions: files, a file anywhere on the hard
// disks, memory, the command-line options, the display adapter, a text in
// a file, the DOS version and the answers to the ASK questions.
#include "install/core/conditions.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "install/base/ascii.h"
#include "install/base/errors.h"
#include "install/base/lexer.h"
#include "install/base/state.h"
#include "install/base/substitute.h"
#include "install/copy/disk_error.h"
#include "install/ui/ui.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/hw.h"
#include "platform/process.h"

namespace {

enum {
  LOCATE_NAME_MAX = 19,   // longest file name the locate cache keeps
  SEARCH_LINE_MAX = 297,  // longest line SEARCH looks at
  CONDITION_SIZE = 256,   // a condition text: at most one script line
};

// <0, 0, >0 like strcmp, letters folded.
int compare_nocase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    // Compared as unsigned, so characters above 127 sort after the ASCII letters instead of before
    // them.
    unsigned char x = (unsigned char)upper(*a), y = (unsigned char)upper(*b);
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
}

const char* find_nocase(const char* text, const char* what) {
  // An empty text is found at the very start, even in an empty line.
  if (!*what) return text;
  for (const char* p = text; *p; ++p)
    if (starts_with_word(p, what)) return p;
  return nullptr;
}

void remove_final_line_feed(char* text) {
  size_t n = strlen(text);
  if (n && text[n - 1] == '\n') text[n - 1] = 0;
}

// Works in place: out never gets ahead of p, so no character is overwritten before it has been
// read.
void remove_chars(char* text, const char* which) {
  char* out = text;
  for (const char* p = text; *p; ++p)
    if (!strchr(which, *p)) *out++ = *p;
  *out = 0;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Signed decimal with leading blanks, saturated to 32 bits.
int32_t read_long(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  int64_t v = 0;
  // The test comes before the multiplication, so v stays far inside 64 bits. "99999999999" stops
  // growing at 9999999999 after ten digits and is then cut to 2147483647.
  for (; is_digit(*p); ++p)
    if (v <= 0x80000000LL) v = v * 10 + (*p - '0');
  if (negative) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  return int32_t(v);
}

// The decimal real number at the start of the text (digits, a fraction,
// an exponent), 0 when there is none.
Decimal read_real(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return parse_decimal(p);
}

// Copies a condition text into a writable buffer for the lexer.
void copy_condition(char* out, const char* text) { copy_text(out, CONDITION_SIZE, text ? text : ""); }

// ---- LOCATE: the cache of results and the queue of one drive search.

struct LocateCacheEntry {
  LocateCacheEntry* next;
  Text<LOCATE_NAME_MAX + 1> name;
  PathText directory;  // empty: not found
};

struct QueuedDirectory {
  QueuedDirectory* next;
  char path[1];  // allocated to its length
};

// A directory as the host knows it, whatever links lead to it.
struct DirectoryId {
  uint64_t device, inode;
};

LocateCacheEntry* g_locateCache = nullptr;
// Set while free_locate_cache is registered as an exit hook. The hook clears it again, so the next
// entry made after a reset registers anew; the queue and the visited table follow the same scheme.
bool g_locateCacheHooked = false;
QueuedDirectory* g_queueHead = nullptr;
QueuedDirectory* g_queueTail = nullptr;
bool g_queueHooked = false;
// The directories one drive search has been in: an open-addressing table,
// {0, 0} marking a free slot.
DirectoryId* g_visited = nullptr;
size_t g_visitedSlots = 0;
size_t g_visitedCount = 0;
bool g_visitedHooked = false;

void free_locate_cache() {
  while (g_locateCache) {
    LocateCacheEntry* next = g_locateCache->next;
    free(g_locateCache);
    g_locateCache = next;
  }
  g_locateCacheHooked = false;
}

// Frees the nodes but leaves the hook flag alone, so it can run between two drives; release_queue
// is the variant for exit and reset.
void empty_queue() {
  while (g_queueHead) {
    QueuedDirectory* next = g_queueHead->next;
    free(g_queueHead);
    g_queueHead = next;
  }
  g_queueTail = nullptr;
}

void release_queue() {
  empty_queue();
  g_queueHooked = false;
}

void queue_directory(const char* path) {
  if (!g_queueHooked) {
    register_exit_hook(release_queue);
    g_queueHooked = true;
  }
  size_t n = strlen(path);
  // path[1] already counts one byte, which is the room for the terminating zero, so adding n is
  // enough.
  QueuedDirectory* q = static_cast<QueuedDirectory*>(malloc(sizeof(QueuedDirectory) + n));
  if (!q) out_of_memory_exit();
  q->next = nullptr;
  memcpy(q->path, path, n + 1);
  // Appending at the tail makes the search breadth-first: a file near the root is found before one
  // of the same name deeper down.
  if (g_queueTail) g_queueTail->next = q;
  else g_queueHead = q;
  g_queueTail = q;
}

void release_visited() {
  free(g_visited);
  g_visited = nullptr;
  g_visitedSlots = g_visitedCount = 0;
  g_visitedHooked = false;
}

// The table keeps its size for the next drive; zeroing it frees the slots, since {0, 0} marks a
// free one.
void forget_visited() {
  if (g_visited) memset(g_visited, 0, g_visitedSlots * sizeof(DirectoryId));
  g_visitedCount = 0;
}

// Returns the slot that holds id or, failing that, the free slot where it belongs. The mask needs
// slots to be a power of two, and the probing ends only because first_visit keeps at least half of
// the table free.
DirectoryId* visited_slot(DirectoryId* table, size_t slots, DirectoryId id) {
  size_t i = size_t((id.inode * 0x9E3779B97F4A7C15ull) ^ id.device) & (slots - 1);
  while ((table[i].device | table[i].inode) && (table[i].device != id.device || table[i].inode != id.inode))
    i = (i + 1) & (slots - 1);
  return &table[i];
}

// True the first time a search meets this directory. Links that lead back
// up the tree bring it round again; the second time it is not entered.
bool first_visit(DirectoryId id) {
  if (!(id.device | id.inode)) return true;  // no links where nothing tells
  if (!g_visitedHooked) {
    register_exit_hook(release_visited);
    g_visitedHooked = true;
  }
  // Grows before the insertion, so the table is at most half full. With 1024 slots the 512th
  // directory still fits (512 * 2 = 1024), while the 513th doubles the table to 2048.
  if ((g_visitedCount + 1) * 2 > g_visitedSlots) {
    size_t slots = g_visitedSlots ? g_visitedSlots * 2 : 1024;
    DirectoryId* table = static_cast<DirectoryId*>(calloc(slots, sizeof(DirectoryId)));
    if (!table) out_of_memory_exit();
    // Entries have to be placed afresh, because the slot depends on the table size through the
    // mask.
    for (size_t i = 0; i < g_visitedSlots; ++i)
      if (g_visited[i].device | g_visited[i].inode) *visited_slot(table, slots, g_visited[i]) = g_visited[i];
    free(g_visited);
    g_visited = table;
    g_visitedSlots = slots;
  }
  DirectoryId* slot = visited_slot(g_visited, g_visitedSlots, id);
  if (slot->device | slot->inode) return false;
  *slot = id;
  ++g_visitedCount;
  return true;
}

// A find-first whose medium fault goes to the Abort/Retry dialog.
int find_first_checked(const char* pattern, uint16_t attributes, DosFind* find, bool subdirectories = false) {
  // Goes round again only when the dialog asks for a retry; a plain "no more files" comes back to
  // the caller as the error code.
  for (;;) {
    int err =
        subdirectories ? dos_find_subdirectories(pattern, attributes, find) : dos_find_first(pattern, attributes, find);
    if (err == 0 || !check_disk_error(err, 0)) return err;
  }
}

// A drive without a disk (an empty CD-ROM drive) is not searched, and the
// fault its root raised is not left recorded for some later call to
// report. Other faults are offered as Abort or Retry.
bool drive_has_disk(char letter) {
  char root[] = {letter, ':', '\\', '*', '.', '*', 0};
  for (;;) {
    // Cleared before each try, so that a flag found set afterwards belongs to this call and not to
    // an earlier one.
    criticalErrorPending = 0;
    DosFind find;
    int err = dos_find_first(root, DOS_ATTR_DIRECTORY, &find);
    // A root without entries also fails, but raises no critical error, so it still counts as a
    // drive with a disk.
    if (err == 0 || !criticalErrorPending) return true;
    if (criticalErrorCode == 2) {
      criticalErrorPending = 0;
      return false;
    }
    if (!check_disk_error(err, 0)) return true;
  }
}

// A hit may be a remembered failure, so callers have to look at whether the entry's directory is
// empty.
const LocateCacheEntry* cached_locate(const char* name) {
  for (const LocateCacheEntry* e = g_locateCache; e; e = e->next)
    if (same_word(e->name.c_str(), name)) return e;
  return nullptr;
}

void remember_locate(const char* name) {
  // Longer names are not kept: they are searched again each time, which
  // costs a second search but never answers for a different name.
  if (strlen(name) > LOCATE_NAME_MAX) return;
  if (!g_locateCacheHooked) {
    register_exit_hook(free_locate_cache);
    g_locateCacheHooked = true;
  }
  LocateCacheEntry* e = static_cast<LocateCacheEntry*>(malloc(sizeof(LocateCacheEntry)));
  if (!e) out_of_memory_exit();
  e->next = nullptr;
  e->name.assign(name);
  // The result is taken from g_state, not from a parameter, so this must run after search_drive
  // and before anything else changes locateDir. A failed search has left it empty, and that is
  // remembered too.
  e->directory.assign(g_state.locateDir.c_str());
  LocateCacheEntry** end = &g_locateCache;
  while (*end) end = &(*end)->next;
  *end = e;
}

void set_locate_result(const char* directory) {
  g_state.locateDir.assign(directory);
  // An empty directory starts with the zero byte, so the drive text becomes empty as well; this is
  // how a remembered failure clears both variables.
  char drive[2] = {directory[0], 0};
  g_state.locateDrive.assign(drive);
}

// d + "\" + name when it fits a path; false otherwise.
bool join_path(PathText* out, const char* directory, const char* name) {
  return out->assign(directory) && out->append("\\") && out->append(name);
}

// ---- Comparisons.

enum Operator { OP_NONE, OP_EQ, OP_NE, OP_LT, OP_LE, OP_GT, OP_GE };

template <typename T>
bool apply_operator(Operator op, T a, T b) {
  switch (op) {
    case OP_EQ: return a == b;
    case OP_NE: return a != b;
    case OP_LT: return a < b;
    case OP_LE: return a <= b;
    case OP_GT: return a > b;
    case OP_GE: return a >= b;
    default: return false;
  }
}

// ---- VIDEO.

int adapter_class(uint8_t adapter) {
  // Puts the adapter codes on the same scale as required_video_class. A code not listed gives -1,
  // which test_video answers with true.
  switch (adapter) {
    case 0x01:
    case 0x20: return 0;
    case 0x02:
    case 0x42: return 1;
    case 0x04:
    case 0x44: return 2;
    case 0x08:
    case 0x10:
    case 0x48: return 3;
    default: return -1;
  }
}

// The first row that covers all three numbers wins, so the rows must stay in rising order of
// class. 4 colours at 640 by 200 fail the first four rows and are taken by {16, 640, 350, 2},
// giving 2.
int required_video_class(int colours, int width, int height) {
  struct Row {
    int colours, width, height, required;
  };
  static const Row kRows[] = {
      {2, 720, 350, 0},  {2, 640, 200, 1},  {4, 320, 200, 1},   {16, 320, 200, 2},
      {16, 640, 350, 2}, {16, 640, 480, 3}, {256, 320, 200, 3},
  };
  for (const Row& r : kRows)
    if (colours <= r.colours && width <= r.width && height <= r.height) return r.required;
  // One more than adapter_class can return, so for a known adapter ">" fails and "<" holds.
  return 4;
}

// ---- DOSVER: words end at these, and these are skipped between words.
bool is_dosver_separator(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == '(' || c == ')';
}

// Reads on to the end of the word even when out is full, so a long word is cut but its rest is not
// taken for the next one. '=' ends a word without being a separator, which leaves it for the
// operator test.
const char* dosver_word(const char* p, char* out, size_t capacity) {
  size_t n = 0;
  while (*p && !is_dosver_separator(*p) && *p != '=') {
    if (n + 1 < capacity) out[n++] = *p;
    ++p;
  }
  out[n] = 0;
  return p;
}

const char* skip_dosver_separators(const char* p) {
  while (*p && is_dosver_separator(*p)) ++p;
  return p;
}

}  // namespace

bool test_isfile(const char* text) {
  g_state.scratchText.assign(text ? text : "");
  char* path = g_state.scratchText.data();
  remove_final_line_feed(path);
  remove_chars(path, "()");
  substitute_path(path);
  size_t n = strlen(path);
  // A path ending in a backslash cannot be looked up as a name, so the question becomes whether
  // that directory holds an entry.
  if (n && path[n - 1] == '\\') g_state.scratchText.append("*.*");
  DosFind find;
  // The directory attribute adds directories to the ordinary files of a DOS search, so the name of
  // a directory passes too.
  return dos_find_first(path, DOS_ATTR_DIRECTORY, &find) == 0;
}

// Looks for name in the tree below root, which comes without a backslash ("C:") because join_path
// adds one. Success leaves the directory and drive in g_state; failure leaves both empty.
bool search_drive(const char* root, const char* name) {
  g_state.locateDir.clear();
  g_state.locateDrive.clear();
  empty_queue();
  forget_visited();
  if (!drive_has_disk(root[0])) return false;
  queue_directory(root);
  bool found = false;
  while (g_queueHead && !found) {
    QueuedDirectory* d = g_queueHead;
    PathText pattern;
    DosFind find;
    // The directory's own files are tried before its subdirectories are listed. Attribute 0 keeps
    // directories out of the match, so a directory called like the wanted file does not end the
    // search.
    if (join_path(&pattern, d->path, name) && find_first_checked(pattern.c_str(), 0, &find) == 0) {
      set_locate_result(d->path);
      found = true;
      break;
    }
    if (join_path(&pattern, d->path, "*.*") &&
        find_first_checked(pattern.c_str(), DOS_ATTR_DIRECTORY, &find, true) == 0) {
      do {
        // The "." and ".." entries must not be queued. In this do-while a continue goes to
        // dos_find_next, so skipping an entry still moves the search on.
        if (!(find.attributes & DOS_ATTR_DIRECTORY) || find.name[0] == '.') continue;
        DirectoryId id;
        dos_find_identity(&find, &id.device, &id.inode);
        if (!first_visit(id)) continue;
        // Directories too deep for a path are not descended into.
        PathText sub;
        PathText probe;
        if (join_path(&sub, d->path, find.name) && join_path(&probe, sub.c_str(), "*.*")) queue_directory(sub.c_str());
      } while (dos_find_next(&find) == 0);
    }
    // Unlinked only now, because queue_directory may have hung new nodes on this one while it was
    // the tail. If it was also the last, the tail must be cleared, or the next append would write
    // into freed memory.
    g_queueHead = d->next;
    if (!g_queueHead) g_queueTail = nullptr;
    free(d);
  }
  // After a hit the loop was left with the current node still at the head, so it is freed here
  // together with the rest.
  empty_queue();
  forget_visited();
  return found;
}

bool test_locate(const char* text) {
  g_state.scratchText.clear();
  g_state.scratchText.assign(text ? text : "");
  remove_final_line_feed(g_state.scratchText.data());
  remove_chars(g_state.scratchText.data(), "()\"");
  // The window below may use the shared text: work on a copy.
  char name[TEXT_LINE_SIZE];
  copy_text(name, sizeof name, g_state.scratchText.c_str());
  char* drivePart = strchr(name, ',');
  if (drivePart) *drivePart++ = 0;
  // Only a single letter picks a drive: "FOO.EXE,d" searches D alone. Without a drive part, or
  // with a longer one, the loop over the drives below is used.
  char driveLetter = (drivePart && strlen(drivePart) == 1) ? upper(drivePart[0]) : 0;

  // A known name is answered without drawing the window or touching a disk, and the LOCATE
  // variables are set as a fresh search would set them.
  if (const LocateCacheEntry* e = cached_locate(name)) {
    set_locate_result(e->directory.c_str());
    return !e->directory.empty();
  }

  restore_background(1, 1, 80, 25);
  draw_title_line();
  draw_bottom_line("");
  draw_window(WINDOW_SINGLE, 20, 9, 40, 7, g_state.colors.windowBg, g_state.colors.windowFg, nullptr);
  const char* prompt = prompt_text(PROMPT_LOCATE);
  // Centres the prompt in the 40-column window: 20 characters start at (40 - 20) / 2 + 1 = 11. A
  // prompt wider than the window would start left of it and is moved to column 1.
  int column = (40 - int(strlen(prompt))) / 2 + 1;
  put_text(column < 1 ? 1 : column, 3, prompt);

  // A search that never runs (no drive to look at) must not report what an
  // earlier LOCATE found.
  g_state.locateDir.clear();
  g_state.locateDrive.clear();
  bool found = false;
  if (driveLetter) {
    char root[3] = {driveLetter, ':', 0};
    found = search_drive(root, name);
  } else {
    uint8_t remembered = dos_get_drive();
    char sourceDrive = upper(g_state.sourceDrive[0]);
    // Counts from 1 for A, so 3 is C and the floppy letters are left out, while the DOS drive
    // calls count from 0; hence the drive - 1 below.
    for (int drive = 3; drive <= 26 && !found; ++drive) {
      char letter = char('A' + drive - 1);
      if (letter == sourceDrive) continue;
      // Selecting a drive that does not exist leaves the current one unchanged, so reading it back
      // shows whether the letter is valid. The old drive is restored before the search, whatever
      // the outcome.
      dos_set_drive(uint8_t(drive - 1));
      bool selected = dos_get_drive() == drive - 1;
      dos_set_drive(remembered);
      if (!selected) continue;
      char root[3] = {letter, ':', 0};
      found = search_drive(root, name);
    }
  }

  restore_background(20, 9, 40, 7);
  remember_locate(name);
  return found;
}

// Compares an amount in KB with the memory named by the word after it: none for the whole machine,
// LOWER, EXTENDED or EXPANDED. Another word, a missing operator or an amount of 0 is a script
// error.
bool test_memory(const char* text) {
  char condition[CONDITION_SIZE];
  copy_condition(condition, text);
  remove_final_line_feed(condition);
  const char* op = strpbrk(condition, "<>");
  if (!op) script_error();
  const char* p = op + 1;
  uint32_t amount = 0;
  bool digits = false;
  for (; is_digit(*p); ++p) {
    digits = true;
    // Stops taking digits from 65536 on, so the largest result is 65535 * 10 + 9 and cannot
    // overflow.
    if (amount < 0x10000) amount = amount * 10 + uint32_t(*p - '0');
  }
  if (!digits || amount == 0) script_error();

  uint32_t value = 0;
  if (*p == 0) {
    // CMOS registers 17h and 18h hold the low and high byte of the extended memory in KB. Bytes
    // 00h and 0Ch give 3072, and with the first megabyte 4096; when both are 0, the conventional
    // memory is the total.
    port_out(0x70, 0x17);
    uint32_t low = port_in(0x71);
    port_out(0x70, 0x18);
    uint32_t high = port_in(0x71);
    uint32_t extended = low | high << 8;
    value = extended != 0 ? 1024 + extended : bios_conventional_kb();
  } else if (*p == ',' && same_word(p + 1, "LOWER")) {
    uint32_t conventional = bios_conventional_kb();
    // Segments count 16-byte paragraphs, 64 to the KB. A program segment prefix at 1000h has 64 KB
    // below it, so 640 KB of conventional memory leave 576.
    uint32_t below = dos_psp_segment() / 64u;
    value = conventional > below ? conventional - below : 0;
  } else if (*p == ',' && same_word(p + 1, "EXTENDED")) {
    value = xms_present() ? xms_free_kb() : bios_extended_kb();
  } else if (*p == ',' && same_word(p + 1, "EXPANDED")) {
    int16_t handle = -1;
    // EMMXXXX0 is the device name of the expanded memory manager. The pages are asked for only
    // when it opens; otherwise value stays 0. A page is 16 KB.
    if (dos_open("EMMXXXX0", DOS_OPEN_READ, &handle) == 0) {
      dos_close(handle);
      value = uint32_t(ems_unallocated_pages()) * 16u;
    }
  } else {
    script_error();
  }
  // ">" includes equality, which makes "<" its exact opposite: with 640 KB, ">640" holds and
  // "<640" does not.
  return *op == '>' ? value >= amount : value < amount;
}

// Compares a command-line option with the value after the operator, the option standing on the
// left: "<5" asks whether the option is below 5. The operator must be the first character.
bool test_option(const char* text, const char* option) {
  const char* p = text ? text : "";
  Operator op = OP_NONE;
  if (*p == '=') {
    op = OP_EQ;
    ++p;
  } else if (*p == '<') {
    ++p;
    if (*p == '=') op = OP_LE, ++p;
    else if (*p == '>') op = OP_NE, ++p;
    else op = OP_LT;
  } else if (*p == '>') {
    ++p;
    if (*p == '=') op = OP_GE, ++p;
    else op = OP_GT;
  } else {
    script_error();
  }
  PathText value;
  size_t n = strcspn(p, " \t\r\n,=");
  value.assign(p, n);
  // Numbers are compared by value when both sides start with a digit, so 10 is above 9; as texts
  // "10" would sort before "9".
  if (is_digit(option[0]) && is_digit(value[0])) return apply_operator(op, read_long(option), read_long(value.c_str()));
  return apply_operator(op, compare_nocase(option, value.c_str()), 0);
}

bool test_video(const char* text) {
  char condition[CONDITION_SIZE];
  copy_condition(condition, text);
  remove_final_line_feed(condition);
  const char* op = strpbrk(condition, "<>");
  if (!op) script_error();
  // A number left out stays -1 and fits under every limit in the table, so it puts no demand on
  // the adapter.
  int16_t numbers[3] = {-1, -1, -1};
  const char* p = op + 1;
  for (int i = 0; i < 3 && *p; ++i) {
    // Saturated: any number past the table's limits needs the top class,
    // and a wrapped one would pass for a small mode.
    int16_t v = 0;
    for (; is_digit(*p); ++p) v = v > (INT16_MAX - 9) / 10 ? int16_t(INT16_MAX) : int16_t(v * 10 + (*p - '0'));
    numbers[i] = v;
    // Whatever character ends a number serves as the separator: ">16,640,480" and ">16,640x480"
    // both ask for class 3.
    if (*p) ++p;  // the character that ended the number
  }
  int required = required_video_class(numbers[0], numbers[1], numbers[2]);
  uint8_t adapter = 0, monitor = 0;
  console_video_config(&adapter, &monitor);
  int have = adapter_class(adapter);
  // An unknown adapter passes with either operator, so the script is not held back by a display it
  // cannot judge.
  if (have < 0) return true;
  return *op == '>' ? have >= required : have < required;
}

bool test_search(const char* text) {
  // Cleared first, so that a search that fails leaves no values of an earlier one behind.
  g_state.searchLeft.clear();
  g_state.searchRight.clear();
  g_state.searchText.clear();
  char condition[CONDITION_SIZE];
  copy_condition(condition, text);
  if (char* open = strchr(condition, '(')) *open = ' ';
  if (char* close = strchr(condition, ')')) *close = ' ';

  char what[PATH_SIZE], file[PATH_SIZE], prefix[PATH_SIZE];
  char* p = read_quoted(what, sizeof what, condition);
  if (!what[0]) return false;
  char* after = read_quoted(file, sizeof file, p);
  // The file name may stand with or without quotes; the plain word is tried from the same position
  // p when no quoted text was read.
  if (!file[0]) after = read_word(file, sizeof file, p);
  if (!file[0]) return false;
  read_quoted(prefix, sizeof prefix, after);
  substitute_path(file);
  substitute_variables(what);

  DosFile* f = dos_fopen(file, "r");
  if (!f) return false;
  char line[SEARCH_LINE_MAX + 1];
  long number = 0;
  bool found = false;
  while (dos_fgets(line, sizeof line, f)) {
    // Counted before the prefix test, so lines that are passed over for their start count as well.
    ++number;
    if (prefix[0] && !starts_with_word(line, prefix)) continue;
    remove_final_line_feed(line);
    const char* match = find_nocase(line, what);
    if (!match) continue;
    char numberText[24];
    snprintf(numberText, sizeof numberText, "%ld", number);
    g_state.searchText.assign(numberText);
    // Longer halves are cut to the variables' capacity.
    g_state.searchLeft.assign(line, size_t(match - line));
    g_state.searchRight.assign(match + strlen(what));
    found = true;
    break;
  }
  dos_fclose(f);
  return found;
}

bool test_dosver(const char* text) {
  const char* p = text ? text : "";
  char word[PATH_SIZE];
  p = dosver_word(p, word, sizeof word);  // a leading word, ignored
  p = skip_dosver_separators(p);
  Operator op = OP_NONE;
  // The two-character operators come before ">" and "<", or ">=" would be read as ">".
  if (p[0] == '=' && p[1] == '=') op = OP_EQ, p += 2;
  else if (p[0] == '=') op = OP_EQ, p += 1;
  else if (p[0] == '>' && p[1] == '=') op = OP_GE, p += 2;
  else if (p[0] == '<' && p[1] == '=') op = OP_LE, p += 2;
  else if (p[0] == '<' && p[1] == '>') op = OP_NE, p += 2;
  else if (p[0] == '>') op = OP_GT, p += 1;
  else if (p[0] == '<') op = OP_LT, p += 1;
  else script_error();
  while (*p == '<' || *p == '>' || *p == '=') ++p;
  p = dosver_word(p, word, sizeof word);
  Decimal version = g_state.dosVersion;
  // A range includes both ends: "=range(3.3,5.0)" holds for 3.3 as well as for 5.0.
  if (op == OP_EQ && same_word(word, "range")) {
    char low[PATH_SIZE], high[PATH_SIZE];
    p = dosver_word(skip_dosver_separators(p), low, sizeof low);
    dosver_word(skip_dosver_separators(p), high, sizeof high);
    return read_real(low) <= version && version <= read_real(high);
  }
  return apply_operator(op, version, read_real(word));
}

// Returns 0 when the condition holds and 1 when it does not, the reverse of the bool tests above;
// evaluate_deferred_condition turns 1 into IF_FALSE.
int test_answer(const char* answer, const char* text) {
  char condition[CONDITION_SIZE];
  copy_condition(condition, text);
  char word[PATH_SIZE];
  char* p = read_word(word, sizeof word, condition);  // the name
  bool equal;
  if (p && p[0] == '=') {
    equal = true;
    ++p;
  } else if (p && p[0] == '<' && p[1] == '>') {
    equal = false;
    p += 2;
  } else {
    script_error();
  }
  p = skip_separators(p);
  if (*p == '"') {
    char quoted[PATH_SIZE];
    read_quoted(quoted, sizeof quoted, p);
    // Case counts here, unlike in test_option. For the answer "NO", <>"YES" gives same false and
    // equal false, which agree, so the result is 0.
    bool same = strcmp(answer, quoted) == 0;
    return same == equal ? 0 : 1;
  }
  p = read_word(word, sizeof word, p);
  if (!same_word(word, "range")) script_error();
  char low[PATH_SIZE], high[PATH_SIZE];
  p = read_word(low, sizeof low, p);
  read_word(high, sizeof high, p);
  // An answer that does not start with a number reads as 0, and so lies inside a range that
  // includes 0.
  Decimal a = read_real(answer);
  bool inside = read_real(low) <= a && a <= read_real(high);
  // "<>" before range asks for an answer outside it.
  return inside == equal ? 0 : 1;
}

// Drops the remembered results too, so the first LOCATE of a new run searches the disks again.
void reset_conditions() {
  free_locate_cache();
  release_queue();
  release_visited();
}

namespace {

// The position in this list is the case number in evaluate_condition and the base of its kind
// value, so an entry cannot be moved or inserted without changing both.
const char* const kConditionNames[] = {
    "ISFILE", "LOCATE", "MEMORY", "$SYSTEM$", "$SYS2$", "$SYS3$", "VIDEO",  "SEARCH",
    "GROUP",  "$ASK1$", "$ASK2$", "$ASK3$",   "$ASK4$", "$ASK5$", "DOSVER",
};
// Subtracting CONDITION_GROUP gives the kind: GROUP is 8 - 8 = 0, and $ASK1$ to $ASK5$ are 1 to 5.
enum { CONDITION_GROUP = 8, CONDITION_ASK5 = 13 };

void add_deferred_line(DeferredBlock* block, const char* text) {
  if (block->lineCount >= MAX_DEFERRED_LINES) script_error();
  if (!block->lines.resize(block->lineCount + 1)) table_out_of_memory();
  LineText line;
  line = text;
  block->lines.put(block->lineCount++, line);
}

}  // namespace

// Starts the block for an IF whose outcome depends on later answers. skipped_by_if adds the
// following script lines to the newest block, so this must run before the state becomes
// IF_DEFERRED.
void create_deferred_block(const char* value) {
  InstallState& s = g_state;
  if (s.deferredBlockCount >= MAX_DEFERRED_BLOCKS) script_error();
  DeferredBlock* block = static_cast<DeferredBlock*>(calloc(1, sizeof(DeferredBlock)));
  if (!block) table_out_of_memory();
  block->firstLineNumber = s.scriptLineNumber;
  s.deferredBlocks[s.deferredBlockCount++] = block;
  ensure_list_exit_hook();
  // The caller passes only the condition, so the IF keyword is put back; the other lines of the
  // block are stored whole.
  LineText first;
  first = "IF ";
  first.append(value);
  strip_line_end(first.data());
  add_deferred_line(block, first.c_str());
}

// Tells whether the current script line is to be passed over, and moves the IF state on at ELSE
// and ENDIF. Those closing lines return true themselves, so normal running resumes with the line
// after them.
bool skipped_by_if(const char* keyword) {
  InstallState& s = g_state;
  switch (s.ifState) {
    case IF_FALSE:
      if (same_word(keyword, "ELSE") || same_word(keyword, "ENDIF")) s.ifState = IF_NORMAL;
      return true;
    case IF_SKIP_TO_ENDIF:
      // ELSE has no effect in this state, unlike under IF_FALSE, where it starts the lines to be
      // run.
      if (same_word(keyword, "ENDIF")) s.ifState = IF_NORMAL;
      return true;
    case IF_DEFERRED:
      // Stored before the keyword is looked at, so the ENDIF becomes the last line of the block.
      add_deferred_line(s.deferredBlocks[s.deferredBlockCount - 1], s.scriptCurrentLine.c_str());
      if (same_word(keyword, "ENDIF")) s.ifState = IF_NORMAL;
      return true;
    default: return false;
  }
}

// Returns IF_NORMAL or IF_FALSE for a condition that can be tested now, IF_DEFERRED with its kind
// for GROUP and the ASK answers, and -1 when no known name starts the text. kind is left untouched
// except when deferring.
int evaluate_condition(const char* value, int* kind) {
  char copy[CONDITION_SIZE];
  size_t n = 0;
  // Blanks and tabs are dropped first, so "VIDEO > 16" and "VIDEO>16" are the same condition to
  // the tests.
  for (const char* p = value; p && *p && n + 1 < sizeof copy; ++p)
    if (*p != ' ' && *p != '\t') copy[n++] = *p;
  copy[n] = '\0';

  const InstallState& s = g_state;
  for (int i = 0; i < int(sizeof kConditionNames / sizeof kConditionNames[0]); ++i) {
    if (!starts_with_word(copy, kConditionNames[i])) continue;
    const char* rest = copy + strlen(kConditionNames[i]);
    bool result;
    switch (i) {
      case 0: result = test_isfile(rest); break;
      case 1: result = test_locate(rest); break;
      case 2: result = test_memory(rest); break;
      case 3: result = test_option(rest, s.systemArg.c_str()); break;
      case 4: result = test_option(rest, s.sys2Arg.c_str()); break;
      case 5: result = test_option(rest, s.sys3Arg.c_str()); break;
      case 6: result = test_video(rest); break;
      case 7: result = test_search(rest); break;
      case 14: result = test_dosver(rest); break;
      default:
        if (kind) *kind = i - CONDITION_GROUP;
        return IF_DEFERRED;
    }
    return result ? IF_NORMAL : IF_FALSE;
  }
  return -1;
}

// Settles a condition that evaluate_condition put off, with the kind it gave: 1 to 5 compare that
// question's answer, and the rest is read as a list of group numbers.
int evaluate_deferred_condition(char* value, int kind) {
  InstallState& s = g_state;
  if (kind >= 1 && kind <= CONDITION_ASK5 - CONDITION_GROUP)
    return test_answer(s.askAnswer[kind - 1].c_str(), value ? value : "") ? IF_FALSE : IF_NORMAL;

  char copy[CONDITION_SIZE];
  size_t n = 0;
  for (const char* p = value; p && *p && n + 1 < sizeof copy; ++p)
    if (*p != ' ' && *p != '\t') copy[n++] = *p;
  copy[n] = '\0';
  strip_line_end(copy);
  const char* p = strchr(copy, '=');
  if (!p || !p[1]) script_error();
  ++p;
  for (;;) {
    bool found;
    int32_t number = parse_number(p, &found);
    // The range check has to come first, since number is the index into itemOfGroupNumber; a
    // negative entry there means the number belongs to no item.
    if (!found || number < 1 || number > 99 || s.itemOfGroupNumber[number] < 0) script_error();
    // One selected item is enough. For "GROUP=3,7" with only 7 selected, the first round moves on
    // to the comma and the second returns IF_NORMAL; numbers after a selected one are not looked
    // at.
    if (s.itemSelected[s.itemOfGroupNumber[number]]) return IF_NORMAL;
    p = strchr(p, ',');
    if (!p) return IF_FALSE;
    ++p;
  }
}
