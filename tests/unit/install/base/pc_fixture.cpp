/*
 * Builds the store images and machine descriptions the install tests run against, and turns a
 * process end into a value they can check. A test gets a description from describe(), may still
 * adjust it, and hands it to Pc, which starts the machine and then installs the critical-error
 * handler. run_capturing() relies on the exit arriving as a pc::ProcessExit exception, so the test
 * carries on afterwards.
 */
#include "tests/unit/install/base/pc_fixture.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "install/copy/disk_error.h"
#include "install/base/source.h"
#include "install/base/state.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace testpc {

Ending run_capturing(const std::function<void()>& fn) {
  Ending e;
  testing::internal::CaptureStdout();
  try {
    fn();
  } catch (const pc::ProcessExit& x) {
    e.ended = true;
    e.status = x.status;
  }
  e.out = testing::internal::GetCapturedStdout();
  return e;
}

static void put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(char(uint8_t(v >> (8 * i))));
}

void patch32(std::string& image, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) image[at + size_t(i)] = char(uint8_t(value >> (8 * i)));
}

// Offsets count from the start of the image, program bytes included. Names are cut or zero-filled
// to STORE_NAME_SIZE.
std::string build_store(const std::string& program, const std::vector<StoreMember>& members,
                        std::vector<int32_t>* entryOffsets) {
  std::string image = program;
  std::vector<size_t> at;
  for (const StoreMember& m : members) {
    at.push_back(image.size());
    put32(image, 0);  // next: patched below
    put32(image, m.attributes);
    put32(image, m.time);
    put32(image, m.date);
    put32(image, uint32_t(m.data.size()));
    std::string name = m.name;
    name.resize(STORE_NAME_SIZE, '\0');
    image += name;
    image += m.data;
  }
  // The last entry keeps its next of 0.
  for (size_t i = 0; i + 1 < at.size(); ++i) patch32(image, at[i], uint32_t(at[i + 1]));
  image += std::string("[20/20]\0", 8);
  put32(image, at.empty() ? 0 : uint32_t(at[0]));
  put32(image, 0x12345678);
  if (entryOffsets) entryOffsets->assign(at.begin(), at.end());
  return image;
}

pc::Description describe(const std::vector<std::pair<char, std::string>>& mounts) {
  pc::Description d;
  for (const auto& [letter, dir] : mounts) {
    pc::MountSpec m;
    m.letter = letter;
    m.path = dir;
    d.mounts.push_back(m);
  }
  if (!mounts.empty()) d.cd = std::string(1, mounts[0].first) + ":\\";
  d.program = "A:\\INSTALL.EXE";
  return d;
}

Pc::Pc(pc::Description d) : desc(std::move(d)) {
  // The parameter d has been moved from by now, so the member must be passed.
  start(desc);
  install_critical_error_handler();
}

}  // namespace testpc
