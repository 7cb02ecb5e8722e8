/* Control flow and calls: switches (jump tables and compare chains),
   recursion, function pointers, varargs, many arguments, long branches. */
#include <stdarg.h>

#include "t.h"

/* Sends the operands of V through switches, recursion, indirect calls, variable arguments, mixed
   argument lists and inline assembly. The helpers return values that main mixes into H, and a call
   of row closes each topic, so a difference in the output points to one topic. Most helpers are
   NOINLINE so that real calls and returns take place. AsmWord and H carry state from call to call,
   which makes the order of calls in main part of the expected output. */
s16 V[N] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 100, 1000, -1, -7, 0x7fff};

NOINLINE s16 dense(s16 x) {
  switch (x) {
    case 0: return 11;
    case 1: return 22;
    case 2: return -33;
    case 3: return 44;
    case 4: return 55;
    case 5: return 66;
    case 6: return -77;
    case 7: return 88;
    case 8: return 99;
    default: return -1;
  }
}
NOINLINE s16 sparse(s16 x) {
  switch (x) {
    case -7: return 1;
    case 3: return 2;
    case 100: return 3;
    case 1000: return 4;
    case 0x7fff: return 5;
    default: return 0;
  }
}
/* The cases need both words compared: 0x10000 differs from 0 only in its high word, and -1 from
   0xffff likewise. */
NOINLINE s32 lswitch(s32 x) {
  switch (x) {
    case 0x10000: return 1;
    case -1: return 2;
    case 5: return 3;
    case 0x7fffffff: return 4;
    default: return 5;
  }
}
/* The sum is cut back to 16 bits; fib(18) is 2584. */
NOINLINE u16 fib(u16 n) { return n < 2 ? n : (u16)(fib(n - 1) + fib(n - 2)); }
/* The inner call supplies the outer call's second argument, so m and n must survive nested frames;
   ack(2, 3) is 9. */
NOINLINE u16 ack(u16 m, u16 n) {
  if (m == 0) return n + 1;
  if (n == 0) return ack(m - 1, 1);
  return ack(m - 1, ack(m, n - 1));
}

typedef s32 (*op_fn)(s32, s32);
static s32 op_add(s32 a, s32 b) { return a + b; }
NOINLINE s32 op_sub(s32 a, s32 b) { return a - b; }
/* Multiplied as unsigned so that an overflowing product wraps modulo 2^32 instead of being
   undefined. */
NOINLINE s32 op_mul(s32 a, s32 b) { return (s32)((u32)a * (u32)b); }
op_fn Ops[3] = {op_add, op_sub, op_mul};
struct Named {
  const char *name;
  op_fn fn;
} Named[2] = {{"sub", op_sub}, {"add", op_add}};
NOINLINE op_fn pick(int i) { return i == 0 ? op_add : i == 1 ? op_sub : op_mul; }
NOINLINE s32 apply(op_fn f, s32 a, s32 b) { return f(a, b); }

struct P {
  s16 x, y;
  s32 z;
};
struct Odd {
  u8 b[3];
};
/* Tags: i int, l long, q long long, c char, p struct P, o struct Odd. */
NOINLINE u32 vsum(const char *fmt, ...) {
  va_list ap, ap2;
  u32 h = 0;
  va_start(ap, fmt);
  /* ap2 stays at the first variable argument, so that it can be read a second time after the loop
     has moved ap on. */
  va_copy(ap2, ap);
  for (const char *f = fmt; *f; f++) {
    if (*f == 'i') h = h * 7u + (u32)(s32)va_arg(ap, int);
    /* Fetched as s32, which is wider than a 16-bit int; callers must cast a small constant to s32
       or the later arguments would be read from the wrong place. */
    if (*f == 'l') h = h * 7u + (u32)va_arg(ap, s32);
    if (*f == 'q') h = h * 7u + (u32)(va_arg(ap, s64) >> 16);
    /* A char is promoted to int when passed through the ellipsis, so it is fetched as int and
       narrowed here. */
    if (*f == 'c') h = h * 7u + (u32)(s8)va_arg(ap, int);
    if (*f == 'p') {
      struct P p = va_arg(ap, struct P);
      h = h * 7u + (u32)p.x + (u32)p.y * 3u + (u32)p.z;
    }
    if (*f == 'o') {
      struct Odd o = va_arg(ap, struct Odd);
      h = h * 7u + o.b[0] + (u32)o.b[2] * 5u;
    }
  }
  va_end(ap);
  /* An empty fmt skips this as well as the loop, so vsum("") returns 0 without reading an
     argument. */
  if (*fmt == 'i') h ^= (u32)va_arg(ap2, int) << 16;
  va_end(ap2);
  return h;
}

