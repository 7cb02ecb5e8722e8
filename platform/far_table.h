// Tables of equal rows kept outside the program's data: a 16-bit DOS
// program has 64 KB for its data, stack and heap together, so its big
// tables live in far memory (DOS blocks above the program); elsewhere the
// ordinary heap holds them. Rows are copied in and out whole.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct FarTable {
  uintptr_t handle = 0;  // 0: no memory
  uint16_t rows = 0;     // rows the memory holds
  uint8_t inData = 0;    // DOS: a small table kept in the data segment's heap
};

// Room for `rows` rows of `rowSize` bytes, the rows that stay kept and new
// ones zero; false (the table as it was) when memory runs out.
bool far_table_resize(FarTable& table, size_t rowSize, uint16_t rows);
void far_table_free(FarTable& table);
// A row past the end reads as zero and is not written.
void far_table_read(const FarTable& table, size_t rowSize, uint16_t row, void* to);
void far_table_write(FarTable& table, size_t rowSize, uint16_t row, const void* from);

// The typed face of a FarTable. Row must be copyable byte for byte.
template <typename Row>
struct FarRows {
  FarTable table;

  int size() const { return table.rows; }
  bool empty() const { return table.rows == 0; }
  bool resize(int rows) { return far_table_resize(table, sizeof(Row), uint16_t(rows)); }
  void free() { far_table_free(table); }
  Row get(int row) const {
    Row r;
    far_table_read(table, sizeof(Row), uint16_t(row), &r);
    return r;
  }
  void put(int row, const Row& r) { far_table_write(table, sizeof(Row), uint16_t(row), &r); }
};
