// A small emulated PC for the screen tests: drives A:, C: and D: on
// temporary directories, a scripted keyboard, the screen read back cell by
// cell.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/pc/machine.h"
#include "tests/support/process.h"
#include "tests/support/session.h"

namespace uitest {

// Attributes of the default colour pairs.
enum : uint8_t {
  ATTR_SCREEN = 0x71,
  ATTR_TITLE = 0x70,
  ATTR_WINDOW = 0x17,
  ATTR_FRAME = 0x1F,
  ATTR_FIELD = 0x71,
  ATTR_PROMPT = 0x30,
  ATTR_ALERT = 0x47,
  ATTR_ALERT_FRAME = 0x4F,
};

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Queues a key script (the syntax of dosrun --keys).
  void keys(const std::string& script);
  // Runs fn; -1 when it returned, else the status it ended the process
  // with (3: it waited for a key the script did not have).
  int run(const std::function<void()>& fn);

  // Glyph bytes of len cells from (column, row), 1-based screen cells.
  std::string text(int column, int row, int len);
  uint8_t attr(int column, int row);
  // True when every cell of the run has this attribute.
  bool attrs(int column, int row, int len, uint8_t attribute);
  // True when every cell of the run has this background colour.
  bool backgrounds(int column, int row, int len, int background);
  // The whole screen, glyphs and attributes, to compare two moments.
  std::string screen();
  // What the background pattern shows at a cell.
  char pattern_at(int column, int row);
  int beeps();

  // Host directory of a drive letter.
  std::string host(char drive) const;
  void write_file(char drive, const std::string& relative, const std::string& bytes) const;
  bool is_dir(char drive, const std::string& relative) const;

  testsupport::TempDir tmp{"ui-test"};
  std::string root = tmp.path;
  std::string tracePath;
  testsupport::Session session;
  std::unique_ptr<pc::Machine>& machine = session.machine;
};

// Free bytes the C: drive reports.
constexpr int32_t kFreeOnC = 1048576;

}  // namespace uitest
