// DCLX IN OUT: expands one implode stream with the decoder of dcl/, for
// the conformance suite. DCLX -t N IN: expands it N times into nothing and
// prints the BIOS timer ticks this took, for the benchmark.
#include <dos86.h>
#include <stdio.h>
#include <stdlib.h>

#include "dcl/dcl.h"

namespace {

int inFile = -1, outFile = -1;
bool writeFailed = false;
uint8_t work[DCL_WORK_AREA_SIZE];

unsigned read_input(uint8_t* buffer, unsigned size, void*) {
  int n = read(inFile, buffer, size);
  return n < 0 ? 0 : unsigned(n);
}

void write_output(const uint8_t* buffer, unsigned size, void*) {
  if (outFile >= 0 && write(outFile, buffer, size) != int(size)) writeFailed = true;
}

unsigned long ticks() {
  unsigned long t = 0;
  for (unsigned i = 4; i-- > 0;) t = t << 8 | far_peek(0x40, 0x6C + i);
  return t;
}

}  // namespace

extern "C" int main(int argc, char** argv) {
  if (argc == 4 && argv[1][0] == '-' && argv[1][1] == 't') {
    int rounds = atoi(argv[2]);
    unsigned long start = ticks();
    int result = DCL_OK;
    for (int i = 0; i < rounds && result == DCL_OK; ++i) {
      inFile = open(argv[3], O_RDONLY);
      if (inFile < 0) return 2;
      result = dcl_expand(read_input, write_output, work);
      close(inFile);
    }
    printf("%s: %d rounds, %lu ticks, %s\n", argv[3], rounds, ticks() - start, dcl_error_text(result));
    return result;
  }
  if (argc != 3) {
    printf("usage: DCLX IN OUT | DCLX -t ROUNDS IN\n");
    return 2;
  }
  inFile = open(argv[1], O_RDONLY);
  outFile = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC);
  if (inFile < 0 || outFile < 0) {
    printf("%s: cannot open %s\n", argv[0], inFile < 0 ? argv[1] : argv[2]);
    return 2;
  }
  DclCounts counts;
  int result = dcl_expand(read_input, write_output, work, nullptr, &counts);
  close(outFile);
  printf("%s: %s, %lu bytes\n", argv[1], dcl_error_text(result), (unsigned long)counts.produced);
  return writeFailed ? 3 : result;
}
