// Undoing what install.log records, in the order that keeps a half-done
// uninstall harmless: text-file lines, renames back, files, the log, then
// directories (last created first, only when empty).
#pragma once
#include "uninstall/log_reader.h"

// What could not be undone, one text each ("C:\APP\X.DAT (not found)").
struct LeftInPlace {
  Text<640>* items = nullptr;
  int count = 0;
  int capacity = 0;
};
void free_left_in_place(LeftInPlace& left);

// Called before each step: what is being done and to which path, with
// the steps done so far and the total.
using UndoProgress = void (*)(const char* action, const char* path, int done, int total);

// Undoes every entry of the log read from logPath (which is removed when
// everything else has been tried). Returns the number of items left in
// place; 0 means the installation is gone.
int undo_installation(const UninstallLog& log, const char* logPath, UndoProgress progress, LeftInPlace& left);
