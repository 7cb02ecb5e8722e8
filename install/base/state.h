// The one record of everything the script set and the user chose, with the
// row types of its tables. Every part of install reads and writes g_state
// directly.
#pragma once
#include <stdint.h>

#include "install/base/decimal.h"
#include "install/base/text.h"
#include "platform/far_table.h"

// Capacities of the tables.
enum {
  TEXT_BLOCK_LINES = 25,  // lines of a text section
  TEXT_LINE_SIZE = 200,   // one text line, with the NUL
  PATH_SIZE = 120,        // paths and script texts, with the NUL
  MAX_GROUPS = 16,
  MAX_GROUP_ITEMS = 16,  // items in one group
  MAX_ITEMS = 100,       // items over all groups, and group numbers 0-99
  MAX_POP_MESSAGES = 16,
  MAX_DEFERRED_BLOCKS = 50,
  MAX_DEFERRED_LINES = 50,
  MAX_FILE_GROUPS = 12,    // GROUP= numbers of one FILE line
  MAX_FILE_ROWS = 399,     // FILE and INSERTDISK rows
  MAX_LINE_ROWS = 546,     // rows of each AUTOEXEC/CONFIG line array
  SCRIPT_LINE_SIZE = 162,  // line buffer; a line holds at most 160 + NUL
  ASK_COUNT = 5,
};

using PathText = Text<PATH_SIZE>;
using LineText = Text<TEXT_LINE_SIZE>;

// The rows of a text section, out of the data segment: full sections fill
// more than a 16-bit program's heap has.
using TextRows = FarRows<LineText>;

// A text collected between a begin and an end keyword.
struct TextBlock {
  int16_t lineCount;  // 0 = block absent
  int16_t maxWidth;   // length of the longest line
  TextRows text;      // up to TEXT_BLOCK_LINES rows
};

struct PopMessage {
  int16_t lineCount;
  int16_t maxWidth;
  int16_t popId;  // number given on the POPMESSAGE line
  TextRows text;  // up to TEXT_BLOCK_LINES rows
};

struct GroupEntry {
  int16_t itemCount;                    // items in this group
  int16_t itemLine[MAX_GROUP_ITEMS];    // line of each item within text
  int16_t itemColumn[MAX_GROUP_ITEMS];  // index of its "[" minus 1
  int16_t lineCount;
  int16_t maxWidth;
  TextRows text;  // up to TEXT_BLOCK_LINES rows
  uint8_t exclusive;
  int16_t parentNumber;  // -1 = a top-level group
  int16_t firstItem;     // first item index of the group
  int16_t endItem;       // item index after its last item
};

enum { FILE_KIND_FILE = 0, FILE_KIND_DISK = 1 };
enum { COMPRESSION_NONE = 0, COMPRESSION_PKWARE = 1, COMPRESSION_SELF_EXTRACT = 2 };
enum { OVERWRITE_NO = 0, OVERWRITE_YES = 1, OVERWRITE_ASK = 2, OVERWRITE_NEW = 3 };

// One FILE or INSERTDISK line.
struct FileEntry {
  int16_t kind;
  int16_t compression;
  int16_t overwrite;
  int16_t groupItems[MAX_FILE_GROUPS];  // item indexes, -1 = unused slot
  uint16_t attributes;                  // A 0x20, H 0x02, R 0x01, S 0x04
  PathText name;                        // file name, or the disk's label
  PathText* checkFile;                  // INSERTDISK: volume label to check
  int16_t popId;                        // -1 = no pop-up message
  PathText* sourceName;                 // SOURCE= name on the install disk
  int16_t noDisplay;
};

// An IF block whose condition depends on answers not yet given.
struct DeferredBlock {
  int16_t lineCount;
  int16_t firstLineNumber;  // script line of its IF
  TextRows lines;           // "IF cond", then the raw lines; up to MAX_DEFERRED_LINES
};

// The file table and the AUTOEXEC/CONFIG line arrays: far tables, each
// of them near 64 KB when full.
using FileRows = FarRows<FileEntry>;
using LineRows = FarRows<PathText>;

struct RenameItem {
  RenameItem* next;
  PathText oldName;
  PathText newName;
};

// Node of deleteList and runAtExitList; text lies in the same block.
struct TextNode {
  TextNode* next;
  char* text;
};

// One ADDTEXT line; the three texts lie in the same block as the record.
struct AddTextItem {
  AddTextItem* next;
  int16_t replace;
  char* file;
  char* position;
  char* text;
};

enum PromptIndex {
  PROMPT_AUTOEXEC = 0,
  PROMPT_BAD_DRIVE,
  PROMPT_CONFIG,
  PROMPT_COPY_FILE,
  PROMPT_CPU,
  PROMPT_ENTER_KEY,
  PROMPT_ESC,
  PROMPT_F2_KEY,
  PROMPT_FILE_EXIST,
  PROMPT_INSERT_DISK,
  PROMPT_LOCATE,
  PROMPT_NO_GROUP,
  PROMPT_NO_SPACE,
  PROMPT_PRESS_KEY,
  PROMPT_PRESS_KEY_QUIT,
  PROMPT_QUIT,
  PROMPT_REBOOT,
  PROMPT_YES_NO,
  PROMPT_READ_ME,
  PROMPT_FILE_NOT_FOUND,
  PROMPT_COUNT
};

struct PromptRow {
  const char* name;  // its keyword in the script
  LineText text;
};

struct PromptTable {
  PromptRow rows[PROMPT_COUNT];
};

