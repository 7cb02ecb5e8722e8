// The script lexer. All operations work on a line held in a writable
// buffer; a position is a pointer into it, or nullptr when absent. A
// returned position may also point at the terminating NUL: either way
// nothing follows.
#pragma once
#include <cstddef>
#include <stdint.h>

bool is_separator(char c);
bool is_keyword_char(char c);
// In place; returns the value position or nullptr. The keyword is the text
// from the start of the buffer to the NUL it writes. The buffer must have
// room for one more character than the line holds (a line feed is added
// when the line has none).
char* split_keyword(char* line);
char* skip_separators(char* position);
// out has room for capacity characters including the NUL; longer words and
// texts are cut (the rest is still consumed).
char* read_word(char* out, size_t capacity, char* position);
char* read_quoted(char* out, size_t capacity, char* position);
void strip_line_end(char* text);

// The number at the start of text: blanks and tabs skipped, optional sign,
// decimal digits; *found tells whether there were digits. Saturates.
int32_t parse_number(const char* text, bool* found);

// Case-insensitive comparisons over ASCII letters only.
bool same_word(const char* a, const char* b);
bool starts_with_word(const char* text, const char* prefix);
