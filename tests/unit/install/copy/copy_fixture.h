// An emulated PC for the install-loop tests: a disk set in drive A: (each
// disk a temporary directory with its label), C: and D: as hard disks, the
// script read into the install state as the installer reads it, and the
// screen, the files and the log read back.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/pc/machine.h"
#include "tests/support/process.h"
#include "tests/support/session.h"

namespace copytest {

struct DiskSpec {
  std::string label;  // "" = no label
};

struct PcSpec {
  std::vector<DiskSpec> disks = {{"DISK1"}, {"DISK2"}};
  bool cReadOnly = false;
  int64_t cFree = -1;  // fixed free space of C:; -1 = the host's
};

class CopyTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Builds the machine; the directories of its disks exist before.
  void boot(const PcSpec& spec = PcSpec{});
  // Writes the script to disk 1 and reads it as the installer does, the
  // destination C:\DEST made current and the screen laid out; UNINSTALL
  // scripts start their log.
  void load(const std::string& script, const char* defaultDir = "C:\\DEST");
  // Ticks the item of group number n.
  void select(int groupNumber);
  // Queues a key script.
  void keys(const std::string& script);
  // -1 when fn returned, else the status it ended the process with.
  int run(const std::function<void()>& fn);
  // install_files under run(); the exit hooks run when the process ended.
  int install();

  // Host files. disk is 1-based for A:'s disks; 'C' and 'D' name drives.
  std::string disk_dir(int disk) const;
  std::string drive_dir(char drive) const;
  void write(const std::string& dir, const std::string& relative, const std::string& bytes, uint16_t dosDate = 0x1C6F,
             uint16_t dosTime = 0x6000) const;
  std::string read(const std::string& dir, const std::string& relative) const;
  bool exists(const std::string& dir, const std::string& relative) const;
  // Through the emulated DOS.
  uint16_t attributes(const char* dosPath);
  uint32_t stamp(const char* dosPath);  // date << 16 | time; 0 when absent
  void set_attributes(const char* dosPath, uint16_t attributes);

  std::string log_bytes() const { return read(drive_dir('C'), "DEST/INSTALL.LOG"); }
  // Glyphs of len cells at (column, row), 1-based on the screen.
  std::string text(int column, int row, int len);
  uint8_t attr(int column, int row);
  // Whether the screen shows this text anywhere.
  bool on_screen(const std::string& s);
  // Lines of the trace so far.
  std::vector<std::string> trace();
  int count_trace(const std::string& line);

  std::string root;
  testsupport::Session session;
  std::unique_ptr<pc::Machine>& machine = session.machine;
};

}  // namespace copytest
