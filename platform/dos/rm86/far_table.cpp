// Far tables in DOS blocks taken from the top of conventional memory, so
// that they stay while a child runs without splitting the child's room.
// A table stays in our own heap while that keeps a good reserve: memory
// there costs a child nothing, while every far block takes from it.
#include "platform/far_table.h"

#include <dos86.h>
#include <stdlib.h>
#include <string.h>

#include "platform/dos/rm86/interrupts.h"

namespace {

// What the heap keeps free for everything else (line buffers, lists,
// the copy buffer) before a table goes to far memory instead.
const uint32_t kHeapReserve = 16384;

bool heap_has_room(uint32_t bytes) {
  if (bytes + kHeapReserve > 0xFFF0u) return false;
  void* probe = malloc(size_t(bytes + kHeapReserve));
  free(probe);
  return probe != nullptr;
}

char* in_data(const FarTable& t) { return reinterpret_cast<char*>(t.handle); }

// A byte of a far block as segment:offset, the offset below 16.
struct FarPlace {
  unsigned segment, offset;
};
FarPlace place(uintptr_t base, uint32_t at) { return {unsigned(base + (at >> 4)), unsigned(at & 15)}; }

enum { CHUNK = 256 };

// Copies `bytes` of a table (either kind) into a far block at `toAt`, or
// zeroes them where `from` has no memory, a chunk at a time.
void copy_to_far(unsigned to, uint32_t toAt, const FarTable& from, uint32_t bytes) {
  char chunk[CHUNK];
  if (!from.handle) memset(chunk, 0, sizeof chunk);
  uint32_t fromAt = 0;
  while (bytes) {
    unsigned n = bytes < CHUNK ? unsigned(bytes) : unsigned(CHUNK);
    if (from.handle && from.inData) {
      memcpy(chunk, in_data(from) + fromAt, n);
    } else if (from.handle) {
      FarPlace src = place(from.handle, fromAt);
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
  uint32_t kept = uint32_t(rowSize) * (rows < table.rows ? rows : table.rows);
  if ((!table.handle || table.inData) && heap_has_room(bytes)) {
    char* grown = static_cast<char*>(realloc(in_data(table), size_t(bytes)));
    if (grown) {
      memset(grown + kept, 0, size_t(bytes - kept));
      table.handle = reinterpret_cast<uintptr_t>(grown);
      table.rows = rows;
      table.inData = 1;
      return true;
    }
  }
  unsigned segment = rm86_far_alloc_high(unsigned((bytes + 15) >> 4));
  if (!segment) return false;
  copy_to_far(segment, 0, table, kept);
  copy_to_far(segment, kept, FarTable{}, bytes - kept);
  far_table_free(table);
  table.handle = segment;
  table.rows = rows;
  return true;
}

void far_table_free(FarTable& table) {
  if (table.handle && table.inData) free(in_data(table));
  else if (table.handle) far_free(unsigned(table.handle));
  table = FarTable{};
}

void far_table_read(const FarTable& table, size_t rowSize, uint16_t row, void* to) {
  if (row >= table.rows) {
    memset(to, 0, rowSize);
  } else if (table.inData) {
    memcpy(to, in_data(table) + rowSize * row, rowSize);
  } else {
    FarPlace p = place(table.handle, uint32_t(rowSize) * row);
    far_read(to, p.segment, p.offset, unsigned(rowSize));
  }
}

void far_table_write(FarTable& table, size_t rowSize, uint16_t row, const void* from) {
  if (row >= table.rows) return;
  if (table.inData) {
    memcpy(in_data(table) + rowSize * row, from, rowSize);
  } else {
    FarPlace p = place(table.handle, uint32_t(rowSize) * row);
    far_write(p.segment, p.offset, from, unsigned(rowSize));
  }
}
