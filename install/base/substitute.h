// Expansion of the $...$ script variables. `text` is a buffer of at least
// 120 characters; a result over 119 characters ends the program.
#pragma once

void substitute_variables(char* text);
void substitute_variable(char* text, const char* name, const char* value);

// Removes backslashes at the end of a directory value, except the one of a
// drive root ("C:\"), so that "$DEFAULTDIR$\DATA" stays one path.
void trim_directory(char* path);
