// EATMEM.COM: stays resident holding all conventional memory but the last
// 50 KB: enough to load DXTEST.EXE, too little for a heap.
#include <stdint.h>

#include "platform/dos/entry.h"

int dos_program_main(int, char**) {
  uint16_t psp;
  asm volatile("int $0x21" : "=b"(psp) : "a"(uint16_t(0x6200)));
  uint16_t top;
  asm volatile("pushw %%ds\n\tmov %1, %%ds\n\tmovw 2, %0\n\tpopw %%ds" : "=r"(top) : "r"(psp));
  uint16_t keep = uint16_t(top - psp - 50 * 64);
  asm volatile("int $0x21" : : "a"(uint16_t(0x3100)), "d"(keep));
  return 1;
}
