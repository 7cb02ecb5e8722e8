/*
 * Takes a script line apart in the caller's buffer. split_keyword ends the keyword with a NUL and
 * returns where the value starts; read_word and read_quoted carry on from such a position, copy
 * one item out and return where the next begins. They accept a null position, so calls can be
 * chained without a check between them.
 */
#include "install/base/lexer.h"

#include <string.h>

#include "install/base/ascii.h"

bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ','; }

bool is_keyword_char(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

char* skip_separators(char* position) {
  if (!position) return nullptr;
  while (is_separator(*position)) ++position;
  return position;
}

char* split_keyword(char* line) {
  size_t lead = strspn(line, " \t");
  size_t length = strlen(line + lead);
  memmove(line, line + lead, length + 1);
  // The line feed guarantees a character after the keyword. It is the one overwritten by the NUL,
  // so end + 1 still lies inside the text.
  if (length == 0 || line[length - 1] != '\n') {
    line[length] = '\n';
    line[length + 1] = '\0';
  }

  char* start = skip_separators(line);
  char* end = start;
  while (is_keyword_char(*end)) ++end;
  if (end == start) {
    // Blank lines and comment-like lines: no keyword, no value.
    line[0] = '\0';
    return nullptr;
  }
  if (*end == '\0') return nullptr;
  *end = '\0';
  char* value = end + 1;
  while (is_separator(*value) || *value == ':') ++value;
  return *value ? value : nullptr;
}

static void store(char* out, size_t capacity, size_t* used, char c) {
  // Written as an addition so that a capacity of 0 stores nothing instead of wrapping round.
  if (*used + 1 < capacity) out[(*used)++] = c;
}

char* read_word(char* out, size_t capacity, char* position) {
  if (capacity) out[0] = '\0';
  if (!position) return nullptr;
  position = skip_separators(position);
  size_t used = 0;
  // An equals sign ends the word but is not consumed: "A = B" gives "A" and a position at the
  // sign. Reading again from there gives an empty word and no progress, so the caller must step
  // over it.
  while (*position && !is_separator(*position) && *position != '=') {
    store(out, capacity, &used, *position);
    ++position;
  }
  if (capacity) out[used] = '\0';
  return skip_separators(position);
}

char* read_quoted(char* out, size_t capacity, char* position) {
  if (capacity) out[0] = '\0';
  if (!position) return nullptr;
  char* p = skip_separators(position);
  // With no opening quote the position comes back unchanged, so the caller can try read_word on
  // it.
  if (*p != '"') return position;
  ++p;
  size_t used = 0;
  for (;;) {
    if (*p == '\0') {
      // No closing quote: the text runs to the end of the line.
      if (capacity) out[used] = '\0';
      return nullptr;
    }
    if (*p == '"') {
      // Two quotes in a row stand for one quote inside the text: "a""b" in the script reads as
      // a"b.
      if (p[1] != '"') break;
      ++p;
    }
    store(out, capacity, &used, *p);
    ++p;
  }
  if (capacity) out[used] = '\0';
  return skip_separators(p + 1);
}

void strip_line_end(char* text) {
  size_t n = strlen(text);
  if (n && text[n - 1] == '\n') text[n - 1] = '\0';
}

namespace {
bool is_digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

bool same_word(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (upper(*a) != upper(*b)) return false;
  // At least one text has ended here, so they match only if both have.
  return *a == *b;
}

// Compares a prefix, not a whole word: "FILENAME" starts with "FILE", and an empty prefix matches
// everything.
bool starts_with_word(const char* text, const char* prefix) {
  for (; *prefix; ++text, ++prefix)
    if (!*text || upper(*text) != upper(*prefix)) return false;
  return true;
}

int32_t parse_number(const char* text, bool* found) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t value = 0;
  *found = is_digit(*p);
  // Digits stop adding up once the value passes INT32_MAX, which keeps it far inside 64 bits; the
  // rest are still stepped over.
  for (; is_digit(*p); ++p)
    if (value <= INT32_MAX) value = value * 10 + (*p - '0');
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return int32_t(value);
}
