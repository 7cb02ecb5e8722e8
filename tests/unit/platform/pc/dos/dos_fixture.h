// A PC with drives on scratch directories, and recorders for the screen
// (INT 10h teletype) and for critical errors (INT 24h).
#pragma once
#include <ftw.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "tests/support/process.h"
#include "platform/dos.h"
#include "platform/interrupts.h"
#include "platform/pc/dos/dos_state.h"
#include "platform/pc/machine.h"

namespace dostest {

inline std::string read_host(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void write_host(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

inline bool host_exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

struct Screen {
  static std::string& text() {
    static std::string s;
    return s;
  }
  static void handler(Regs& r) {
    if (r.ah() == 0x0E) text() += char(r.al());
  }
};

struct Critical {
  int calls = 0;
  uint8_t al = 0, ah = 0, di = 0;
  uint8_t answer = 3;
  void (*onCall)() = nullptr;  // runs inside the handler, before it answers
  static Critical& get() {
    static Critical c;
    return c;
  }
  static void handler(Regs& r) {
    Critical& c = get();
    ++c.calls;
    c.al = r.al();
    c.ah = r.ah();
    c.di = uint8_t(r.di);
    if (c.onCall) c.onCall();
    r.set_al(c.answer);
  }
};

class DosTest : public ::testing::Test {
 protected:
  testsupport::TempDir scratch{"dospc-test"};
  std::string tmp = scratch.path;  // drives live below it

  void SetUp() override {
    ASSERT_FALSE(tmp.empty());
    Screen::text().clear();
    Critical::get() = Critical();
  }

  void TearDown() override {
    if (m) {
      for (int16_t h = 0; h < pc::kHandleCount; ++h) dos_close(h);
    }
    pc::set_current(nullptr);
    m.reset();
  }

  // A host directory below the scratch directory, made on demand.
  std::string dir(const std::string& name) {
    std::string p = tmp + "/" + name;
    ::mkdir(p.c_str(), 0755);
    return p;
  }

  static pc::MountSpec mount(char letter, const std::string& path, const std::string& label = "", bool readOnly = false,
                             int64_t freeBytes = -1) {
    pc::MountSpec s;
    s.letter = letter;
    s.path = path;
    s.label = label;
    s.readOnly = readOnly;
    s.freeBytes = freeBytes;
    return s;
  }

  // Boots the PC and puts the test's screen and critical-error recorders
  // in the vector table.
  void boot(pc::Description d) {
    pc::set_current(nullptr);
    m = std::make_unique<pc::Machine>(d);
    pc::set_current(m.get());
    set_vector(0x10, Screen::handler);
    set_vector(0x24, Critical::handler);
  }

  // C: on a directory "c", the usual set-up.
  std::string boot_c() {
    std::string c = dir("c");
    pc::Description d;
    d.mounts.push_back(mount('C', c));
    boot(d);
    return c;
  }

  std::string dos_read_all(const char* path) {
    int16_t h;
    if (dos_open(path, DOS_OPEN_READ, &h) != 0) return "<open failed>";
    std::string out;
    char buf[300];
    uint16_t n = 0;
    while (dos_read(h, buf, sizeof buf, &n) == 0 && n > 0) out.append(buf, n);
    dos_close(h);
    return out;
  }

  int dos_write_file(const char* path, const std::string& content) {
    int16_t h;
    int err = dos_create(path, 0, &h);
    if (err) return err;
    uint16_t done = 0;
    err = dos_write(h, content.data(), uint16_t(content.size()), &done);
    dos_close(h);
    return err ? err : done == content.size() ? 0 : -1;
  }

  std::unique_ptr<pc::Machine> m;
};

}  // namespace dostest
