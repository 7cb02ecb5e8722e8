// The interrupt side of the real-mode back end on every machine, the 8086
// and the 286 among them: RMTEST.EXE (tests/dos/programs/rmtest.cpp) tells
// the processor, meets a critical error and Ctrl-Breaks as DOS and
// the BIOS raise them, and starts itself as a child in a child window. The
// child reports its memory, prints through each way the window catches and
// meets a Ctrl-Break, which must end it and not its parent.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/dos/dosbox_rig.h"

namespace {

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

class RealModeInterrupts : public testing::TestWithParam<dostest::Machine> {};

void round_on(const dostest::Machine& m) {
  dostest::DosboxRig rig;
  rig.set_machine(m);
  rig.add_file(RMTEST_EXE, "RMTEST.EXE");
  std::string log;
  ASSERT_TRUE(rig.run_commands({"RMTEST.EXE > OUT.TXT"}, {}, &log)) << log;
  std::string printed = dostest::read_text(rig.drive() / "OUT.TXT");
  std::vector<std::string> out = lines(printed);
  ASSERT_GE(out.size(), 13u) << printed << log;

  // What MINCPUTYPE is checked against: 80286 refuses the 8086, 80386
  // the 286.
  size_t at = 0;
  const std::string processor = out[at++];
  if (m.cpu == 86) {
    EXPECT_EQ(processor, "processor: 88");
  } else if (m.cpu == 286) {
    EXPECT_EQ(processor, "processor: 286");
  } else if (m.name == "dosboxx_386") {
    EXPECT_EQ(processor, "processor: 386");
  } else {
    EXPECT_TRUE(processor == "processor: 386" || processor == "processor: 486") << processor;
    if (m.name == "dosboxx_486") {
      EXPECT_EQ(processor, "processor: 486");
    }
  }
  const std::vector<std::string> expected = {
      // Once per critical error, after the DOS call, which DOS is told
      // to fail.
      "critical error: ax 3900 di 0000",
      "answer: 3",
      "critical error: ax 1A02 di 0002",
      "answer: 3",
      // DOS's INT 23h and the BIOS's INT 1Bh, each once.
      "break handled: 1",
      "break handled: 2",
      "kept above scratch: yes",
      // The child's Ctrl-Break ended the child (4C00h) and only it.
      "child status: 0",
      "breaks handled after the child: 2",
      "scratch back: yes",
      "vectors back: yes",
  };
  for (const std::string& line : expected) {
    // DOSBox-X's DOS still holds the child's keyboard Ctrl-Break when the
    // child has ended; it comes out (DOS echoes it) and is dropped.
    if (line == "child status: 0" && at < out.size() && out[at] == "^C") ++at;
    ASSERT_LT(at, out.size()) << printed;
    EXPECT_EQ(out[at++], line) << printed;
  }

  std::vector<std::string> child = lines(dostest::read_text(rig.drive() / "CHILD.TXT"));
  ASSERT_EQ(child.size(), 1u) << "the child went on after its Ctrl-Break";
  std::smatch kb;
  ASSERT_TRUE(std::regex_match(child[0], kb, std::regex("memory: (\\d+) KB"))) << child[0];
  EXPECT_GE(std::stoi(kb[1]), 400) << "the scratch buffer was not let go, or the kept one is in the way";
  testing::Test::RecordProperty("child_conventional_kb", kb[1].str());

  // The child's output through INT 21h 09h, 40h (handles 1 and 2, so
  // not in OUT.TXT), 02h and INT 10h 0Eh, in the window from column 5,
  // row 17, to row 21.
  std::map<int, std::string> rows;
  for (size_t i = 0; i < at; ++i) EXPECT_EQ(out[i].find("two"), std::string::npos) << out[i];
  for (; at < out.size(); ++at) {
    std::smatch row;
    if (std::regex_match(out[at], row, std::regex("row (\\d+): (.*)"))) rows[std::stoi(row[1])] = row[2];
  }
  ASSERT_EQ(rows.size(), 7u) << printed;
  // The first line scrolled out; the tab reaches the window's ninth
  // column; the rows around the window as they were.
  const char* const expectedRows[] = {"     above",     "     two", "     three", "     four",
                                      "     ABC     D", "     six", "     below"};
  for (int i = 0; i < 7; ++i) {
    const std::string& row = rows[16 + i];
    ASSERT_EQ(row.size(), 80u) << printed;
    EXPECT_EQ(row.substr(0, row.find_last_not_of(' ') + 1), expectedRows[i]) << "row " << 16 + i;
  }
}

TEST_P(RealModeInterrupts, ProcessorBreaksCriticalErrorsAndAChildInItsWindow) {
  const dostest::Machine& m = GetParam();
  dostest::run_on(m, [&] { round_on(m); });
}

// The vectors a program takes go back when DOS ends it without its way
// out (an abort on a critical error): else the next Ctrl-Break or DOS call
// jumps into freed memory.
TEST_P(RealModeInterrupts, VectorsGoBackWhenDosEndsTheProgram) {
  const dostest::Machine& m = GetParam();
  dostest::run_on(m, [&] {
    dostest::DosboxRig rig;
    rig.set_machine(m);
    rig.add_file(RMTEST_EXE, "RMTEST.EXE");
    std::string log;
    ASSERT_TRUE(rig.run_commands(
        {"RMTEST.EXE VECTORS > BEFORE.TXT", "RMTEST.EXE ABORT", "RMTEST.EXE VECTORS > AFTER.TXT"}, {}, &log))
        << log;
    std::string before = dostest::read_text(rig.drive() / "BEFORE.TXT");
    EXPECT_EQ(lines(before).size(), 6u) << before;
    EXPECT_EQ(dostest::read_text(rig.drive() / "AFTER.TXT"), before);
  });
}

// A real-mode program of 8086 code: every machine.
INSTANTIATE_TEST_SUITE_P(Machines, RealModeInterrupts,
                         testing::ValuesIn(dostest::machines_for(true, dostest::Vcpi::Either)),
                         [](const testing::TestParamInfo<dostest::Machine>& info) { return info.param.name; });

}  // namespace
