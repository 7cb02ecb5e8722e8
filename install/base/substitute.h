// Expansion of the $...$ script variables. `text` is a buffer of at least
// 120 characters; a result over 119 characters ends the program.
#pragma once

void substitute_variables(char* text);
void substitute_variable(char* text, const char* name, const char* value);

// One backslash where a formed path has two or more in a row after its
// drive: a directory value ending in a backslash, joined to a name that
// starts with one ("C:\APP\\DATA"), names C:\APP\DATA. A leading pair
// without a drive (a network name) stays.
void tidy_path(char* path);
// For a text used as a path: its variables, then tidy_path.
void substitute_path(char* path);
