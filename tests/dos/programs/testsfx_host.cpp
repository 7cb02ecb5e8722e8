#include <stdio.h>

#include "tests/dos/programs/testsfx.h"

int main() {
  // A DOS program's text output: CR LF line ends.
  testsfx_print([](const char* text) {
    for (const char* p = text; *p; ++p) {
      if (*p == '\n') fputc('\r', stdout);
      fputc(*p, stdout);
    }
    fflush(stdout);
  });
  char line[16];
  (void)!fgets(line, sizeof line, stdin);
  return 0;
}
