/* The host side of t.h. */
#include <stdio.h>

#include "t.h"

/* Keeps the hash and prints it with stdio; row then clears it for the next line. */
u32 H;
void out(const char *tag, u32 v) { printf("%s %08lx\n", tag, (unsigned long)v); }
out_fn out_elsewhere(void) { return out; }
void row(const char *tag, unsigned i) {
  printf("%s.%u %08lx\n", tag, i, (unsigned long)H);
  H = 0;
}
