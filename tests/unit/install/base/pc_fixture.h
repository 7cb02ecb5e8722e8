// An in-process emulated PC for the tests of this folder: temporary host
// directories mounted as drives, a fresh install state, and helpers that
// run code which may end the process.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "install/base/store_format.h"
#include "platform/pc/machine.h"
#include "tests/support/process.h"
#include "tests/support/session.h"

namespace testpc {

using TempDir = testsupport::TempDir;

// What ending the process left behind.
struct Ending {
  bool ended = false;
  int status = 0;
  std::string out;  // standard output
};
// Runs fn, catching the process end and capturing standard output.
Ending run_capturing(const std::function<void()>& fn);

struct StoreMember {
  std::string name;
  std::string data;
  uint16_t date = 0x1C6F, time = 0x6000, attributes = 0x20;
};
// An executable image: `program` bytes, then the members chained in
// order, then the trailer. Offsets of the entries go to *entryOffsets.
std::string build_store(const std::string& program, const std::vector<StoreMember>& members,
                        std::vector<int32_t>* entryOffsets = nullptr);
// Little-endian 32-bit patch.
void patch32(std::string& image, size_t at, uint32_t value);

// The emulated PC with the install state reset. Drives are mounted on
// the given directories; the machine is current while the fixture lives.
struct Pc : testsupport::Session {
  explicit Pc(pc::Description d);
  pc::Description desc;
};
// A description mounting each {letter, directory}.
pc::Description describe(const std::vector<std::pair<char, std::string>>& mounts);

}  // namespace testpc
