#include <stdint.h>

#include "platform/dos/entry.h"
#include "platform/process.h"
#include "tests/dos/programs/testsfx.h"

int dos_program_main(int, char**) {
  testsfx_print(write_stdout);
  uint16_t key;
  asm volatile("int $0x16" : "=a"(key) : "a"(uint16_t(0)));
  return 0;
}