struct ColorScheme {
  int16_t titleBg, titleFg;
  int16_t bottomBg, bottomFg;
  int16_t screenBg, screenFg;
  int16_t windowBg, windowFg;
  int16_t alertBg, alertFg;
  int16_t promptBg, promptFg;
};

// Flag bits of defaultDirFlags, dir2Flags, dir3Flags.
enum { DIR_NOASKDRIVE = 1, DIR_NOASKDIR = 2, DIR_NOT_DECLARED = 4 };

// ifState: how the reader and the keyword handler take the next line.
enum {
  IF_NORMAL = 0,         // lines count
  IF_FALSE = 1,          // skipped up to ELSE or ENDIF
  IF_SKIP_TO_ENDIF = 2,  // skipped up to ENDIF
  IF_DEFERRED = 3,       // stored up to ENDIF, decided after the questions
};

// autoexecMode, configMode: whether and how the system file is edited.
enum { SYSTEM_EDIT_NONE = 0, SYSTEM_EDIT_YES = 1, SYSTEM_EDIT_ASK = 2 };

// compressionKind: the archiver behind COMPRESSION.
enum { ARCHIVER_PKWARE = 0, ARCHIVER_LHA = 1 };

struct InstallState {
  // Script reading.
  int16_t scriptLineNumber;
  Text<SCRIPT_LINE_SIZE> scriptCurrentLine;
  int16_t ifState;  // IF_NORMAL ... IF_DEFERRED
  DeferredBlock* deferredBlocks[MAX_DEFERRED_BLOCKS];
  int16_t deferredBlockCount;
  int16_t scriptLoaded;
  int16_t fileParseIndex;

  // Directories, names and texts.
  PathText sourceDir;
  Text<2> sourceDrive;
  PathText defaultDir;
  Text<2> destDrive;
  PathText dir2, dir3;
  LineText defaultDirPrompt, dir2Prompt, dir3Prompt;
  uint8_t defaultDirFlags, dir2Flags, dir3Flags;
  PathText locateDir;
  Text<2> locateDrive;
  PathText searchLeft, searchRight, searchText;
  PathText systemArg, sys2Arg, sys3Arg;
  PathText askAnswer[ASK_COUNT];
  LineText askPrompt[ASK_COUNT];
  PathText readmeFile;
  Text<320> titleText;
  PathText runAtStart;
  LineText scratchText;
  PathText introScreenFile;
  int16_t introScreenDelay;
  LineText uninstallBeginPrompt;
  LineText uninstallEndPrompt;
  LineText uninstallTitle;
  Text<80> screenFillText;

  // Settings.
  int16_t minCpuType;
  int16_t overwriteDefault;
  int16_t autoexecMode;  // SYSTEM_EDIT_NONE, _YES or _ASK
  int16_t addPathInstallDir;
  int16_t configMode;  // SYSTEM_EDIT_NONE, _YES or _ASK
  int16_t buffersMin, filesMin;
  int16_t autoexecAddCount, configAddCount, addPathCount;
  int16_t shareRequested;
  int32_t shareFileSpace, shareLocks;
  ColorScheme colors;
  int16_t screenFillOffset;
  int16_t borderOff;
  int16_t compressionKind;  // ARCHIVER_PKWARE or ARCHIVER_LHA
  int32_t minDiskSpace;
  int32_t progressBarTotal;
  int16_t uninstallEnabled;
  uint8_t rebootPrompt;
  int16_t yesKey, noKey;
  PromptTable prompts;
  Decimal dosVersion;
  int16_t savedCursorShape;
  int16_t anyCompressed;
  int32_t progressTotal, progressDone;
  int32_t freeSpace;
  int16_t childConsoleActive;
  Text<128> logPath;
  Text<1000> logPending;
  int16_t logWritten;
  int16_t editUnwritten;  // a file edit could not be written: the run ends with status 1

  // Tables.
  FileRows files;  // fileCount rows
  int16_t fileCount;
  GroupEntry groups[MAX_GROUPS];
  int16_t groupCount;
  int16_t itemCount;
  int16_t itemOfGroupNumber[MAX_ITEMS];  // group number -> item, -1 = none
  int32_t groupNumberSpace[MAX_ITEMS];   // -1 = no size given
  int16_t itemSelected[MAX_ITEMS];
  int32_t itemSpace[MAX_ITEMS];
  PopMessage popMessages[MAX_POP_MESSAGES];
  int16_t popMessageCount;
  TextBlock firstScreen, lastScreen, exitMessage;
  LineRows autoexecAddLines;                            // autoexecAddCount rows
  LineRows addPathLines;                                // addPathCount rows
  LineRows configAddLines;                              // configAddCount rows
  int16_t autoexecAddFill, addPathFill, configAddFill;  // next row to fill
  AddTextItem* addTextList;
  RenameItem* renameList;
  TextNode* deleteList;
  TextNode* runAtExitList;
};

extern InstallState g_state;

// The prompt's current text.
inline const char* prompt_text(int index) { return g_state.prompts.rows[index].text.c_str(); }

// Frees what a previous run allocated, then sets the record to its start
// values (zero apart from the defaults).
void reset_install_state();
// The file table (with each row's checkFile and sourceName), the text
// blocks of the screens, groups and pop-up messages, and the line arrays.
void free_file_table();
void free_text_blocks();
void free_install_tables();
// The lists and deferred blocks; freed by an exit hook, and by reset.
void free_install_lists();
void free_deferred_blocks();
// Registers that exit hook once; called by every list insertion.
void ensure_list_exit_hook();
