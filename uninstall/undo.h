// Undoing what install.log records, in the order that keeps a half-done
// uninstall harmless: text-file lines, renames back, files, the log, then
// directories (last created first, only when empty).
#pragma once
#include "uninstall/log_reader.h"

// What could not be undone, one text each ("C:\APP\X.DAT (not found)"),
// kept at their length one after another: a big installation may leave
// hundreds.
struct LeftInPlace {
  char* texts = nullptr;
  size_t used = 0, room = 0;
  int count = 0;
  int kept = 0;  // the first `kept` have their text; memory ran out for the rest
};
void free_left_in_place(LeftInPlace& left);
// The kept texts in order: the one at *at (0 for the first), moving *at
// past it; nullptr past the last.
const char* next_left_text(const LeftInPlace& left, size_t* at);

// Called before each step: what is being done and to which path, with
// the steps done so far and the total.
using UndoProgress = void (*)(const char* action, const char* path, int done, int total);

// Undoes every entry of the log read from logPath (which is removed when
// everything else has been tried). Returns the number of items left in
// place; 0 means the installation is gone.
int undo_installation(const UninstallLog& log, const char* logPath, UndoProgress progress, LeftInPlace& left);
