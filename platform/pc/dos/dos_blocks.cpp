// Blocks for large buffers on the emulated PC: ordinary memory, as the
// program's own data has no 64 KB bound here.
#include <stdlib.h>
#include <string.h>

#include "platform/dos.h"

namespace {

// A DosBlock is the address from malloc under another type, so casting it back gives free the
// pointer it needs.
uint8_t* bytes_of(DosBlock block) { return reinterpret_cast<uint8_t*>(block); }

}  // namespace

// A request for 0 bytes still takes one, because malloc(0) may return null; null here therefore
// means that memory ran out.
DosBlock dos_block_alloc(uint16_t bytes) { return reinterpret_cast<DosBlock>(malloc(bytes ? bytes : 1)); }

void dos_block_free(DosBlock block) { free(bytes_of(block)); }

// The block does not record its size, so the caller must keep offset + count within what was
// allocated.
int dos_read_block(int16_t handle, DosBlock block, uint16_t offset, uint16_t count, uint16_t* done) {
  return dos_read(handle, bytes_of(block) + offset, count, done);
}

int dos_write_block(int16_t handle, DosBlock block, uint16_t offset, uint16_t count, uint16_t* done) {
  return dos_write(handle, bytes_of(block) + offset, count, done);
}

void dos_block_get(void* to, DosBlock block, uint16_t offset, uint16_t count) {
  memcpy(to, bytes_of(block) + offset, count);
}

void dos_block_put(DosBlock block, uint16_t offset, const void* from, uint16_t count) {
  memcpy(bytes_of(block) + offset, from, count);
}

void dos_block_move(DosBlock to, uint16_t toOffset, DosBlock from, uint16_t fromOffset, uint16_t count) {
  // memmove, because both ranges may lie in the same block and overlap.
  memmove(bytes_of(to) + toOffset, bytes_of(from) + fromOffset, count);
}
