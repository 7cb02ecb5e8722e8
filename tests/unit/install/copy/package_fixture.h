// An emulated PC for the package and archiver tests: drive A: holds a set
// of three disk directories (labels DISK1..DISK3), C: is the destination;
// the install state is fresh, a trace is written, keys can be queued, and
// the helpers make packages, .zip and .lzh archives as byte strings.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc/machine.h"
#include "tests/support/archives.h"
#include "tests/support/process.h"
#include "tests/support/session.h"

namespace pkgtest {

using Bytes = std::vector<uint8_t>;

struct Row {
  Row(int k, std::string n, int c = 0, int o = 1, std::string l = "")
      : kind(k), name(std::move(n)), compression(c), overwrite(o), label(std::move(l)) {}
  int kind;          // 0 FILE, 1 INSERTDISK
  std::string name;  // file name, or the disk's description
  int compression;
  int overwrite;
  std::string label;  // INSERTDISK: volume label to check, "" none
};

class PcTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

 public:
  // Builds the machine again (C: with a fixed free-space figure, or -1).
  void start(int64_t freeOnC = -1);
  void rows(const std::vector<Row>& table);
  void keys(const std::string& script);
  // -1 when fn returned, else the status it ended the process with.
  int run(const std::function<void()>& fn);

  std::string disk(int n) const;  // host directory of disk n (1..3)
  std::string c() const;          // host directory of C:
  void put(const std::string& hostPath, const Bytes& bytes, time_t mtime = 0) const;
  void put(const std::string& hostPath, const std::string& bytes, time_t mtime = 0) const;
  bool exists(const std::string& hostPath) const;
  std::string slurp(const std::string& hostPath) const;
  // The whole text screen as 25 rows of 80 glyph bytes.
  std::string screen_text() const;
  std::string row_text(int row) const;  // 1-based
  uint8_t attr(int column, int row) const;
  std::vector<std::string> trace_lines() const;
  // DOS date and time of a file on C: (relative DOS path).
  bool stamp(const std::string& dosPath, uint16_t* date, uint16_t* time) const;
  uint16_t attributes(const std::string& dosPath) const;

  std::string root;
  testsupport::Session session;
  std::unique_ptr<pc::Machine>& machine = session.machine;
};

// Local-time host stamps of DOS dates, for files put on the disks.
time_t host_time(uint16_t date, uint16_t time);

Bytes to_bytes(const std::string& s);

using testsupport::LzhItem;
using testsupport::make_lzh;
using testsupport::make_zip;
using testsupport::ZipItem;

}  // namespace pkgtest
