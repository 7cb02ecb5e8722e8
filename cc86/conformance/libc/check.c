/* The C library of the 16-bit toolchain, checked from the inside under
   DOS: each check prints what went wrong, and the exit status counts
   them. Run as CHECK one two (the command tail). */
#include <dos86.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int failures;

static void expect_str(const char* what, const char* got, const char* want) {
  if (strcmp(got, want) != 0) {
    printf("FAIL %s: got \"%s\", want \"%s\"\n", what, got, want);
    ++failures;
  }
}

/* Takes a condition already worked out and only counts a failure, so the later checks still run. */
static void expect(const char* what, int ok) {
  if (!ok) {
    printf("FAIL %s\n", what);
    ++failures;
  }
}

static void formats(void) {
  static const struct {
    const char* format;
    long a;
    const char* want;
  } cases[] = {
      {"%d", -32768L, "-32768"}, {"%u", 65535L, "65535"},  {"%x", 0xBEEFL, "beef"}, {"%X", 0xBEEFL, "BEEF"},
      {"%5d|", 42L, "   42|"},   {"%-5d|", 42L, "42   |"}, {"%05d", -42L, "-0042"}, {"%+d", 7L, "+7"},
      {"%o", 8L, "10"},          {"%c", 'q', "q"},         {"%%%d", 1L, "%1"},
  };
  char buf[40];
  for (unsigned i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    /* The cast narrows to the 16-bit int: 65535L becomes -1, whose bits %u prints as 65535 again. */
    snprintf(buf, sizeof buf, cases[i].format, (int)cases[i].a);
    expect_str(cases[i].format, buf, cases[i].want);
  }
  /* Long arguments need a table and a call of their own, because a variadic long takes two words
     where an int takes one. */
  static const struct {
    const char* format;
    unsigned long a;
    const char* want;
  } longs[] = {
      {"%ld", 0x80000000UL, "-2147483648"}, {"%lu", 4000000000UL, "4000000000"}, {"%lx", 0xDEADBEEFUL, "deadbeef"},
      {"%08lx", 0x1234UL, "00001234"},      {"%8lu|", 77UL, "      77|"},
  };
  for (unsigned i = 0; i < sizeof longs / sizeof longs[0]; ++i) {
    snprintf(buf, sizeof buf, longs[i].format, longs[i].a);
    expect_str(longs[i].format, buf, longs[i].want);
  }
  snprintf(buf, sizeof buf, "%s|%-4s|%.2s|%3s", "ab", "c", "xyz", "d");
  expect_str("%s", buf, "ab|c   |xy|  d");
  /* The result is the full length, 6, although only three characters and the ending zero fit in
     the 4 bytes. */
  expect("snprintf truncates and counts", snprintf(buf, 4, "%s", "abcdef") == 6 && strcmp(buf, "abc") == 0);
}

static void strings(void) {
  char a[32];
  strcpy(a, "hello");
  strcat(a, ", world");
  expect_str("strcat", a, "hello, world");
  expect("strlen", strlen(a) == 12);
  /* In "hello, world" the w is at 7 and the ending zero at 12; searching for 0 must find that
     zero. */
  expect("strchr", strchr(a, 'w') == a + 7 && strchr(a, 'z') == 0 && strchr(a, 0) == a + 12);
  expect("strrchr", strrchr(a, 'o') == a + 8);
  expect("strstr", strstr(a, "wor") == a + 7 && strstr(a, "xyz") == 0);
  expect("strspn strcspn",
         strspn(a, "ehl") == 4 && strspn(a, "") == 0 && strcspn(a, " ,") == 5 && strcspn(a, "") == 12);
  expect("strpbrk", strpbrk(a, "wr,") == a + 5 && strpbrk(a, "xyz") == 0);
  expect("strnlen", strnlen(a, 4) == 4 && strnlen(a, 40) == 12);
  expect("strcmp", strcmp("abc", "abd") < 0 && strcmp("b", "a") > 0 && strcmp("x", "x") == 0);
  expect("strncmp", strncmp("abcx", "abcy", 3) == 0 && strncmp("ab", "ac", 2) < 0);
  expect("strcasecmp", strcasecmp("Install.CFG", "INSTALL.cfg") == 0);
  expect("memcmp", memcmp("\x01\x02", "\x01\x03", 2) < 0 && memcmp("ab", "ab", 2) == 0);
  /* The odd count shows whether a fill by words spills: the comma after the fifth byte must
     survive. */
  memset(a, 'x', 5);
  expect("memset", memcmp(a, "xxxxx,", 6) == 0);
  strcpy(a, "0123456789");
  /* Source and target overlap. A plain forward copy would read bytes it had just written and give
     "0101010789". */
  memmove(a + 2, a, 5);
  expect_str("memmove up", a, "0101234789");
  /* The opposite overlap: copying from the end backwards would start the string with "47347"
     instead of "12347". */
  memmove(a, a + 3, 5);
  expect_str("memmove down", a, "1234734789");
  /* Three bytes only, so the 4 left by the previous step must still stand behind them. */
  memcpy(a, "abc", 3);
  expect("memcpy odd", memcmp(a, "abc4", 4) == 0);
  expect("strtol", strtol(" -123x", 0, 10) == -123 && strtoul("0x1F", 0, 0) == 31 && atoi("77") == 77);
  expect("strtol long", strtol("1000000", 0, 10) == 1000000L && atol("-70000") == -70000L);
  char* end;
  /* Without digits, the end pointer must go back to the start of the text. */
  strtoul("zz", &end, 10);
  expect("strtoul no digits", *end == 'z');
}

