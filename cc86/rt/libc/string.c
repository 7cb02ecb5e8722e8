/* String functions (memcpy and friends are in mem.s). */
#include <stdlib.h>
#include <string.h>

/* Works on strings a byte at a time, with no locale. Comparisons subtract bytes as unsigned char,
   so 80h and above sort after ASCII. strcat, strpbrk, strstr and strdup are built from the simpler
   routines here, and searches cast away const to return a pointer into their argument. */
void* memchr(const void* s, int c, size_t n) {
  const unsigned char* p = (const unsigned char*)s;
  for (; n; --n, ++p)
    if (*p == (unsigned char)c) return (void*)p;
  return 0;
}

size_t strlen(const char* s) {
  const char* p = s;
  while (*p) ++p;
  return (size_t)(p - s);
}

char* strcpy(char* to, const char* from) {
  char* d = to;
  while ((*d++ = *from++) != 0) {
  }
  return to;
}

/* A shorter source is padded with NULs up to n, but one of n or more characters leaves the result
   without a terminator. */
char* strncpy(char* to, const char* from, size_t n) {
  size_t i = 0;
  for (; i < n && from[i]; ++i) to[i] = from[i];
  for (; i < n; ++i) to[i] = 0;
  return to;
}

char* strcat(char* to, const char* from) {
  strcpy(to + strlen(to), from);
  return to;
}

int strcmp(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return (unsigned char)*a - (unsigned char)*b;
}

int strncmp(const char* a, const char* b, size_t n) {
  for (; n; --n, ++a, ++b) {
    if (*a != *b) return (unsigned char)*a - (unsigned char)*b;
    if (!*a) return 0;
  }
  return 0;
}

static int fold(int c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

int strcasecmp(const char* a, const char* b) {
  int x, y;
  do {
    x = fold((unsigned char)*a++);
    y = fold((unsigned char)*b++);
  } while (x && x == y);
  return x - y;
}

/* The match is tested before the end, so searching for 0 finds the terminator. */
char* strchr(const char* s, int c) {
  for (;; ++s) {
    if (*s == (char)c) return (char*)s;
    if (!*s) return 0;
  }
}

char* strrchr(const char* s, int c) {
  const char* last = 0;
  for (;; ++s) {
    if (*s == (char)c) last = s;
    if (!*s) return (char*)last;
  }
}

char* strstr(const char* s, const char* part) {
  size_t n = strlen(part);
  for (; *s; ++s)
    if (!strncmp(s, part, n)) return (char*)s;
  /* An empty part is found even in an empty s, which the loop never examines. */
  return n ? 0 : (char*)s;
}

char* strdup(const char* s) {
  size_t n = strlen(s) + 1;
  char* p = (char*)malloc(n);
  if (p) memcpy(p, s, n);
  return p;
}

/* s[n] is tested first because strchr would match the terminator in accept and carry the count
   past the end. */
size_t strspn(const char* s, const char* accept) {
  size_t n = 0;
  while (s[n] && strchr(accept, s[n])) ++n;
  return n;
}

size_t strcspn(const char* s, const char* reject) {
  size_t n = 0;
  while (s[n] && !strchr(reject, s[n])) ++n;
  return n;
}

char* strpbrk(const char* s, const char* accept) {
  s += strcspn(s, accept);
  return *s ? (char*)s : 0;
}

size_t strnlen(const char* s, size_t max) {
  size_t n = 0;
  while (n < max && s[n]) ++n;
  return n;
}