/* Each argument and each member of p has its own prime factor, so values swapped or taken from the
   wrong slot normally change the sum. */
NOINLINE u32 many(s8 a, s16 b, s32 c, u8 d, s64 e, u16 f, struct P p, s16 g, s32 h) {
  return (u32)a * 3u + (u32)b * 5u + (u32)c * 7u + (u32)d * 11u + (u32)(e >> 8) * 13u + (u32)f * 17u + (u32)p.x * 19u +
         (u32)p.y * 23u + (u32)p.z * 29u + (u32)g * 31u + (u32)h * 37u;
}
NOINLINE u32 three(s16 a, s16 b, s16 c) { return (u32)a << 16 ^ (u32)(u16)b ^ (u32)c * 3u; }
NOINLINE u32 split(s16 a, s16 b, s32 c, s16 d) { return (u32)a ^ (u32)b << 4 ^ (u32)c << 8 ^ (u32)d << 12; }
/* The product fills both halves: 7 gives 0x0000000700000007, while -1 gives 0xfffffffeffffffff
   because of the borrow. */
NOINLINE s64 ret64(s16 a) { return (s64)a * 0x100000001; }

NOINLINE u32 longjump(u16 x) {
  /* A conditional branch over more code than a short jump reaches. */
  u32 h = x;
  if (x & 1) {
    h = h * 31u + 1;
    h ^= h << 7;
    h = h * 31u + 2;
    h ^= h >> 9;
    h = h * 31u + 3;
    h ^= h << 3;
    h = h * 31u + 4;
    h ^= h >> 5;
    h = h * 31u + 5;
    h ^= h << 11;
    h = h * 31u + 6;
    h ^= h >> 13;
    h = h * 131u + 7;
    h ^= h << 2;
    h = h * 131u + 8;
    h ^= h >> 6;
  }
  return h;
}
/* Cases 2 and 7 make calls while h is live: fib(5) adds 5 and ack(1, 7) adds 9. */
NOINLINE u32 jumptable(u16 x, u32 h) {
  switch (x) {
    case 0: h = h * 3u + 1; break;
    case 1: h ^= h >> 3; break;
    case 2: h += fib(5); break;
    case 3: h -= 77; break;
    case 4: h <<= 5; break;
    case 5: h = ~h; break;
    case 6: h *= 7u; break;
    case 7: h += ack(1, x); break;
    default: h = 0;
  }
  return h;
}
NOINLINE u32 longloop(u16 n) {
  /* The loop's conditional branch back reaches over more than 127 bytes. */
  u32 h = n;
  /* The test comes after the body, so n = 0 wraps to 0xffff and makes 65536 passes; V[0] in main
     takes this path. */
  do {
    h = h * 31u + n;
    h ^= h << 7;
    h = h * 37u + 2;
    h ^= h >> 9;
    h = h * 41u + 3;
    h ^= h << 3;
    h = h * 43u + 4;
    h ^= h >> 5;
    h = h * 47u + 5;
  } while (--n);
  return h;
}
NOINLINE u16 computed(u16 x) {
  static void *const Labels[] = {&&l0, &&l1, &&l2};
  u16 r = 0;
  /* The labels run on into each other, so x % 3 picks how much is skipped: 0 returns 111, 1
     returns 110 and 2 returns 100. */
  goto *Labels[x % 3];
l0:
  r += 1;
l1:
  r += 10;
l2:
  return r + 100;
}

/* Branches on masked bits, which compile to TEST: every condition on the
   masked value, of both widths and signs. */
NOINLINE u16 masked(u16 x, s16 y) {
  u16 r = 0;
  if (x & 1) r += 1;
  if (!(x & 0x80)) r += 2;
  if ((x & 0x8000) != 0) r += 4;
  if ((s16)(y & 0xff00) < 0) r += 8;
  if ((s16)(y & 0x7f00) > 0) r += 16;
  /* True when any of bits 8 to 11 is set, since the lower bits of the mask add up to less than
     0x100. */
  if ((s16)(y & 0x0ff0) >= 0x100) r += 32;
  if ((u8)x & 0x40) r += 64;
  if ((s8)((u8)y & 0xc0) < 0) r += 128;
  /* The mask leaves multiples of 4, so this asks for bits 3 to 5 to be clear: y = 7 leaves 4 and
     passes, y = 8 does not. */
  if ((u8)((u8)y & 0x3c) <= 4) r += 256;
  if ((x & 0x0f) == 0 && (y & 0x30)) r += 512;
  return r;
}

