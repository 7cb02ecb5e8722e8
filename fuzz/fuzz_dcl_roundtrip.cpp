// Encoder fuzzer: any input is data. Its packed form, in the literal mode
// and dictionary chosen by the input's length, must unpack to the input
// and stay within the format's worst case (9 bits per byte in mode 0,
// 14 in mode 1, plus header and end marker).
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "dcl/dcl.h"
#include "dcl/encode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  unsigned mode = size & 1;
  unsigned dict = 1024u << (size / 2 % 3);
  std::vector<uint8_t> packed;
  if (dcl_implode(data, size, mode, dict, packed) != DCL_OK) abort();
  size_t worst = 2 + (size * (mode ? 14 : 9) + 16 + 7) / 8;
  if (packed.size() > worst) abort();
  std::vector<uint8_t> back(size);
  DclCounts counts;
  if (dcl_decode_exact(packed.data(), packed.size(), back.data(), size, &counts) != DCL_OK) abort();
  if (counts.consumed != packed.size()) abort();
  if (size && memcmp(back.data(), data, size) != 0) abort();
  return 0;
}
