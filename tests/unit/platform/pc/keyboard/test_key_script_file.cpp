// The key script file as the program reads it at start.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/unit/platform/pc/machine_fixture.h"
#include "platform/bios.h"

namespace {

class KeyScriptFile : public harness::MachineTest {};

// A directory opens like a file but holds no script: it must not pass for an
// empty one (that would end the run with status 3 as if the keys ran out).
TEST_F(KeyScriptFile, ADirectoryIsAnUnreadableScript) {
  std::filesystem::create_directory(dir / "keys.d");
  desc.keysFile = dir / "keys.d";
  start();
  try {
    bios_read_key();
    FAIL() << "a directory was taken as a script";
  } catch (const pc::ProcessExit& e) {
    EXPECT_EQ(e.status, 2);
  }
}

}  // namespace
