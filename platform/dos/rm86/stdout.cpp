// Standard output of the real-mode programs.
#include <dos86.h>

#include "platform/process.h"

// As the C library's text mode: each "\n" goes out as CR LF.
void write_stdout(const char* text) {
  const char* run = text;
  for (const char* p = text;; ++p) {
    if (*p == '\n' || *p == '\0') {
      if (p != run) write(1, run, unsigned(p - run));
      if (*p == '\0') return;
      write(1, "\r\n", 2);
      run = p + 1;
    }
  }
}
