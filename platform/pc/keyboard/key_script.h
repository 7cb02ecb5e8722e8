// Key scripts: the scripted keyboard of dosrun --keys.
//
// Tokens are separated by white space; "#" at the start of a token begins a
// comment to the end of the line. Literal text is typed character by
// character (UTF-8 characters as their code page 437 byte); a token that
// begins with a double quote types everything up to the next one, blanks
// included ("C:\MY APP"); <Name> types a named key (<Enter>, <F1>,
// <ShiftTab>, <Space>, <Lt> for "<", <Quote> for a double quote, ...) and
// may stand inside a run of text ("y<Enter>"); <Swap L>, <Eject L> and
// <Disk L N> are actions on the PC that type nothing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

struct KeyItem {
  enum Kind { Key, Swap, Eject, Disk } kind = Key;
  uint8_t first = 0;   // character code, or 0 for an extended key
  uint8_t second = 0;  // scan code of an extended key
  char drive = 0;      // actions: drive letter, upper case
  int disk = 0;        // <Disk L N>: N, from 1
};

// Appends the items of the script text to out; returns "" or
// "line N: what is wrong" (then out is unchanged). Lines count from
// firstLine.
std::string parse_key_script(const std::string& text, std::vector<KeyItem>& out, int firstLine = 1);

// Appends the bytes of a key script file to text; false when it cannot be
// read (a directory opens as a stream but reads nothing: it is no script).
bool read_key_script_file(const std::string& path, std::string& text);

}  // namespace pc
