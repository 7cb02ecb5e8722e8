/* What ops.ll computes, in host C. */
#include "ops.h"

/* Computes reference results, several operations often folded into one by xor and addition.
   Operands are promoted to int, so casts cut intermediate results back to their width, and signed
   variants reread the same bits as s8 or s16. The static rotates mask their counts, so a count of
   0 yields a | a. */
static u8 rl8(u8 a, unsigned n) { return (u8)(a << (n & 7) | a >> ((8 - (n & 7)) & 7)); }
static u16 rl16(u16 a, unsigned n) { return (u16)(a << (n & 15) | a >> ((16 - (n & 15)) & 15)); }
u8 shl8(u8 a, u8 n) { return (u8)(a << n); }
u8 lshr8(u8 a, u8 n) { return (u8)(a >> n); }
u8 ashr8(u8 a, u8 n) { return (u8)((s8)a >> n); }
u8 rotl8(u8 a, u8 n) { return rl8(a, n); }
/* Right by 3 is left by 5; n = 0 passes 8, which rl8 masks to 0. */
u8 rotr8(u8 a, u8 n) { return rl8(a, 8 - (n & 7)); }
u16 rotl16(u16 a, u16 n) { return rl16(a, n); }
u16 cshift8(u8 a) {
  u8 x = (u8)((u8)(a << 1) ^ (u8)(a >> 2));
  x = (u8)(x + (u8)((s8)a >> 3));
  x = (u8)(x ^ (u8)(a << 5));
  x = (u8)(x + rl8(a, 1));
  return (u16)(x | rl8(a, 5) << 8);
}
u16 crot16(u16 a) { return (u16)((rl16(a, 1) ^ rl16(a, 14)) + rl16(a, 9)); }
u8 unary8(u8 a) {
  u8 x = (u8)((u8)-a ^ (u8)~a);
  x = (u8)(x + (u8)((u8)(a - 1) << 1));
  return (u8)(x ^ (u8)(a + 1));
}
u8 sel8(u8 a, u8 b, u8 c, u8 d) {
  u8 s1 = (s8)a < (s8)b ? c : d;
  /* Differs from s1 only when a is above b unsigned but below it signed, as with 0x80 and 1;
     otherwise the result is 0. */
  u8 s2 = a > b ? d : s1;
  return s1 ^ s2;
}
u8 div8(u8 a, u8 b) {
  u8 q = (u8)((s8)a / (s8)b), r = (u8)((s8)a % (s8)b);
  u8 x = (u8)(q ^ (u8)(a / b));
  x = (u8)(x + (u8)(r << 1));
  return (u8)(x ^ (u8)(a % b));
}
u16 mem8(u8 *p, u8 b) {
  u8 v = p[0], w = p[1];
  u8 o = (u8)((u8)((u8)(v + b) - w) | w);
  p[1] = o;
  p[0] = 0xa5;
  return (u16)((u16)((u16)(s16)(s8)w << 4) ^ (u16)(o << 2) ^ (w < b) ^ (v == 90) << 1);
}
u16 mem16(u16 *p, u16 b) {
  u16 v = p[0], w = p[1];
  u16 x = (u16)((v & w) ^ b);
  p[1] = 4660;
  return (u16)((u16)(x + ((s16)w < 1000)) ^ (b < v) << 1);
}
u16 bits16(u16 a) {
  /* The builtins are undefined for 0, hence the explicit 16; clz counts in 32 bits, so 16 is taken
     off. */
  unsigned p = (unsigned)__builtin_popcount(a), l = a ? (unsigned)__builtin_clz(a) - 16 : 16,
           t = a ? (unsigned)__builtin_ctz(a) : 16;
  return (u16)((p | l << 5 | t << 10) ^ (u16)(a << 8 | a >> 8));
}
u32 mulh16(u16 a, u16 b) {
  u32 hu = ((u32)a * b) >> 16, hs = (u32)((s32)(s16)a * (s16)b) >> 16;
  return hu | hs << 16;
}
