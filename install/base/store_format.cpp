/*
 * Converts the store's trailer and entries between raw bytes and structs, and checks the entry
 * chain while a caller walks it. The trailer gives the first entry's offset; for each entry the
 * caller then runs store_chain_visit, store_parse_entry and store_entry_inside before following
 * next, with 0 ending the chain. Parsing alone does not check offsets or sizes.
 */
#include "install/base/store_format.h"
#include "install/base/lexer.h"

#include <string.h>

const uint8_t kStoreSignature[8] = {'[', '2', '0', '/', '2', '0', ']', 0};

static uint32_t get32(const uint8_t* p) {
  // Low byte first: 01 02 00 00 gives 513. Each byte is widened before its shift, as p[3] << 24
  // could overflow a signed int.
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

static void put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

bool store_parse_trailer(const uint8_t bytes[STORE_TRAILER_SIZE], StoreTrailer* trailer) {
  if (memcmp(bytes, kStoreSignature, sizeof kStoreSignature) != 0) return false;
  trailer->firstEntry = int32_t(get32(bytes + 8));
  trailer->spare = int32_t(get32(bytes + 12));
  return true;
}

void store_format_trailer(const StoreTrailer& trailer, uint8_t bytes[STORE_TRAILER_SIZE]) {
  memcpy(bytes, kStoreSignature, sizeof kStoreSignature);
  put32(bytes + 8, uint32_t(trailer.firstEntry));
  put32(bytes + 12, uint32_t(trailer.spare));
}

bool store_parse_entry(const uint8_t bytes[STORE_ENTRY_SIZE], StoreEntry* entry) {
  entry->next = int32_t(get32(bytes + 0));
  entry->attributes = get32(bytes + 4);
  entry->time = get32(bytes + 8);
  entry->date = get32(bytes + 12);
  entry->size = int32_t(get32(bytes + 16));
  memcpy(entry->name, bytes + 20, STORE_NAME_SIZE);
  if (!memchr(entry->name, 0, STORE_NAME_SIZE)) {
    // Keep the copy a valid string for whoever prints it.
    entry->name[STORE_NAME_SIZE - 1] = 0;
    return false;
  }
  return true;
}

void store_format_entry(const StoreEntry& entry, uint8_t bytes[STORE_ENTRY_SIZE]) {
  put32(bytes + 0, uint32_t(entry.next));
  put32(bytes + 4, entry.attributes);
  put32(bytes + 8, entry.time);
  put32(bytes + 12, entry.date);
  put32(bytes + 16, uint32_t(entry.size));
  memset(bytes + 20, 0, STORE_NAME_SIZE);
  // At most STORE_NAME_SIZE - 1 characters are copied, so a zero byte remains and
  // store_parse_entry accepts the result.
  size_t n = strnlen(entry.name, STORE_NAME_SIZE - 1);
  memcpy(bytes + 20, entry.name, n);
}

bool store_entry_inside(const StoreEntry& entry, int64_t offset, int64_t fileLength) {
  if (offset <= 0 || entry.next < 0 || entry.size < 0) return false;
  // The sum is 64-bit, so a next near the 32-bit limit cannot wrap.
  if (entry.next != 0 && int64_t(entry.next) + STORE_ENTRY_SIZE > fileLength) return false;
  return offset + STORE_ENTRY_SIZE + int64_t(entry.size) <= fileLength;
}

void store_chain_begin(StoreChainGuard* guard, int64_t fileLength) {
  guard->limit = fileLength > 0 ? fileLength / STORE_ENTRY_SIZE : 0;
  guard->steps = 0;
  guard->power = 1;
  guard->lap = 0;
  guard->saved = -1;
}

// Besides the step limit, this catches a loop early by comparing with an offset saved at visits 1,
// 3, 7, 15 and so on. For A, B, A the third visit meets the saved A and returns false.
bool store_chain_visit(StoreChainGuard* guard, int32_t offset) {
  if (offset == guard->saved) return false;
  if (++guard->steps > guard->limit) return false;
  if (++guard->lap == guard->power) {
    guard->saved = offset;
    guard->power *= 2;
    guard->lap = 0;
  }
  return true;
}

bool store_name_equal(const char* a, const char* b) { return same_word(a, b); }
