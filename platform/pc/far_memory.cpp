// The heap form of a far memory block, where data pointers reach it all.
#include "platform/far_memory.h"

#include <stdlib.h>
#include <string.h>

bool far_memory_take(FarMemory& memory, uint32_t bytes) {
  void* block = malloc(bytes ? size_t(bytes) : 1);
  if (!block) return false;
  memory.block = uintptr_t(block);
  memory.size = bytes;
  return true;
}

void far_memory_free(FarMemory& memory) {
  free(reinterpret_cast<void*>(memory.block));
  memory = FarMemory();
}

void far_memory_read(const FarMemory& memory, uint32_t at, void* to, uint16_t n) {
  memcpy(to, reinterpret_cast<const uint8_t*>(memory.block) + at, n);
}

void far_memory_write(const FarMemory& memory, uint32_t at, const void* from, uint16_t n) {
  memcpy(reinterpret_cast<uint8_t*>(memory.block) + at, from, n);
}
