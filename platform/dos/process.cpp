// Process services of a real DOS program: INT 21h output and exit, the
// entry called by the startup code, and the few memory routines the
// compiler may call on its own.
#include "platform/process.h"

#include <stddef.h>
#include <stdint.h>

#include "platform/dos/entry.h"

static void dos_write(const char* text, uint16_t length) {
  if (length == 0) return;
  uint16_t ax;
  asm volatile("int $0x21"
               : "=a"(ax)
               : "a"(uint16_t(0x4000)), "b"(uint16_t(1)), "c"(length), "d"(text)
               : "memory", "cc");
  (void)ax;
}

// As the C library's text mode: each "\n" goes out as CR LF.
void write_stdout(const char* text) {
  const char* run = text;
  for (const char* p = text;; ++p) {
    if (*p == '\n' || *p == '\0') {
      dos_write(run, uint16_t(p - run));
      if (*p == '\0') return;
      dos_write("\r\n", 2);
      run = p + 1;
    }
  }
}

[[noreturn]] void end_process(int status) {
  asm volatile("int $0x21" : : "a"(uint16_t(0x4C00 | (status & 0xFF))));
  for (;;) {
  }
}

// No exit hooks on DOS yet: the table is always full.
int register_exit_hook(void (*)()) { return -1; }

extern "C" int dos_start() {
  static char programName[] = "";
  char* argv[] = {programName, nullptr};
  return dos_program_main(1, argv);
}

// A word per step; the direction flag is clear.
extern "C" void* memset(void* dest, int c, size_t n) {
  void* d = dest;
  size_t words = n / 2;
  uint16_t pair = uint16_t((c & 0xFF) * 0x0101);
  asm volatile("rep stosw" : "+D"(d), "+c"(words) : "a"(pair) : "memory");
  if (n & 1) *static_cast<unsigned char*>(d) = static_cast<unsigned char>(c);
  return dest;
}

extern "C" void* memcpy(void* dest, const void* src, size_t n) {
  void* d = dest;
  const void* s = src;
  size_t words = n / 2;
  asm volatile("rep movsw" : "+D"(d), "+S"(s), "+c"(words) : : "memory");
  if (n & 1) *static_cast<unsigned char*>(d) = *static_cast<const unsigned char*>(s);
  return dest;
}
