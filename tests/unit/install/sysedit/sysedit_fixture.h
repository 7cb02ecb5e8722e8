// An emulated PC for the system-file edits: drives C: and D: on temporary
// directories, the install state filled from real script text, files put
// and read back as DOS text, and the install log as lines.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc/machine.h"
#include "tests/support/process.h"
#include "tests/support/session.h"

namespace systest {

// "\n" as CR LF: how a text reads on the DOS disk.
std::string crlf(const std::string& text);

// Stands for a file that is not there.
extern const char* const kMissing;

class SyseditTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A fresh machine, empty drives and state; env is the DOS environment (CONFIG=...),
  // freeOnC the free bytes drive C: reports (-1: the host's).
  void boot(const std::vector<std::pair<std::string, std::string>>& env = {}, int64_t freeOnC = -1,
            bool cReadOnly = false);
  // The script (lines end with "\n") read as D:\SETUP.CFG, as the
  // installer reads it; the destination is C:\APP unless it names one,
  // exists, and has the log started there.
  void script(const std::string& text);
  void keys(const std::string& script);
  // Runs fn; -1 when it returned, else the status it ended the process
  // with (3: it waited for a key the script did not have).
  int run(const std::function<void()>& fn);

  // Host path behind a DOS path such as C:\APP\X.TXT (upper case).
  std::string host(const std::string& dosPath) const;
  // Writes text with "\n" turned into CR LF; raw writes the bytes.
  void put(const std::string& dosPath, const std::string& text) const { put_raw(dosPath, crlf(text)); }
  void put_raw(const std::string& dosPath, const std::string& bytes) const;
  // The file's bytes, or kMissing.
  std::string get(const std::string& dosPath) const;
  bool exists(const std::string& dosPath) const;
  // Lines of C:\APP\INSTALL.LOG without their CR LF.
  std::vector<std::string> log() const;
  // Lines of the trace file.
  std::vector<std::string> trace() const;

  testsupport::TempDir tmp{"sysedit-test"};
  std::string root = tmp.path;
  testsupport::Session session;
  std::unique_ptr<pc::Machine>& machine = session.machine;
};

}  // namespace systest
