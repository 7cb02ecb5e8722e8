// One large block of memory outside the program's own data, reached by
// copying at 32-bit offsets: far memory on DOS, where a big block (the
// uninstaller's log) does not fit the one 64 KB data segment beside the
// program's own data; the heap elsewhere.
#pragma once
#include <stdint.h>

struct FarMemory {
  uintptr_t block = 0;  // 0: none taken
  uint32_t size = 0;
};

// False (nothing taken) when there is not that much free.
bool far_memory_take(FarMemory& memory, uint32_t bytes);
void far_memory_free(FarMemory& memory);
// n bytes at offset at, which the caller keeps inside the block.
void far_memory_read(const FarMemory& memory, uint32_t at, void* to, uint16_t n);
void far_memory_write(const FarMemory& memory, uint32_t at, const void* from, uint16_t n);
