// The command tail of a .COM program (offset 80h of its one segment) and
// its words, for the small programs that take their arguments from it.
#pragma once
#include <stdint.h>

#include "cc86/rt/include/tail_words.h"

// Copies the tail, without its length byte, NUL-terminated; out holds 128.
inline void dos_command_tail(char* out) {
  uint8_t raw[128];
  uint32_t from = 0x80, count = sizeof raw;
  uint8_t* to = raw;
  asm volatile("rep movsb" : "+S"(from), "+D"(to), "+c"(count) : : "memory");
  int n = raw[0] < 127 ? raw[0] : 127;
  for (int i = 0; i < n; ++i) out[i] = char(raw[1 + i]);
  out[n] = 0;
}
