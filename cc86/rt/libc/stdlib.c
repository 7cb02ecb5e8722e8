/* Numbers, the environment, and the end of the process. */
#include <assert.h>
#include <ctype.h>
#include <dos86.h>
#include <stdlib.h>
#include <string.h>

/* Converts text to numbers, looks up environment variables in far memory and ends the process. The
   signed parsers all go through strtoul and narrow its result, so they share its prefix and
   wrap-around rules. exit runs its hooks first, while abort and a failed assertion write straight
   to handle 2; all of them finish in _exit. */
int abs(int v) { return v < 0 ? -v : v; }
long labs(long v) { return v < 0 ? -v : v; }

unsigned long strtoul(const char* s, char** end, int base) {
  const char* p = s;
  while (isspace((unsigned char)*p)) ++p;
  int negative = 0;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  /* The prefix counts only when a hex digit follows: "0xg" parses as 0 and leaves end at the x. */
  if ((base == 0 || base == 16) && p[0] == '0' && (p[1] | 0x20) == 'x' && isxdigit((unsigned char)p[2])) {
    p += 2;
    base = 16;
  } else if (base == 0) {
    base = *p == '0' ? 8 : 10;
  }
  unsigned long v = 0;
  const char* first = p;
  for (;; ++p) {
    int c = (unsigned char)*p, d;
    if (isdigit(c)) d = c - '0';
    else if (isalpha(c)) d = (c | 0x20) - 'a' + 10;
    else break;
    if (d >= base) break;
    v = v * (unsigned)base + (unsigned)d;
  }
  /* Without a single digit, end goes back to s, before any blanks and sign. */
  if (end) *end = (char*)(p == first ? s : p);
  return negative ? 0ul - v : v;
}

long strtol(const char* s, char** end, int base) { return (long)strtoul(s, end, base); }
long atol(const char* s) { return strtol(s, 0, 10); }
int atoi(const char* s) { return (int)strtol(s, 0, 10); }

/* The value of NAME in the environment block (segment at 2Ch of the
   PSP), copied into a buffer that the next call reuses. */
char* getenv(const char* name) {
  static char value[128];
  unsigned env = far_peek(__cc86_psp, 0x2C) | (unsigned)far_peek(__cc86_psp, 0x2D) << 8;
  size_t n = strlen(name);
  unsigned at = 0;
  /* The block is a run of NUL-terminated NAME=value strings closed by an empty one. The inner loop
     walks to the end of each entry, matching or not, and values are cut at 127 characters. */
  while (far_peek(env, at)) {
    unsigned i = 0;
    while (i < n && far_peek(env, at + i) == (unsigned char)name[i]) ++i;
    int match = i == n && far_peek(env, at + i) == '=';
    if (match) at += i + 1;
    unsigned k = 0;
    for (unsigned char c; (c = far_peek(env, at)) != 0; ++at)
      if (match && k + 1 < sizeof value) value[k++] = (char)c;
    ++at;
    if (match) {
      value[k] = 0;
      return value;
    }
  }
  return 0;
}

static void (*exitHooks[8])(void);
static int exitHookCount;

int atexit(void (*fn)(void)) {
  if (exitHookCount == 8) return -1;
  exitHooks[exitHookCount++] = fn;
  return 0;
}

/* Hooks run last registered first. The count drops before the call, so a hook that itself calls
   exit is not run again. */
void exit(int status) {
  while (exitHookCount) exitHooks[--exitHookCount]();
  _exit(status);
}

static void say(const char* s) { write(2, s, strlen(s)); }

void abort(void) {
  say("abnormal program termination\r\n");
  _exit(3);
}

void __cc86_assert_failed(const char* file, int line) {
  char digits[6];
  int n = 0;
  unsigned v = (unsigned)line;
  do digits[n++] = (char)('0' + v % 10);
  while ((v /= 10) != 0 && n < 6);
  say("Assertion failed: ");
  say(file);
  say(":");
  while (n) write(2, &digits[--n], 1);
  say("\r\n");
  _exit(3);
}
