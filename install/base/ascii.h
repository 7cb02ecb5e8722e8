// ASCII case, the way DOS names and script words compare: letters a-z and
// A-Z only, every other byte (code page characters too) left alone.
#pragma once

inline char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
inline char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
// The whole text in upper case, in place.
inline void upper_text(char* text) {
  for (; *text; ++text) *text = upper(*text);
}
