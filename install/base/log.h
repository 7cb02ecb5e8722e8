// The install log (install.log in the destination directory), the record
// of changes for the uninstall program.
#pragma once
#include "install/base/log_grammar.h"

// Fixes logPath and writes the DEFAULTDIR line.
void start_log();
// 1 when the entry reached the file, else 0.
int append_log_entry(const char* text);

// Entries of a change not yet made are held back: from hold_log_entries
// on, append_log_entry keeps them in memory (and answers 1) until
// release_log_entries writes them in order or drops them, so that an
// edit that could not be written is not logged as done.
void hold_log_entries();
void release_log_entries(bool write);
