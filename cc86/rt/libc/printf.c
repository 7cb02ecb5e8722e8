/* printf and friends: %d %i %u %x %X %o %c %s %p %%, the l length, the
   flags - 0 + and blank, a width and a precision (either may be *). No
   floating point. Standard output is text: "\n" goes out as CR LF. */
#include <dos86.h>
#include <stdio.h>
#include <string.h>

/* Walks a format string once and sends each character through put, which stores it in the caller's
   buffer or gathers it for a DOS handle. This struct carries that choice and the running count
   through format, pad and put. With fd below 0, buf is the final string, and characters beyond its
   room are counted but dropped. With fd at 0 or above, buf is a staging area, and the caller must
   flush once more after the last character. */
struct out {
  char* buf;
  size_t size; /* room in buf, the final NUL included */
  size_t len;  /* characters produced so far */
  int fd;      /* >= 0: flush buf to this handle when it is full */
  size_t used; /* characters now in buf (fd >= 0) */
};

static void flush(struct out* o) {
  if (o->used) write(o->fd, o->buf, o->used);
  o->used = 0;
}

/* A newline calls put again for its CR, which ends there because CR is not a newline. In the
   string case len + 1 < size keeps the last byte for the NUL: size 4 stores at 0 to 2, and size 0
   stores nothing. */
static void put(struct out* o, char c) {
  if (o->fd >= 0) {
    if (c == '\n') put(o, '\r');
    if (o->used == o->size) flush(o);
    o->buf[o->used++] = c;
  } else if (o->len + 1 < o->size) {
    o->buf[o->len] = c;
  }
  ++o->len;
}

static void pad(struct out* o, int n, char c) {
  while (n-- > 0) put(o, c);
}

static int format(struct out* o, const char* f, va_list ap) {
  for (; *f; ++f) {
    if (*f != '%') {
      put(o, *f);
      continue;
    }
    int left = 0, zero = 0, plus = 0, space = 0, width = 0, prec = -1, isLong = 0;
    /* Looks one character ahead, so f stops on the % or the last flag, and the ++f below reaches
       the width in either case. */
    for (;; ++f) {
      if (f[1] == '-') left = 1;
      else if (f[1] == '0') zero = 1;
      else if (f[1] == '+') plus = 1;
      else if (f[1] == ' ') space = 1;
      else break;
    }
    ++f;
    if (*f == '*') {
      width = va_arg(ap, int);
      /* A negative width from the arguments means left-justify in its absolute value. */
      if (width < 0) left = 1, width = -width;
      ++f;
    } else {
      while (*f >= '0' && *f <= '9') width = width * 10 + (*f++ - '0');
    }
    if (*f == '.') {
      ++f;
      prec = 0;
      if (*f == '*') {
        prec = va_arg(ap, int);
        ++f;
      } else {
        while (*f >= '0' && *f <= '9') prec = prec * 10 + (*f++ - '0');
      }
    }
    while (*f == 'l') isLong = 1, ++f;
    if (*f == 'h') ++f;
    char c = *f;
    if (!c) break;
    if (c == 's' || c == 'c') {
      char one[1];
      const char* s;
      int n;
      if (c == 'c') {
        one[0] = (char)va_arg(ap, int);
        s = one;
        n = 1;
      } else {
        s = va_arg(ap, const char*);
        if (!s) s = "(null)";
        n = 0;
        while (s[n] && (prec < 0 || n < prec)) ++n;
      }
      if (!left) pad(o, width - n, ' ');
      for (int i = 0; i < n; ++i) put(o, s[i]);
      if (left) pad(o, width - n, ' ');
      continue;
    }
    unsigned base = 10;
    int isSigned = 0;
    const char* digits = "0123456789abcdef";
    if (c == 'd' || c == 'i') isSigned = 1;
    else if (c == 'x') base = 16;
    else if (c == 'X') base = 16, digits = "0123456789ABCDEF";
    else if (c == 'o') base = 8;
    else if (c == 'p') base = 16, zero = 1, width = 4, isLong = 0;
    else if (c != 'u') {
      put(o, c); /* %% and unknown conversions print themselves */
      continue;
    }
    unsigned long v;
    char sign = 0;
    if (isSigned) {
      long s = isLong ? va_arg(ap, long) : (long)va_arg(ap, int);
      /* Negating as unsigned also covers the lowest long: -2147483648 becomes 80000000h without
         signed overflow. */
      if (s < 0) sign = '-', v = 0ul - (unsigned long)s;
      else v = (unsigned long)s, sign = plus ? '+' : space ? ' ' : 0;
    } else {
      v = isLong ? va_arg(ap, unsigned long) : (unsigned long)va_arg(ap, unsigned);
    }
    /* The longest case is 32 bits in octal, 11 digits. Digits are stored lowest first and printed
       backwards. */
    char tmp[12];
    int n = 0;
    if (base == 10) {
      /* 16-bit steps while the value allows: no 32-bit division. */
      while (v > 0xFFFFu) {
        tmp[n++] = digits[v % 10u];
        v /= 10u;
      }
      /* 70000 gives one 32-bit step, digit 0, and leaves 7000 for word arithmetic. */
      for (unsigned w = (unsigned)v; w; w /= 10u) tmp[n++] = digits[w % 10u];
    } else {
      unsigned shift = base == 16 ? 4 : 3;
      for (; v; v >>= shift) tmp[n++] = digits[(unsigned)v & (base - 1)];
    }
    /* The digit loops yield nothing for 0, so the default precision of 1 supplies its single "0";
       an explicit precision of 0 prints no digit. */
    int precision = prec < 0 ? 1 : prec;
    int zeros = precision > n ? precision - n : 0;
    int total = n + zeros + (sign != 0);
    /* Zero padding becomes extra leading zeros, so that the sign stays in front: %05d of -42 has n
       = 2 and total = 3, gains 2 zeros and prints -0042. Left-justifying or a precision turns it
       off. */
    if (zero && !left && prec < 0 && width > total) zeros += width - total, total = width;
    if (!left) pad(o, width - total, ' ');
    if (sign) put(o, sign);
    pad(o, zeros, '0');
    while (n) put(o, tmp[--n]);
    if (left) pad(o, width - total, ' ');
  }
  return (int)o->len;
}

int vsnprintf(char* buf, size_t size, const char* f, va_list ap) {
  struct out o = {buf, size, 0, -1, 0};
  int n = format(&o, f, ap);
  /* The result n may exceed the room: "hello" into size 4 returns 5 and puts the NUL at index 3. */
  if (size) buf[o.len < size ? o.len : size - 1] = 0;
  return n;
}

int snprintf(char* buf, size_t size, const char* f, ...) {
  va_list ap;
  va_start(ap, f);
  int n = vsnprintf(buf, size, f, ap);
  va_end(ap);
  return n;
}

int sprintf(char* buf, const char* f, ...) {
  va_list ap;
  va_start(ap, f);
  /* The size given is no real bound, so the caller must provide room for the whole result. */
  int n = vsnprintf(buf, 0xFFFFu, f, ap);
  va_end(ap);
  return n;
}

int printf(const char* f, ...) {
  char buf[64];
  struct out o = {buf, sizeof buf, 0, 1, 0};
  va_list ap;
  va_start(ap, f);
  int n = format(&o, f, ap);
  va_end(ap);
  flush(&o);
  return n;
}

int putchar(int c) {
  char buf[2];
  struct out o = {buf, sizeof buf, 0, 1, 0};
  put(&o, (char)c);
  flush(&o);
  return (unsigned char)c;
}

int puts(const char* s) {
  printf("%s\n", s);
  return 0;
}
