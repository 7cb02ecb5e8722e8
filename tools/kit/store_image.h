// The store at the end of an installer's executable, as instkit reads it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "install/base/store_format.h"

namespace kit {

struct StoreMember {
  StoreEntry entry;
  std::vector<uint8_t> data;
};

struct Store {
  bool present = false;       // a trailer was found
  int64_t programLength = 0;  // bytes in front of the store
  std::vector<StoreMember> members;
  std::string damage;  // empty when the whole chain was sound
  int32_t spare = 0;
};

// Reads the store of an executable image; stops at the first damaged entry.
Store read_store(const std::vector<uint8_t>& image);
// Appends the store's members and trailer to the program's bytes (the
// members' chain offsets set for where they land); false with err when the
// offsets would not fit.
bool append_store(std::vector<uint8_t>& program, Store& store, std::string& err);

}  // namespace kit