u16 AsmWord = 41;
NOINLINE u16 inline_asm(u16 x, u16 y) {
  u16 v = x;
  u8 b = (u8)y;
  /* Emits no instruction, but the compiler must take x as changed and can no longer assume that it
     equals v. */
  __asm__("" : "+r"(x));
  __asm__("addw %1, %0" : "+r"(x) : "r"(y));
  /* Uses x after the addition above, so b becomes y ^ (x + y) in its low byte. */
  __asm__("xorb %1, %0" : "+r"(b) : "r"((u8)x));
  __asm__("incw %0" : "+m"(v));
  /* The increment lasts between calls. The first call, with x = 0 and y = 3, sees 42 here and
     returns 3 ^ 1 ^ 0 ^ 42 = 40. */
  __asm__("incw %0" : "+m"(AsmWord));
  return (u16)(x ^ v ^ b ^ AsmWord);
}

int main(void) {
  for (unsigned i = 0; i < N; i++) mix((u32)dense(V[i]) ^ (u32)sparse(V[i]) << 8);
  /* Each value is tried in the high word over a zero low word, then sign-extended: 1 hits case
     0x10000 first and the default second. */
  for (unsigned i = 0; i < N; i++) mix((u32)lswitch((s32)V[i] * 0x10000) ^ (u32)lswitch(V[i]));
  for (unsigned i = 0; i < N; i++) {
    s32 x = (s32)V[i];
    switch ((u8)x) {
      case 'a': mix(1); break;
      case 0: mix(2);
      /* fall through */
      case 1: mix(3); break;
      case 0xe8: mix(4); break;
      default: mix(5);
    }
  }
  row("switch", 0);

  mix(fib(18));
  mix(ack(2, 3));
  row("recursion", 0);

  for (unsigned i = 0; i < N; i++) {
    s32 a = (s32)V[i] * 1000, b = V[(i + 5) % N];
    for (int k = 0; k < 3; k++) mix((u32)Ops[k](a, b) ^ (u32)pick(k)(b, a) ^ (u32)apply(Ops[k], a, 3));
    mix((u32)Named[0].fn(a, b) ^ (u32)Named[1].fn(a, b));
  }
  /* The third comparison sets op_sub against op_mul and is false, the others hold, so 11 is mixed. */
  mix((Ops[0] == op_add) | (pick(1) == op_sub) << 1 | (Ops[1] == pick(2)) << 2 | (Named[1].fn == Ops[0]) << 3);
  out_fn o = out_elsewhere();
  mix((o == out) | (o != (out_fn)0) << 1);
  /* Prints a line of its own and leaves H alone for the row that follows. */
  o("fnptr.elsewhere", 7);
  row("fnptr", 0);

  mix(vsum("i", 5));
  mix(vsum("iiii", 1, -2, 3, -4));
  mix(vsum("lil", (s32)-100000, 7, (s32)0x12345678));
  mix(vsum("cqic", 'x', (s64)0x123456789abc, -9, -3));
  mix(vsum(""));
  struct P vp = {-3, 4, 0x12345};
  struct Odd vo = {{7, 8, 9}};
  mix(vsum("piop", vp, 5, vo, vp));
  row("varargs", 0);

  struct P pt = {-5, 300, -70000};
  for (unsigned i = 0; i < N; i++) {
    s16 v = V[i];
    mix(many((s8)v, (s16)(v * 3), (s32)v * 100000, (u8)v, (s64)v << 40, (u16)v, pt, (s16)-v, (s32)v - 1));
    mix(three(v, (s16)(v + 1), (s16)(v - 1)) ^ split(v, 2, (s32)v << 3, 4));
    mix64((u64)ret64(v));
    mix(longjump(v) ^ computed(v) ^ jumptable((u16)v, 0x12345678) ^ longloop((u16)v & 15));
    pt.y = (s16)(pt.y + v);
  }
  row("calls", 0);

  for (unsigned i = 0; i < N; i++) mix(inline_asm((u16)V[i], (u16)V[(i + 3) % N]));
  row("asm", 0);

  ROWS("masked", s16, V, masked((u16)a, b));
  return 0;
}
