/*
 * Holds the single g_state record, gives it its start values and releases what its tables and
 * lists own. The default values come from one function, used both for the initial value of g_state
 * and for each reset. Cleanup is split in two: tables and text blocks in one half, linked lists
 * and deferred blocks in the other. An exit hook covers only the second half, while a reset runs
 * both before it overwrites the record.
 */
#include "install/base/state.h"

#include <stdlib.h>

#include <initializer_list>

#include "platform/process.h"

namespace {
bool g_listHookRegistered;

// Indexed by PromptIndex and paired by position with kPromptDefaults, so all three must keep one
// order: entry 5 is PROMPT_ENTER_KEY, "EnterkeyPrompt" and the "[Enter] to continue" text. An
// entry left out still compiles, but shifts the later ones and leaves a null at the end.
const char* const kPromptNames[PROMPT_COUNT] = {
    "AutoExecPrompt", "BadDrivePrompt", "ConfigPrompt",  "CopyFilePrompt",  "CpuPrompt",
    "EnterkeyPrompt", "EscPrompt",      "F2KeyPrompt",   "FileExistPrompt", "InsertDiskPrompt",
    "LocatePrompt",   "NoGroupPrompt",  "NoSpacePrompt", "PressKeyPrompt",  "PressKeyQuitPrompt",
    "QuitPrompt",     "RebootPrompt",   "YesNoPrompt",   "ReadMePrompt",    "FileNotFoundPrompt",
};

const char* const kPromptDefaults[PROMPT_COUNT] = {
    "Do you wish this program to modify your AUTOEXEC.BAT?",
    // DOS's own words for a drive it cannot select, byte for byte as users
    // know them from the command line.
    ("Invalid drive spec"
     "ification."),
    "Do you wish this program to modify your CONFIG.SYS?",
    "Installing file:",
    "The program requires a processor no less than",
    " [Enter] to continue.  [Esc] to quit.",
    " [Esc] to quit.",
    " [Space] to toggle.  [F2] or [Enter] to continue.  [Esc] to quit.",
    "File exists. Overwrite (y/n)?",
    "Please insert",
    "Checking system, please wait...",
    "No group is selected.",
    "Not enough disk space on the destination drive for installation.",
    "Press any key to continue.",
    "Press any key to quit.",
    "Do you wish to quit (y/n)?",
    "Do you wish to reboot?",
    "Press Y for YES, N for NO.",
    " [Enter] to continue. [PgDn]=Next Page. [PgUp]=Prev Page. [ARROWS]=Scroll.",
    "File not found on the install disk:",
};

// Suits nodes that are one block with their texts inside, as one free() per node is all they get.
// The head ends up null, so a second call does nothing.
template <typename Node>
void free_list(Node*& head) {
  while (head) {
    Node* next = head->next;
    free(head);
    head = next;
  }
}

InstallState default_state();

}  // namespace

InstallState g_state = default_state();

void free_file_table() {
  InstallState& s = g_state;
  for (int i = 0; i < s.files.size(); ++i) {
    // A copy of the row, but its pointers are the table's own; they must be freed before the table
    // that holds them goes.
    FileEntry row = s.files.get(i);
    free(row.checkFile);
    free(row.sourceName);
  }
  s.files.free();
  s.fileCount = 0;
  s.fileParseIndex = 0;
}

void free_text_blocks() {
  InstallState& s = g_state;
  for (TextBlock* b : {&s.firstScreen, &s.lastScreen, &s.exitMessage}) {
    b->text.free();
    b->lineCount = 0;
    b->maxWidth = 0;
  }
  for (GroupEntry& g : s.groups) {
    g.text.free();
    g.lineCount = 0;
  }
  for (PopMessage& p : s.popMessages) {
    p.text.free();
    p.lineCount = 0;
  }
  for (LineRows* rows : {&s.autoexecAddLines, &s.addPathLines, &s.configAddLines}) rows->free();
}

void free_install_tables() {
  free_file_table();
  free_text_blocks();
}

void free_install_lists() {
  InstallState& s = g_state;
  free_list(s.addTextList);
  free_list(s.renameList);
  free_list(s.deleteList);
  free_list(s.runAtExitList);
  free_deferred_blocks();
}

void free_deferred_blocks() {
  InstallState& s = g_state;
  for (int i = 0; i < s.deferredBlockCount && i < MAX_DEFERRED_BLOCKS; ++i) {
    DeferredBlock* b = s.deferredBlocks[i];
    if (!b) continue;
    // free() runs no destructor, so the rows must be released before the block that refers to
    // them.
    b->lines.free();
    free(b);
    s.deferredBlocks[i] = nullptr;
  }
  s.deferredBlockCount = 0;
}

void ensure_list_exit_hook() {
  if (g_listHookRegistered) return;
  if (register_exit_hook([] {
        // Cleared first, so that a list insertion after the hook has run registers it again. A
        // failed registration also leaves the flag false, and the next insertion retries.
        g_listHookRegistered = false;
        free_install_lists();
      }) == 0)
    g_listHookRegistered = true;
}

void reset_install_state() {
  // Both calls must precede the assignment, which overwrites the pointers they follow.
  free_install_tables();
  free_install_lists();
  g_state = default_state();
}

namespace {

InstallState default_state() {
  InstallState s{};

  s.defaultDirFlags = 0;
  s.dir2Flags = DIR_NOT_DECLARED;
  s.dir3Flags = DIR_NOT_DECLARED;
  s.uninstallBeginPrompt = "Do you want this application removed from your system?";
  s.uninstallEndPrompt = "This application has been successfully removed from your system.";
  s.uninstallTitle = "UnInstall";
  s.screenFillText = "\xB0";

  s.minCpuType = 86;
  s.overwriteDefault = OVERWRITE_ASK;
  s.yesKey = 'y';
  s.noKey = 'n';
  // Each pair is background, then foreground: alerts get 4 and 7.
  s.colors = ColorScheme{7, 0, 7, 0, 7, 1, 1, 7, 4, 7, 3, 0};
  for (int i = 0; i < PROMPT_COUNT; ++i) {
    s.prompts.rows[i].name = kPromptNames[i];
    s.prompts.rows[i].text = kPromptDefaults[i];
  }

  // Zero is a valid group number and item index, so "none" has to be -1 here and below.
  for (GroupEntry& g : s.groups) g.parentNumber = -1;
  for (PopMessage& p : s.popMessages) p.popId = -1;
  for (int i = 0; i < MAX_ITEMS; ++i) {
    s.itemOfGroupNumber[i] = -1;
    s.groupNumberSpace[i] = -1;
  }
  return s;
}

}  // namespace
