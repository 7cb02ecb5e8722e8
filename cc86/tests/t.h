/* What every code generator test program sees: fixed-width types, a
   running hash, and output of "tag value" lines. The host build of the
   same source gives the expected output, so every expression is written to
   mean the same with a 16-bit int as with a 32-bit one. */
#include <stdint.h>

#define NOINLINE __attribute__((noinline))
typedef uint8_t u8;
typedef int8_t s8;
typedef uint16_t u16;
typedef int16_t s16;
typedef uint32_t u32;
typedef int32_t s32;
typedef uint64_t u64;
typedef int64_t s64;

void out(const char *tag, u32 v); /* tag, a space, v in hex, a newline */
/* out as a function pointer taken in another translation unit. */
typedef void (*out_fn)(const char *, u32);
out_fn out_elsewhere(void);

extern u32 H;
static inline void mix(u32 v) { H = H * 33u + v; }
static inline void mix64(u64 v) {
  mix((u32)v);
  mix((u32)(v >> 32));
}
/* One line per row of a table: the tag and the row's hash. */
void row(const char *tag, unsigned i);

/* Tables of operands: TAB[N] of each test program. */
#define N 16
#define ROWS(tag, T, TAB, expr)        \
  for (unsigned i = 0; i < N; i++) {   \
    for (unsigned j = 0; j < N; j++) { \
      T a = (T)TAB[i], b = (T)TAB[j];  \
      MIX(expr);                       \
    }                                  \
    row(tag, i);                       \
  }
#define SHIFTS(tag, T, TAB, bits, expr) \
  for (unsigned i = 0; i < N; i++) {    \
    for (int n = 0; n < bits; n++) {    \
      T a = (T)TAB[i];                  \
      MIX(expr);                        \
    }                                   \
    row(tag, i);                        \
  }
#define CMPS(a, b) ((a == b) | (a != b) << 1 | (a < b) << 2 | (a <= b) << 3 | (a > b) << 4 | (a >= b) << 5)

#ifndef MIX
#define MIX(x) mix((u32)(x))
#endif
