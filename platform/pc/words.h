// Blank-separated words, as key scripts and the command lines the PC's
// programs get are split.
#pragma once
#include <string>
#include <vector>

namespace pc {

// The words of s, separated by blanks and tabs.
inline std::vector<std::string> blank_separated_words(const std::string& s) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    size_t start = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    if (i > start) words.push_back(s.substr(start, i - start));
  }
  return words;
}

}  // namespace pc
