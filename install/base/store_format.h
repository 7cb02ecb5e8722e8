// Byte layout of the store appended to the installer's executable: the
// 16-byte trailer at the very end and the 276-byte entry in front of each
// member. Shared by the installer, which reads stores, and the authoring
// tool, which writes them, so both agree on every byte.
#pragma once
#include <stddef.h>
#include <stdint.h>

enum {
  STORE_TRAILER_SIZE = 16,
  STORE_ENTRY_SIZE = 276,
  STORE_NAME_SIZE = 256,
};

// "[20/20]" and a zero byte.
extern const uint8_t kStoreSignature[8];

struct StoreTrailer {
  int32_t firstEntry;  // file offset of the first entry; 0 = empty store
  int32_t spare;
};

struct StoreEntry {
  int32_t next;                // file offset of the next entry; 0 = last
  uint32_t attributes;         // DOS attributes in the low 16 bits
  uint32_t time;               // DOS packed time in the low 16 bits
  uint32_t date;               // DOS packed date in the low 16 bits
  int32_t size;                // member length; the bytes follow the entry
  char name[STORE_NAME_SIZE];  // BASE.EXT, zero-terminated
};

// false when the signature is not there.
bool store_parse_trailer(const uint8_t bytes[STORE_TRAILER_SIZE], StoreTrailer* trailer);
void store_format_trailer(const StoreTrailer& trailer, uint8_t bytes[STORE_TRAILER_SIZE]);

// false when the name holds no zero byte inside its 256 bytes.
bool store_parse_entry(const uint8_t bytes[STORE_ENTRY_SIZE], StoreEntry* entry);
// The name is cut to 255 characters and zero-filled.
void store_format_entry(const StoreEntry& entry, uint8_t bytes[STORE_ENTRY_SIZE]);

// Whether an entry read at `offset`, its member and the next entry it
// points at all lie inside a file of `fileLength` bytes.
bool store_entry_inside(const StoreEntry& entry, int64_t offset, int64_t fileLength);

// Guard for a walk along the entry chain: a chain that comes back to an
// entry it has seen, or that is longer than the file could hold without
// overlapping entries, is damaged. Constant memory (Brent's cycle test).
struct StoreChainGuard {
  int64_t limit;  // most entries a file of this length can hold
  int64_t steps;
  int64_t power;
  int64_t lap;
  int32_t saved;
};
void store_chain_begin(StoreChainGuard* guard, int64_t fileLength);
// false when the chain has looped or run too long: stop the walk there.
bool store_chain_visit(StoreChainGuard* guard, int32_t offset);

// Case-insensitive (A-Z only) comparison of store names.
bool store_name_equal(const char* a, const char* b);
