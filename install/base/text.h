// Fixed-capacity, NUL-terminated texts. N is the capacity including the NUL,
// so a Text<120> holds at most 119 characters. Copies and appends never
// write past the end: they cut, and report whether they had to.
#pragma once
#include <cstddef>
#include <cstring>
#include <string.h>

template <size_t N>
struct Text {
  static_assert(N >= 1);
  char buf[N] = {};

  static constexpr size_t capacity() { return N; }
  static constexpr size_t max_length() { return N - 1; }

  const char* c_str() const { return buf; }
  char* data() { return buf; }
  size_t size() const { return std::strlen(buf); }
  bool empty() const { return buf[0] == '\0'; }
  void clear() { buf[0] = '\0'; }

  char& operator[](size_t i) { return buf[i]; }
  const char& operator[](size_t i) const { return buf[i]; }

  // Returns false when the text had to be cut.
  bool assign(const char* s) {
    buf[0] = '\0';
    return append(s);
  }
  bool assign(const char* s, size_t len) {
    buf[0] = '\0';
    return append(s, len);
  }
  bool append(const char* s) { return append(s, s ? std::strlen(s) : 0); }
  bool append(const char* s, size_t len) {
    size_t have = std::strlen(buf);
    size_t room = N - 1 - have;
    bool fits = len <= room;
    if (!fits) len = room;
    if (len) std::memcpy(buf + have, s, len);
    buf[have + len] = '\0';
    return fits;
  }
  bool append(char c) { return append(&c, 1); }
  // Cuts the text to at most len characters.
  void truncate(size_t len) {
    size_t have = ::strnlen(buf, N);
    if (len < have) buf[len] = '\0';
  }

  Text& operator=(const char* s) {
    assign(s);
    return *this;
  }
};

// Bounded copy into a plain array (cut to fit, always terminated).
inline void copy_text(char* dst, size_t capacity, const char* src) {
  if (capacity == 0) return;
  size_t n = std::strlen(src);
  if (n > capacity - 1) n = capacity - 1;
  std::memmove(dst, src, n);
  dst[n] = '\0';
}
