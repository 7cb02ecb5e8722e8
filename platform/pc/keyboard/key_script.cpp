/*
 * Turns key script text into KeyItems: keys to type and disk actions, in script order.
 * parse_key_script cuts the text into lines and hands each to parse_line, which sends <...> names
 * to parse_name and other characters to literal. Errors travel up as strings, an empty one meaning
 * success, and the line number is added only at the outermost level. Items collect in a local list
 * first, so the caller's list changes only when the whole text parses.
 */
#include "platform/pc/keyboard/key_script.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "platform/pc/video/cp437.h"
#include "platform/pc/words.h"

namespace pc {
namespace {

struct NamedKey {
  const char* name;
  uint8_t first, second;
};

const NamedKey kNames[] = {
    {"Enter", 13, 0},    {"Esc", 27, 0},   {"Tab", 9, 0},     {"ShiftTab", 0, 0x0F}, {"Space", 32, 0},
    {"Backspace", 8, 0}, {"Up", 0, 0x48},  {"Down", 0, 0x50}, {"Left", 0, 0x4B},     {"Right", 0, 0x4D},
    {"Home", 0, 0x47},   {"End", 0, 0x4F}, {"PgUp", 0, 0x49}, {"PgDn", 0, 0x51},     {"Ins", 0, 0x52},
    {"Del", 0, 0x53},    {"F1", 0, 0x3B},  {"F2", 0, 0x3C},   {"F3", 0, 0x3D},       {"F4", 0, 0x3E},
    {"F5", 0, 0x3F},     {"F6", 0, 0x40},  {"F7", 0, 0x41},   {"F8", 0, 0x42},       {"F9", 0, 0x43},
    {"F10", 0, 0x44},    {"Lt", '<', 0},   {"Quote", '"', 0},
};

// Takes "a" or "a:" and gives 'A'; a longer word, an empty one or a non-letter is refused.
bool drive_word(const std::string& w, char* letter) {
  if (w.size() != 1 && !(w.size() == 2 && w[1] == ':')) return false;
  char c = w[0];
  if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  if (c < 'A' || c > 'Z') return false;
  *letter = c;
  return true;
}

// One <...> name; "" or an error.
std::string parse_name(const std::string& inside, KeyItem& item) {
  std::vector<std::string> w = blank_separated_words(inside);
  if (w.empty()) return "empty key name <>";
  if (w.size() == 1) {
    // A lone word that matches no key falls through to the verbs, so <Swap> without a letter gets
    // the message about its drive letter, not "unknown key".
    for (const NamedKey& k : kNames)
      if (strcasecmp(k.name, w[0].c_str()) == 0) {
        item.kind = KeyItem::Key;
        item.first = k.first;
        item.second = k.second;
        return "";
      }
  }
  const std::string& verb = w[0];
  if (strcasecmp(verb.c_str(), "Swap") == 0 || strcasecmp(verb.c_str(), "Eject") == 0) {
    if (w.size() != 2 || !drive_word(w[1], &item.drive)) return "<" + inside + "> needs one drive letter";
    item.kind = strcasecmp(verb.c_str(), "Swap") == 0 ? KeyItem::Swap : KeyItem::Eject;
    return "";
  }
  if (strcasecmp(verb.c_str(), "Disk") == 0) {
    if (w.size() != 3 || !drive_word(w[1], &item.drive))
      return "<" + inside + "> needs a drive letter and a disk number";
    const std::string& n = w[2];
    // The order matters: the digit and length checks run before std::stoi, so it cannot throw or
    // overflow. The range left is 1 to 9999; "0" and "0000" are refused.
    if (n.empty() || n.size() > 4 || n.find_first_not_of("0123456789") != std::string::npos || std::stoi(n) < 1)
      return "<" + inside + ">: the disk number counts from 1";
    item.kind = KeyItem::Disk;
    item.disk = std::stoi(n);
    return "";
  }
  return "unknown key <" + inside + ">";
}

// One typed character at *i (UTF-8, as its code page 437 byte).
std::string literal(const std::string& line, size_t* i, KeyItem& item) {
  // decode_utf8 moves the index past the character; the loops in parse_line have no step of their
  // own and depend on that.
  int32_t cp = decode_utf8(line, i);
  int b = cp < 0 ? -1 : cp437_from_unicode(uint32_t(cp));
  if (b < 0) return "a character that code page 437 does not have";
  if (b == 0) return "a NUL character";  // it would read as the start of an extended key
  item.first = uint8_t(b);
  return "";
}

std::string parse_line(const std::string& line, std::vector<KeyItem>& out) {
  size_t i = 0;
  // True until a character or <...> item is taken, and again after a blank. It decides whether "#"
  // and the double quote are special: in "C#" the "#" is typed, in "C #" it begins a comment.
  bool tokenStart = true;
  while (i < line.size()) {
    char c = line[i];
    // Carriage return counts as a blank, so lines that end in CR LF parse the same as those with
    // LF alone.
    if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      tokenStart = true;
      ++i;
      continue;
    }
    if (c == '#' && tokenStart) break;
    if (c == '"' && tokenStart) {
      // A quoted string types exactly what it holds, blanks, "<" and "#"
      // included.
      size_t close = line.find('"', i + 1);
      if (close == std::string::npos) return "a quoted string without its closing '\"' (type a lone \" as <Quote>)";
      // Goes through literal directly, so "<" is not looked at as the start of a name here.
      for (size_t k = i + 1; k < close;) {
        KeyItem item;
        std::string err = literal(line, &k, item);
        if (!err.empty()) return err;
        out.push_back(item);
      }
      i = close + 1;
      continue;
    }
    tokenStart = false;
    KeyItem item;
    if (c == '<') {
      size_t close = line.find('>', i + 1);
      if (close == std::string::npos) return "\"<\" without \">\" (type it as <Lt>)";
      std::string err = parse_name(line.substr(i + 1, close - i - 1), item);
      if (!err.empty()) return err;
      i = close + 1;
    } else {
      std::string err = literal(line, &i, item);
      if (!err.empty()) return err;
    }
    out.push_back(item);
  }
  return "";
}

}  // namespace

std::string parse_key_script(const std::string& text, std::vector<KeyItem>& out, int firstLine) {
  std::vector<KeyItem> items;
  size_t pos = 0;
  int line = firstLine;
  // With <= an empty text still passes once as one empty line. After the last line pos is size +
  // 1, which ends the loop.
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::string err = parse_line(text.substr(pos, nl - pos), items);
    if (!err.empty()) return "line " + std::to_string(line) + ": " + err;
    pos = nl + 1;
    ++line;
  }
  out.insert(out.end(), items.begin(), items.end());
  return "";
}

bool read_key_script_file(const std::string& path, std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  // fread gives 0 both at the end and on a failure; ferror tells them apart. On failure text may
  // already hold the bytes read before it.
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace pc