static void heap(void) {
  char* p[20];
  for (int i = 0; i < 20; ++i) {
    p[i] = malloc(100 + i);
    expect("malloc", p[i] != 0);
    /* Each block is filled with its own index, so a later overlap between blocks shows up as a
       wrong byte. */
    memset(p[i], i, 100 + i);
  }
  /* Freeing every second block leaves holes that do not touch each other. Freeing p[3] then joins
     102, 103 and 104 bytes into at least 309, enough for the 250 asked for next. */
  for (int i = 0; i < 20; i += 2) free(p[i]);
  free(p[3]);
  char* q = malloc(250); /* p[2], p[3] and p[4] merge; p[0] is too small */
  expect("malloc merges freed neighbours", q == p[2]);
  for (int i = 5; i < 20; i += 2) expect("blocks keep their bytes", p[i][99] == i);
  q = realloc(q, 3000);
  expect("realloc", q != 0);
  char* z = calloc(10, 10);
  expect("calloc", z && z[0] == 0 && z[99] == 0);
  expect("malloc refuses too much", malloc(0xF000u) == 0);
}

static int hookCalls;
/* Prints on the first call only; as it runs after main returns, its line follows the failure
   count. */
static void hook(void) {
  if (hookCalls++ == 0) printf("atexit hook ran\n");
}

static void files(void) {
  int fd = open("LIBC.TMP", O_WRONLY | O_CREAT | O_TRUNC);
  expect("open for writing", fd >= 0);
  expect("write", write(fd, "0123456789", 10) == 10);
  expect("close", close(fd) == 0);
  fd = open("LIBC.TMP", O_RDWR);
  char b[8] = {0};
  expect("lseek", lseek(fd, 4, SEEK_SET) == 4 && lseek(fd, 0, SEEK_END) == 10);
  lseek(fd, 6, SEEK_SET);
  /* From position 6 of a 10-byte file only 4 bytes are left, so a read of 8 must return 4. */
  expect("read", read(fd, b, 8) == 4 && memcmp(b, "6789", 4) == 0);
  close(fd);
  /* Removes what an earlier run may have left, since a DOS rename fails when the new name exists. */
  unlink("LIBC2.TMP");
  expect("rename", rename("LIBC.TMP", "LIBC2.TMP") == 0);
  expect("open missing", open("LIBC.TMP", O_RDONLY) == -1 && errno == ENOENT);
  expect("unlink", unlink("LIBC2.TMP") == 0);
}

static void far_memory(void) {
  unsigned seg = far_alloc(4096); /* 64 KB */
  expect("far_alloc", seg != 0);
  /* Segment 0 is low memory that belongs to DOS and the BIOS, so nothing may be written through a
     failed allocation. */
  if (!seg) return;
  /* Static, to keep 1200 bytes off the small stack. */
  static char out[600], in[600];
  for (int i = 0; i < 600; ++i) out[i] = (char)(i * 7);
  /* An odd count near the top of the segment: the last byte lands at FFFEh, so the offset does not
     wrap. */
  far_write(seg, 0xFE00u, out, 511);
  far_read(in, seg, 0xFE00u, 511);
  expect("far_write, far_read", memcmp(in, out, 511) == 0);
  far_poke(seg, 3, 0xA5);
  expect("far_peek", far_peek(seg, 3) == 0xA5);
  far_free(seg);
}

static void arithmetic(void) {
  /* volatile makes the program compute these at run time; otherwise the compiler could fold them
     and test nothing. */
  volatile long a = 123456L, b = -7;
  volatile unsigned long c = 4000000000UL, d = 65537UL;
  /* Division truncates toward zero and the remainder takes the sign of the dividend: 123456 / -7
     is -17636, remainder 4. */
  expect("32-bit", a * b == -864192L && c / d == 61034UL && c % d == 14742UL && a / b == -17636L && a % b == 4L);
  /* A signed right shift rounds down, so -7 gives -4, where a division by 2 would give -3. */
  expect("32-bit shifts", (c >> 7) == 31250000UL && (a << 9) == 63209472L && (b >> 1) == -4L);
  volatile unsigned long long x = 0x123456789ULL;
  volatile long long y = -5;
  expect("64-bit", x * 1000 == 4886718345000ULL && x / 1000000007ULL == 4ULL && x % 10 == 5 && y * y == 25);
  /* x is below 2 to the power of 33, so that shift must leave nothing; it also crosses the 32-bit
     halves. */
  expect("64-bit shifts", (x << 20) == 0x12345678900000ULL && (x >> 33) == 0 && (y >> 1) == -3);
}

int main(int argc, char** argv) {
  atexit(hook);
  expect("argc", argc == 3);
  /* The arguments are read only when both are there. */
  if (argc == 3) {
    expect_str("argv[1]", argv[1], "one");
    expect_str("argv[2]", argv[2], "two");
  }
  expect("argv[0] names the program", strstr(argv[0], "CHECK") != 0);
  const char* comspec = getenv("COMSPEC");
  expect("getenv", comspec && strstr(comspec, "COMMAND.COM"));
  expect("getenv missing", getenv("NO_SUCH_VARIABLE") == 0);
  formats();
  strings();
  heap();
  files();
  far_memory();
  arithmetic();
  printf("libc: %d failures\n", failures);
  return failures;
}
