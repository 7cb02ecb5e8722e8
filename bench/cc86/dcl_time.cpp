// DCLTIME STREAM ROUNDS: expands an implode stream ROUNDS times with the
// decoder of dcl/ and prints the BIOS timer ticks (18.2 a second) it took.
// The same source is built by the 16-bit toolchain (8086 real mode) and
// by the 32-bit DOS toolchain, and both are run under DOSBox at the same
// fixed cycles.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#ifdef __CC86__
#include <dos86.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "dcl/dcl.h"
#include "platform/hw.h"

namespace {

int inFile = -1;
uint8_t work[DCL_WORK_AREA_SIZE];
unsigned long produced;

unsigned read_input(uint8_t* buffer, unsigned size, void*) {
  int n = read(inFile, buffer, size);
  return n < 0 ? 0 : unsigned(n);
}

void count_output(const uint8_t*, unsigned size, void*) { produced += size; }

unsigned long ticks() {
  unsigned long t = 0;
  for (unsigned i = 4; i-- > 0;) t = t << 8 | mem_read8(0x40, uint16_t(0x6C + i));
  return t;
}

}  // namespace

extern "C" int main(int argc, char** argv) {
  if (argc != 3) {
    printf("usage: DCLTIME STREAM ROUNDS\n");
    return 2;
  }
  int rounds = atoi(argv[2]);
  unsigned long start = ticks();
  for (int i = 0; i < rounds; ++i) {
    inFile = open(argv[1], O_RDONLY);
    if (inFile < 0) return 2;
    int result = dcl_expand(read_input, count_output, work);
    close(inFile);
    if (result != DCL_OK) {
      printf("%s: %s\n", argv[1], dcl_error_text(result));
      return 1;
    }
  }
  printf("ticks %lu bytes %lu\n", ticks() - start, produced);
  return 0;
}
