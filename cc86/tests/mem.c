/* Memory: globals, pointers and their arithmetic, structs copied, passed
   and returned by value, bit-fields, memcpy/memset, a frame over 256
   bytes. */
#include "t.h"

void *memcpy(void *, const void *, __SIZE_TYPE__);
void *memset(void *, int, __SIZE_TYPE__);

struct S {
  u8 c;
  s16 i;
  s32 l;
  u8 tail[5];
};
struct Bits {
  unsigned a : 3;
  unsigned b : 7;
  signed c : 5;
  unsigned d : 1;
};

u8 G8 = 0x81;
s16 G16 = -12345;
u32 G32 = 0xdeadbeef;
u64 G64 = 0x0123456789abcdef;
s16 GA[10] = {5, -4, 3, -2, 1, 0, 100, -100, 1000, -1000};
u8 Bytes[40];
struct S GS = {7, -2, 123456, {1, 2, 3, 4, 5}};
u16 Idx[4] = {0, 3, 7, 9};
char Text[] = "the quick brown fox";

NOINLINE struct S make(s16 i, s32 l) {
  struct S s = {(u8)i, i, l, {(u8)l, 0, 0, 0, (u8)(l >> 8)}};
  return s;
}
NOINLINE u32 sum(struct S s) { return s.c + (u32)s.i + (u32)s.l + s.tail[0] + s.tail[4]; }
NOINLINE void bump(struct S *p) {
  p->i++;
  p->l -= 3;
  p->tail[2] ^= 0x55;
}
NOINLINE unsigned len(const char *s) {
  const char *p = s;
  while (*p) p++;
  return (unsigned)(p - s);
}
NOINLINE u32 big_frame(u16 seed) {
  /* Locals beyond the reach of an 8-bit displacement. */
  u8 buf[300];
  s16 w[40];
  u32 h = 0;
  for (unsigned i = 0; i < sizeof buf; i++) buf[i] = (u8)(seed + i * 7);
  for (unsigned i = 0; i < 40; i++) w[i] = (s16)(seed * (i + 1));
  for (unsigned i = 0; i < sizeof buf; i += 3) h = h * 31u + buf[i] + (u32)w[i % 40];
  return h;
}
NOINLINE u32 pressure(u32 a, u32 b, u32 c, u32 d) {
  /* More live values than registers: spills and reloads. */
  u32 e = a * b, f = b ^ c, g = c + d, k = d - a, m = a | d;
  for (int i = 0; i < 5; i++) {
    e += f * 3u;
    f ^= g + k;
    g -= m >> 3;
    k += e ^ m;
    m = m * 5u + e;
  }
  return e ^ f ^ g ^ k ^ m;
}

/* A loaded word that is both a byte store's value (its low half) and,
   in the other branch, an index scaled into an address, with a call in
   the loop: only BX serves both, and the two must not be joined into it. */
NOINLINE void take(const char *s) { mix(len(s)); }
NOINLINE void mark_or_take(u8 *marks, const char *const *names, const u16 *words, unsigned n) {
  for (unsigned k = 0; k < n; k++) {
    u16 w = words[k];
    if (w < 100) marks[w & 1] = (u8)w;
    else take(names[w - 100]);
  }
}

int main(void) {
  mix(G8);
  mix((u32)G16);
  mix(G32);
  mix64(G64);
  G8++;
  G16 -= 5;
  G32 ^= 0x5555aaaa;
  G64 += 0xffffffff;
  mix(G8 ^ (u32)G16 ^ G32);
  mix64(G64);
  row("globals", 0);

  for (unsigned i = 0; i < 10; i++) mix((u32)GA[i] ^ (u32)GA[9 - i] << 3);
  for (unsigned i = 0; i < 4; i++) mix((u32)GA[Idx[i]]);
  s16 *p = GA + 2, *q = &GA[8];
  mix((u32)(q - p) ^ (u32)(p < q) << 8 ^ (u32)(*p + p[1] + q[-1]));
  u32 *lp = &G32;
  u8 *bp = (u8 *)lp;
  mix(bp[0] ^ (u32)bp[3] << 8 ^ (u32) * (u16 *)(bp + 1) << 16);
  row("pointers", 0);

  struct S a = GS, b;
  b = a;
  bump(&b);
  mix(sum(a) ^ sum(b) * 3u);
  struct S c = make(-300, 0x12345678);
  mix(sum(c) ^ c.tail[4]);
  GS = c;
  mix(GS.l ^ (u32)GS.i);
  struct S arr[3] = {a, b, c};
  for (int i = 0; i < 3; i++) mix(sum(arr[i]) + arr[i].tail[2]);
  row("structs", 0);

  struct Bits bits = {5, 100, -3, 1};
  mix(bits.a ^ (u32)bits.b << 4 ^ (u32)(s32)bits.c << 12 ^ (u32)bits.d << 20);
  bits.b += 30;
  bits.c = (signed)bits.c * 3;
  bits.a = 0;
  mix(bits.a ^ (u32)bits.b << 4 ^ (u32)(s32)bits.c << 12 ^ (u32)bits.d << 20);
  row("bitfields", 0);

  memset(Bytes, 0xa5, sizeof Bytes);
  memcpy(Bytes + 3, Text, len(Text));
  memset(Bytes + Idx[2], 0, Idx[1]);
  for (unsigned i = 0; i < sizeof Bytes; i++) mix(Bytes[i]);
  mix(len(Text) ^ len(Text + 4) << 8);
  row("memory", 0);

  mix(big_frame(3));
  mix(big_frame(0xfff1));
  mix(pressure(1, 2, 3, 4));
  mix(pressure(0xdeadbeef, 0x12345678, 0xffffffff, 7));
  row("frames", 0);

  static const char *const names[] = {"a", "bc", "def"};
  static const u16 words[] = {7, 100, 42, 102, 3, 101, 99};
  u8 marks[2] = {0, 0};
  mark_or_take(marks, names, words, sizeof words / sizeof words[0]);
  mix(marks[0] | (u32)marks[1] << 8);
  row("byte and address", 0);
  return 0;
}
