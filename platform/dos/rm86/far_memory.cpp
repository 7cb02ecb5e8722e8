// A far memory block in real mode: one block of DOS paragraphs outside our
// data segment, an offset turned into segment and offset of at most 15 so
// that a copy of up to 64 KB - 16 bytes never wraps.
#include <dos86.h>

#include "platform/far_memory.h"

namespace {

unsigned segment_of(const FarMemory& memory, uint32_t at) { return unsigned(memory.block) + unsigned(at >> 4); }

}  // namespace

bool far_memory_take(FarMemory& memory, uint32_t bytes) {
  // DOS counts paragraphs in 16 bits.
  if (bytes > 0xFFFF0ul) return false;
  unsigned paragraphs = unsigned((bytes + 15) >> 4);
  unsigned segment = far_alloc(paragraphs ? paragraphs : 1);
  if (!segment) return false;
  memory.block = segment;
  memory.size = bytes;
  return true;
}

void far_memory_free(FarMemory& memory) {
  if (memory.block) far_free(unsigned(memory.block));
  memory = FarMemory();
}

void far_memory_read(const FarMemory& memory, uint32_t at, void* to, uint16_t n) {
  far_read(to, segment_of(memory, at), unsigned(at & 15), n);
}

void far_memory_write(const FarMemory& memory, uint32_t at, const void* from, uint16_t n) {
  far_write(segment_of(memory, at), unsigned(at & 15), from, n);
}
