// Far tables in DOS blocks taken from the top of conventional memory, so
// that they stay while a child runs without splitting the child's room.
#include "platform/far_table.h"

#include <dos86.h>
#include <string.h>

#include "platform/dos/rm86/interrupts.h"

namespace {

// A byte of a block as segment:offset, the offset below 16.
struct FarPlace {
  unsigned segment, offset;
};
FarPlace place(uintptr_t base, uint32_t at) { return {unsigned(base + (at >> 4)), unsigned(at & 15)}; }

enum { CHUNK = 256 };

// Copies `bytes` from one block to another, or zeroes them where `from`
// is 0, a chunk at a time through our data.
void copy_bytes(uintptr_t to, uint32_t toAt, uintptr_t from, uint32_t fromAt, uint32_t bytes) {
  char chunk[CHUNK];
  if (!from) memset(chunk, 0, sizeof chunk);
  while (bytes) {
    unsigned n = bytes < CHUNK ? unsigned(bytes) : unsigned(CHUNK);
    if (from) {
      FarPlace src = place(from, fromAt);
      far_read(chunk, src.segment, src.offset, n);
    }
    FarPlace dst = place(to, toAt);
    far_write(dst.segment, dst.offset, chunk, n);
    toAt += n;
    fromAt += n;
    bytes -= n;
  }
}

}  // namespace

bool far_table_resize(FarTable& table, size_t rowSize, uint16_t rows) {
  if (rows == table.rows) return true;
  if (rows == 0) {
    far_table_free(table);
    return true;
  }
  uint32_t bytes = uint32_t(rowSize) * rows;
  unsigned segment = rm86_far_alloc_high(unsigned((bytes + 15) >> 4));
  if (!segment) return false;
  uint32_t kept = uint32_t(rowSize) * (rows < table.rows ? rows : table.rows);
  copy_bytes(segment, 0, table.handle, 0, kept);
  copy_bytes(segment, kept, 0, 0, bytes - kept);
  if (table.handle) far_free(unsigned(table.handle));
  table.handle = segment;
  table.rows = rows;
  return true;
}

void far_table_free(FarTable& table) {
  if (table.handle) far_free(unsigned(table.handle));
  table = FarTable{};
}

void far_table_read(const FarTable& table, size_t rowSize, uint16_t row, void* to) {
  if (row >= table.rows) {
    memset(to, 0, rowSize);
    return;
  }
  FarPlace p = place(table.handle, uint32_t(rowSize) * row);
  far_read(to, p.segment, p.offset, unsigned(rowSize));
}

void far_table_write(FarTable& table, size_t rowSize, uint16_t row, const void* from) {
  if (row >= table.rows) return;
  FarPlace p = place(table.handle, uint32_t(rowSize) * row);
  far_write(p.segment, p.offset, from, unsigned(rowSize));
}
