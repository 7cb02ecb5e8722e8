// The heap form of the log's memory, where data pointers reach it all.
#include "uninstall/log_memory.h"

#include <stdlib.h>
#include <string.h>

bool log_memory_take(LogMemory& memory, uint32_t bytes) {
  // malloc(0) may return null, which would pass for a lack of memory; one byte keeps an empty
  // log's block nonzero, while size stays 0.
  void* block = malloc(bytes ? size_t(bytes) : 1);
  if (!block) return false;
  memory.block = uintptr_t(block);
  memory.size = bytes;
  return true;
}

void log_memory_free(LogMemory& memory) {
  free(reinterpret_cast<void*>(memory.block));
  // With block back at 0, a second call only hands free a null pointer, which does nothing.
  memory = LogMemory();
}

void log_memory_read(const LogMemory& memory, uint32_t at, void* to, uint16_t n) {
  memcpy(to, reinterpret_cast<const uint8_t*>(memory.block) + at, n);
}

void log_memory_write(const LogMemory& memory, uint32_t at, const void* from, uint16_t n) {
  memcpy(reinterpret_cast<uint8_t*>(memory.block) + at, from, n);
}
