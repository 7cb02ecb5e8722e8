// The keyword handler of the script: section collection, IF/ELSE/ENDIF and
// the meaning of every keyword. Script errors do not return.
#pragma once
#include <stdint.h>

// One raw script line (line end included), of the second pass or of a
// replayed deferred block.
void handle_script_line(const char* line);

// AUTOEXEC and CONFIG values. Counting mode only counts the line rows
// (and records ASK, BUFFERMIN, FILEMIN, SHARE and a bare ADDPATH);
// storing mode fills the rows. value may be nullptr.
void parse_autoexec_value(char* value, bool counting);
void parse_config_value(char* value, bool counting);

// First-pass keywords.
void set_yes_no_keys(char* value);
void set_prompt_text(int index, char* value);
// The PromptTable row named by the keyword, or -1.
int find_prompt(const char* keyword);
// Keywords that are accepted and have no effect.
bool is_ignored_keyword(const char* keyword);
// Every keyword a script may hold, each once, by index from 0 (nullptr
// after the last): the ones with a handler, ASK1..ASK5, the colours,
// YESNOKEY, the prompt names and the ignored ones. instkit check knows
// the keywords from here, and a test holds the script reference to it.
const char* script_keyword(int index);
bool is_script_keyword(const char* keyword);
bool is_colour_keyword(const char* keyword);
// The value of a colour keyword's words ("Bright White" 15), or -1.
int colour_value(char* value);
// The colour word of value 0 (Black) to 7 (White), nullptr for others;
// "Bright" before one adds 8.
const char* colour_word(int value);

// After the first pass: the AUTOEXEC, ADDPATH and CONFIG line arrays from
// their counts. After the second pass: the counts become the rows filled.
void allocate_line_tables();
void finish_line_tables();

// State of the section collector and of the table growth, cleared before
// the second pass.
void reset_keyword_handler();
// True while a text section is waiting for its end keyword.
bool section_open();
