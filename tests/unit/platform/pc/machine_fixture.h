// A machine of the emulated PC for one test, with a scratch directory for
// its trace and snapshot files.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "tests/support/process.h"
#include "platform/pc/machine.h"

namespace harness {

using testsupport::read_file;
using testsupport::write_file;

struct ScratchDir : testsupport::TempDir {
  ScratchDir() : TempDir("harness") {}
  std::string operator/(const std::string& name) const { return file(name); }
};

class MachineTest : public ::testing::Test {
 protected:
  ScratchDir dir;
  std::unique_ptr<pc::Machine> machine;

  // Builds the machine; tune the description first through desc.
  pc::Description desc;
  pc::Machine& start() {
    machine = std::make_unique<pc::Machine>(desc);
    pc::set_current(machine.get());
    return *machine;
  }
  void TearDown() override {
    pc::set_current(nullptr);
    machine.reset();
  }
  std::string trace() {
    if (machine && machine->trace) std::fflush(machine->trace);
    return read_file(desc.traceFile);
  }
};

}  // namespace harness
