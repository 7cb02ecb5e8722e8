// Sizes of heap blocks that grow, checked against what size_t holds: 16
// bits in the DOS build, where a doubled capacity or count x size passes
// it long before memory runs out on Linux.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

// The capacity to grow a block to for `wanted` units: doubled from `have`
// (from `first` when there is none yet), or `wanted` itself where doubling
// would pass SIZE_MAX.
inline size_t grown_capacity(size_t have, size_t wanted, size_t first) {
  size_t capacity = have ? have : first;
  while (capacity < wanted) {
    if (capacity > SIZE_MAX / 2) return wanted;
    capacity *= 2;
  }
  return capacity;
}

// malloc for a length counted in 32 bits; none where it does not fit
// size_t.
inline void* malloc_counted(uint32_t bytes) { return size_t(bytes) == bytes ? malloc(size_t(bytes)) : nullptr; }

// realloc for count elements of size bytes; none (the block kept) when
// the product does not fit size_t.
inline void* realloc_array(void* block, size_t count, size_t size) {
  if (size && count > SIZE_MAX / size) return nullptr;
  return realloc(block, count * size);
}
