// EATMEM.COM: stays resident holding all conventional memory but the last
// 50 KB: enough to load DXTEST.EXE, too little for a heap.
#include <dos86.h>
#include <dos86call.h>
#include <stdint.h>

#include "platform/dos/entry.h"

int dos_program_main(int, char**) {
  uint16_t psp = dos_int21(0x6200).bx;
  uint16_t top = uint16_t(far_peek(psp, 2) | far_peek(psp, 3) << 8);
  uint16_t keep = uint16_t(top - psp - 50 * 64);
  dos_int21(0x3100, 0, 0, keep);
  return 1;
}
