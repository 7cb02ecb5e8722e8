// The memory install.log's bytes and entries are held in: far memory on
// DOS, where a big log does not fit the program's one 64 KB data segment
// beside the program's own data; the heap elsewhere. Reached by copying,
// at 32-bit offsets.
#pragma once
#include <stdint.h>

struct LogMemory {
  uintptr_t block = 0;  // 0: none taken
  uint32_t size = 0;
};

// False (nothing taken) when there is not that much free.
bool log_memory_take(LogMemory& memory, uint32_t bytes);
void log_memory_free(LogMemory& memory);
// n bytes at offset at, which the caller keeps inside the block.
void log_memory_read(const LogMemory& memory, uint32_t at, void* to, uint16_t n);
void log_memory_write(const LogMemory& memory, uint32_t at, const void* from, uint16_t n);
