// Far tables in the ordinary heap.
#include "platform/far_table.h"

#include <stdlib.h>
#include <string.h>

namespace {
char* block_of(const FarTable& t) { return reinterpret_cast<char*>(t.handle); }
}  // namespace

// When realloc fails the table keeps its old block and row count, since handle is set only after
// the check.
bool far_table_resize(FarTable& table, size_t rowSize, uint16_t rows) {
  if (rows == 0) {
    far_table_free(table);
    return true;
  }
  char* grown = static_cast<char*>(realloc(block_of(table), rowSize * rows));
  if (!grown) return false;
  // Growing from 2 rows to 5 clears rows 2 to 4, so new rows read as zeroes; shrinking skips this.
  if (rows > table.rows) memset(grown + rowSize * table.rows, 0, rowSize * (rows - table.rows));
  table.handle = reinterpret_cast<uintptr_t>(grown);
  table.rows = rows;
  return true;
}

void far_table_free(FarTable& table) {
  free(block_of(table));
  table = FarTable{};
}

// A row at or past the end gives zeroes, which also covers an empty table.
void far_table_read(const FarTable& table, size_t rowSize, uint16_t row, void* to) {
  if (row < table.rows) memcpy(to, block_of(table) + rowSize * row, rowSize);
  else memset(to, 0, rowSize);
}

void far_table_write(FarTable& table, size_t rowSize, uint16_t row, const void* from) {
  if (row < table.rows) memcpy(block_of(table) + rowSize * row, from, rowSize);
}
