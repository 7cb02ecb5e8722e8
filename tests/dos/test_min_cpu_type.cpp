// MINCPUTYPE on emulated processors: INSTALL.EXE under the rig refuses a
// processor below the script's with the CpuPrompt message and status 1,
// and installs on one that is not; without the keyword every processor
// is accepted.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/dos/dosbox_rig.h"

namespace fs = std::filesystem;

namespace {

// The lowest processor INSTALL.EXE itself runs on.
constexpr int kInstallLowestCpu = 86;

// What the processor test makes of the machine: the DOSBox-X machines
// with a processor named, else DOSBox's own, a 486 to the test.
int processor_of(const dostest::Machine& m) {
  if (m.cpu == 86) return 88;
  if (m.cpu == 286) return 286;
  return m.name == "dosboxx_386" ? 386 : 486;
}

using Row = std::tuple<dostest::Machine, int>;  // the machine, MINCPUTYPE (0: none)

class MinCpuType : public testing::TestWithParam<Row> {};

void run_row(const dostest::Machine& m, int minimum) {
  dostest::DosboxRig rig;
  rig.set_machine(m);
  fs::create_directories(rig.drive() / "DISK");
  fs::copy_file(INSTALL_EXE, rig.drive() / "DISK" / "INSTALL.EXE");
  std::string script = "TITLE \"Processor\"\r\n";
  if (minimum) script += "MINCPUTYPE 80" + std::to_string(minimum) + "\r\n";
  script += "DEFAULTDIR \"C:\\DEST\"\r\nFILE \"A.TXT\"\r\n";
  std::ofstream(rig.drive() / "DISK" / "INSTALL.CFG", std::ios::binary) << script;
  std::ofstream(rig.drive() / "DISK" / "A.TXT", std::ios::binary) << "installed\r\n";

  dostest::RigResult r = rig.run("DISK\\INSTALL.EXE", "<Enter><Enter>", {}, {"@echo off"});
  ASSERT_TRUE(r.dosboxOk) << r.log;
  ASSERT_FALSE(r.screens.empty()) << r.log;
  bool refused = processor_of(m) < minimum;
  const std::string& first = r.screens.front();
  std::string asked = "80" + std::to_string(minimum);
  if (refused) {
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(first.find("The program requires a processor"), std::string::npos) << first;
    EXPECT_NE(first.find(asked), std::string::npos) << first;
    EXPECT_FALSE(fs::exists(rig.drive() / "DEST" / "A.TXT"));
  } else {
    EXPECT_EQ(r.status, 0) << r.screens.back();
    EXPECT_EQ(first.find("The program requires a processor"), std::string::npos) << first;
    EXPECT_TRUE(fs::exists(rig.drive() / "DEST" / "A.TXT"));
  }
}

TEST_P(MinCpuType, RefusesOnlyALowerProcessor) {
  const dostest::Machine& m = std::get<0>(GetParam());
  int minimum = std::get<1>(GetParam());
  dostest::run_on(m, [&] { run_row(m, minimum); });
}

std::vector<Row> rows() {
  std::vector<Row> out;
  for (const dostest::Machine& m : dostest::machines_for(kInstallLowestCpu < 386, dostest::Vcpi::Without))
    if (m.cpu >= kInstallLowestCpu)
      for (int minimum : {0, 286, 386, 486}) out.emplace_back(m, minimum);
  return out;
}

INSTANTIATE_TEST_SUITE_P(Machines, MinCpuType, testing::ValuesIn(rows()), [](const testing::TestParamInfo<Row>& info) {
  int minimum = std::get<1>(info.param);
  return std::get<0>(info.param).name + (minimum ? "_80" + std::to_string(minimum) : std::string("_default"));
});

}  // namespace
