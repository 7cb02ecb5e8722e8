/* 64-bit multiply, divide and shifts. Written with only what the code
   generator does inline on 64-bit values (add, subtract, compare, logic,
   shifts by a constant) and the 32-bit helpers, so that none of these
   calls itself. */
typedef unsigned long long u64;
typedef long long s64;
typedef unsigned long u32;

union w64 {
  u64 v;
  unsigned w[4];
  u32 h[2];
};

u64 __muldi3(u64 a, u64 b) {
  union w64 x, y, r;
  x.v = a;
  y.v = b;
  r.v = 0;
  for (int i = 0; i < 4; ++i) {
    u32 carry = 0;
    for (int j = 0; i + j < 4; ++j) {
      u32 t = (u32)x.w[i] * y.w[j] + r.w[i + j] + carry;
      r.w[i + j] = (unsigned)t;
      carry = t >> 16;
    }
  }
  return r.v;
}

static u64 udivmod(u64 n, u64 d, u64* rem) {
  union w64 un, ud;
  un.v = n;
  ud.v = d;
  if (un.h[1] == 0 && ud.h[1] == 0) {
    if (ud.h[0] == 0) return 0; /* division by zero: no trap of its own */
    *rem = un.h[0] % ud.h[0];
    return un.h[0] / ud.h[0];
  }
  u64 q = 0, r = 0;
  for (int i = 0; i < 64; ++i) {
    r = (r << 1) | (n >> 63);
    n <<= 1;
    q <<= 1;
    if (r >= d) {
      r -= d;
      q |= 1;
    }
  }
  *rem = r;
  return q;
}

u64 __udivdi3(u64 a, u64 b) {
  u64 r = 0;
  return udivmod(a, b, &r);
}

u64 __umoddi3(u64 a, u64 b) {
  u64 r = 0;
  udivmod(a, b, &r);
  return r;
}

s64 __divdi3(s64 a, s64 b) {
  u64 r = 0;
  u64 q = udivmod(a < 0 ? 0 - (u64)a : (u64)a, b < 0 ? 0 - (u64)b : (u64)b, &r);
  return (s64)((a < 0) != (b < 0) ? 0 - q : q);
}

s64 __moddi3(s64 a, s64 b) {
  u64 r = 0;
  udivmod(a < 0 ? 0 - (u64)a : (u64)a, b < 0 ? 0 - (u64)b : (u64)b, &r);
  return (s64)(a < 0 ? 0 - r : r);
}

u64 __ashldi3(u64 a, int n) {
  union w64 x;
  x.v = a;
  n &= 63;
  if (n >= 32) {
    x.h[1] = x.h[0] << (n - 32);
    x.h[0] = 0;
  } else if (n) {
    x.h[1] = x.h[1] << n | x.h[0] >> (32 - n);
    x.h[0] <<= n;
  }
  return x.v;
}

u64 __lshrdi3(u64 a, int n) {
  union w64 x;
  x.v = a;
  n &= 63;
  if (n >= 32) {
    x.h[0] = x.h[1] >> (n - 32);
    x.h[1] = 0;
  } else if (n) {
    x.h[0] = x.h[0] >> n | x.h[1] << (32 - n);
    x.h[1] >>= n;
  }
  return x.v;
}

s64 __ashrdi3(s64 a, int n) {
  union w64 x;
  x.v = (u64)a;
  n &= 63;
  u32 fill = (long)x.h[1] < 0 ? 0xFFFFFFFFul : 0;
  if (n >= 32) {
    x.h[0] = (u32)((long)x.h[1] >> (n - 32));
    x.h[1] = fill;
  } else if (n) {
    x.h[0] = x.h[0] >> n | x.h[1] << (32 - n);
    x.h[1] = (u32)((long)x.h[1] >> n);
  }
  return (s64)x.v;
}

/* Multiplies with overflow (__builtin_mul_overflow): the product, and in
 *overflow whether it did not fit. */
long __mulosi4(long a, long b, int* overflow) {
  s64 p = (s64)a * b;
  *overflow = p != (long)p;
  return (long)p;
}

s64 __mulodi4(s64 a, s64 b, int* overflow) {
  u64 x = a < 0 ? 0 - (u64)a : (u64)a, y = b < 0 ? 0 - (u64)b : (u64)b;
  u64 p = x * y;
  int negative = (a < 0) != (b < 0);
  u64 limit = negative ? (u64)1 << 63 : ((u64)1 << 63) - 1;
  *overflow = (x != 0 && y > limit / x) || p > limit;
  return (s64)(negative ? 0 - p : p);
}
