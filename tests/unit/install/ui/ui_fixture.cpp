/*
 * Runs installer screens on an emulated PC and lets a test inspect the result. SetUp mounts
 * scratch directories as drives, starts the session and paints the backdrop; a test then queues
 * keys, calls run on the code under test, and reads screen cells, host files or the trace. The
 * keys go in first, because a wait on an empty script ends the run.
 */
#include "tests/unit/install/ui/ui_fixture.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "install/base/state.h"
#include "install/ui/ui.h"
#include "platform/console.h"
#include "platform/pc/keyboard/keyboard_state.h"

namespace fs = std::filesystem;

namespace uitest {

void UiTest::SetUp() {
  ASSERT_FALSE(root.empty());
  pc::Description d;
  for (char letter : {'A', 'C', 'D'}) {
    fs::create_directories(host(letter));
    pc::MountSpec spec;
    spec.letter = letter;
    spec.path = host(letter);
    // Only C: gets a fixed figure, so free space shown for it does not depend on the host disk.
    if (letter == 'C') spec.freeBytes = kFreeOnC;
    d.mounts.push_back(spec);
  }
  d.cd = "C:\\";
  tracePath = root + "/trace.txt";
  d.traceFile = tracePath;
  session.start(d);
  // The screen as the installer sets it up before its first dialog.
  console_set_blink(false);
  console_set_wrap(false);
  console_set_cursor_shape(0x2000);
  restore_background(1, 1, 80, 25);
  draw_title_line();
}

void UiTest::TearDown() { session.stop(); }

// A failed assertion here leaves only this helper; the calling test carries on.
void UiTest::keys(const std::string& script) { ASSERT_EQ(pc::keyboard_feed_script(*machine, script), ""); }

int UiTest::run(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const pc::ProcessExit& e) {
    return e.status;
  }
  return -1;
}

std::string UiTest::text(int column, int row, int len) {
  std::string out;
  for (int i = 0; i < len; ++i) out.push_back(char(console_read_cell(row, column + i) & 0xFF));
  return out;
}

uint8_t UiTest::attr(int column, int row) { return uint8_t(console_read_cell(row, column) >> 8); }

bool UiTest::attrs(int column, int row, int len, uint8_t attribute) {
  for (int i = 0; i < len; ++i)
    if (attr(column + i, row) != attribute) return false;
  return true;
}

// The high four bits are compared, so attribute 0x17 matches background 1.
bool UiTest::backgrounds(int column, int row, int len, int background) {
  for (int i = 0; i < len; ++i)
    if ((attr(column + i, row) >> 4) != background) return false;
  return true;
}

std::string UiTest::screen() {
  std::string out;
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      uint16_t cell = console_read_cell(r, c);
      out.push_back(char(cell & 0xFF));
      out.push_back(char(cell >> 8));
    }
  return out;
}

char UiTest::pattern_at(int column, int row) {
  const char* p = g_state.screenFillText.c_str();
  int length = int(strlen(p));
  // With fill offset 3 and length 10, column 6 of row 4 gives (2 * 3 + 5) % 10 = 1. Row 1 can go
  // negative, which the return turns into 0. The text must not be empty.
  int offset = ((row - 2) * g_state.screenFillOffset + column - 1) % length;
  return p[offset < 0 ? 0 : offset];
}

int UiTest::beeps() {
  // The trace is read back through a second stream, which would miss beeps still buffered in the
  // first.
  if (machine->trace) fflush(machine->trace);
  std::ifstream in(tracePath);
  std::string line;
  int n = 0;
  while (std::getline(in, line))
    if (line == "beep") ++n;
  return n;
}

// Setting bit 0x20 lower-cases the letter: 'C' (0x43) becomes 'c' (0x63).
std::string UiTest::host(char drive) const { return root + "/" + char(drive | 0x20); }

void UiTest::write_file(char drive, const std::string& relative, const std::string& bytes) const {
  fs::path p = fs::path(host(drive)) / relative;
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

bool UiTest::is_dir(char drive, const std::string& relative) const {
  return fs::is_directory(fs::path(host(drive)) / relative);
}

}  // namespace uitest
