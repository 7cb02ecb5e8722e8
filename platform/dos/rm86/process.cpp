// Process services of a real-mode program built by the 16-bit toolchain:
// output, exit and the entry from its C library's start-up.
#include "platform/process.h"

#include <dos86.h>
#include <stdlib.h>
#include <string.h>

#include "platform/dos/entry.h"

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

[[noreturn]] void end_process(int status) { exit(status); }

// No exit hooks on DOS yet: the table is always full.
int register_exit_hook(void (*)()) { return -1; }

extern "C" int main(int argc, char** argv) { return dos_program_main(argc, argv); }
