// The install log (install.log in the destination directory), the record
// of changes for the uninstall program.
#pragma once

// Fixes logPath and writes the DEFAULTDIR line.
void start_log();
// 1 when the entry reached the file, else 0.
int append_log_entry(const char* text);
