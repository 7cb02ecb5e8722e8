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

#include "platform/pc/machine.h"

namespace harness {

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary);
  out << data;
}

struct ScratchDir {
  std::string path;
  ScratchDir() {
    char tmpl[] = "/tmp/harness-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~ScratchDir() { std::filesystem::remove_all(path); }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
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
