/* The DOS side of t.h, and the helpers the code generator calls, for
   these tests only: written with constant shifts and word multiplies so
   that none calls itself. */
#include "t.h"

/* Prints the hash lines through putch, one character at a time, and supplies memory, multiply,
   divide and shift routines. Each width has one unsigned shift-and-subtract division; the signed
   entry points run it on magnitudes and then set the sign. The variable shifts move one bit per
   step, so a count of 0 returns the operand unchanged. */
void putch(int c); /* crt0: DOS character output */

u32 H;

/* Takes digits from the top of v, so a count below 8 would print the leading ones. */
static void hex(u32 v, int digits) {
  while (digits-- > 0) {
    unsigned d = (unsigned)(v >> 28);
    putch(d < 10 ? '0' + d : 'a' + d - 10);
    v <<= 4;
  }
}
static void str(const char *s) {
  while (*s) putch(*s++);
}
static void dec(unsigned v) {
  char b[6];
  int n = 0;
  /* Tests after the body so that 0 still prints a digit. Digits are stored lowest first and
     printed backwards. */
  do {
    b[n++] = (char)('0' + v % 10);
    v /= 10;
  } while (v);
  while (n) putch(b[--n]);
}
void out(const char *tag, u32 v) {
  str(tag);
  putch(' ');
  hex(v, 8);
  putch('\n');
}
out_fn out_elsewhere(void) { return out; }
void row(const char *tag, unsigned i) {
  str(tag);
  putch('.');
  dec(i);
  putch(' ');
  hex(H, 8);
  putch('\n');
  H = 0;
}

void *memcpy(void *d, const void *s, unsigned n) {
  char *dp = d;
  const char *sp = s;
  while (n--) *dp++ = *sp++;
  return d;
}
void *memmove(void *d, const void *s, unsigned n) {
  char *dp = d;
  const char *sp = s;
  /* Copying upwards is right when the target lies below the source; otherwise the copy runs from
     the end, so overlapping bytes are read before they are overwritten. */
  if (dp < sp)
    while (n--) *dp++ = *sp++;
  else
    while (n--) dp[n] = sp[n];
  return d;
}
void *memset(void *d, int c, unsigned n) {
  char *dp = d;
  while (n--) *dp++ = (char)c;
  return d;
}

static u32 udiv32(u32 a, u32 b, u32 *rem) {
  u32 q = 0, r = 0;
  for (int i = 0; i < 32; i++) {
    /* Brings down the next dividend bit. Before the last step r holds at most 31 bits of a, so the
       shift loses nothing. */
    r = (r << 1) | (a >> 31);
    a <<= 1;
    q <<= 1;
    if (r >= b) {
      r -= b;
      q |= 1;
    }
  }
  *rem = r;
  return q;
}
u32 __udivsi3(u32 a, u32 b) {
  u32 r;
  return udiv32(a, b, &r);
}
u32 __umodsi3(u32 a, u32 b) {
  u32 r;
  udiv32(a, b, &r);
  return r;
}
s32 __divsi3(s32 a, s32 b) {
  /* Negating as unsigned also gives the magnitude of INT32_MIN, which has no positive s32. */
  u32 r, q = udiv32(a < 0 ? 0u - (u32)a : (u32)a, b < 0 ? 0u - (u32)b : (u32)b, &r);
  return (a < 0) != (b < 0) ? (s32)(0u - q) : (s32)q;
}
s32 __modsi3(s32 a, s32 b) {
  u32 r;
  udiv32(a < 0 ? 0u - (u32)a : (u32)a, b < 0 ? 0u - (u32)b : (u32)b, &r);
  /* The remainder takes the dividend's sign: -7 % 2 is -1 and 7 % -2 is 1. */
  return a < 0 ? (s32)(0u - r) : (s32)r;
}

static u64 udiv64(u64 a, u64 b, u64 *rem) {
  u64 q = 0, r = 0;
  for (int i = 0; i < 64; i++) {
    r = (r << 1) | (a >> 63);
    a <<= 1;
    q <<= 1;
    if (r >= b) {
      r -= b;
      q |= 1;
    }
  }
  *rem = r;
  return q;
}
u64 __udivdi3(u64 a, u64 b) {
  u64 r;
  return udiv64(a, b, &r);
}
u64 __umoddi3(u64 a, u64 b) {
  u64 r;
  udiv64(a, b, &r);
  return r;
}
s64 __divdi3(s64 a, s64 b) {
  u64 r, q = udiv64(a < 0 ? 0u - (u64)a : (u64)a, b < 0 ? 0u - (u64)b : (u64)b, &r);
  return (a < 0) != (b < 0) ? (s64)(0u - q) : (s64)q;
}
s64 __moddi3(s64 a, s64 b) {
  u64 r;
  udiv64(a < 0 ? 0u - (u64)a : (u64)a, b < 0 ? 0u - (u64)b : (u64)b, &r);
  return a < 0 ? (s64)(0u - r) : (s64)r;
}
u64 __muldi3(u64 a, u64 b) {
  /* Schoolbook on 16-bit digits: each partial product is 16x16->32. */
  u16 x[4], y[4], z[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4; i++) {
    x[i] = (u16)a;
    y[i] = (u16)b;
    a >>= 16;
    b >>= 16;
  }
  for (int i = 0; i < 4; i++) {
    u32 carry = 0;
    /* Products at bit 64 and above are left out, so the result is modulo 2^64. */
    for (int j = 0; i + j < 4; j++) {
      /* Cannot overflow: 0xffff * 0xffff + 0xffff + 0xffff is exactly 0xffffffff. */
      u32 t = (u32)x[i] * y[j] + z[i + j] + carry;
      z[i + j] = (u16)t;
      carry = t >> 16;
    }
  }
  return (u64)z[0] | (u64)z[1] << 16 | (u64)z[2] << 32 | (u64)z[3] << 48;
}

u32 __ashlsi3(u32 a, int n) {
  while (n-- > 0) a <<= 1;
  return a;
}
u32 __lshrsi3(u32 a, int n) {
  while (n-- > 0) a >>= 1;
  return a;
}
s32 __ashrsi3(s32 a, int n) {
  while (n-- > 0) a >>= 1;
  return a;
}
u64 __ashldi3(u64 a, int n) {
  while (n-- > 0) a <<= 1;
  return a;
}
u64 __lshrdi3(u64 a, int n) {
  while (n-- > 0) a >>= 1;
  return a;
}
s64 __ashrdi3(s64 a, int n) {
  while (n-- > 0) a >>= 1;
  return a;
}
