// A PC with a temporary directory as drive C:, a fresh install state, and
// ways to run script text through the reader or the keyword handler.
#pragma once
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "install/core/keywords.h"
#include "install/core/reader.h"
#include "install/base/state.h"
#include "platform/pc/keyboard/keyboard_state.h"
#include "platform/pc/machine.h"
#include "tests/support/process.h"
#include "tests/support/session.h"

// What a run left: its exit status (-1 when it returned) and its output.
struct Outcome {
  int status;
  std::string out;
};

inline Outcome capture(const std::function<void()>& run) {
  testing::internal::CaptureStdout();
  int status = -1;
  try {
    run();
  } catch (const pc::ProcessExit& e) {
    status = e.status;
  }
  return {status, testing::internal::GetCapturedStdout()};
}

// The printed form of a script error before the script is loaded.
inline std::string script_error_text(int line, const std::string& text) {
  return "\nScript error, line " + std::to_string(line) + ":\n" + text + "\n";
}

class ScriptTest : public ::testing::Test {
 protected:
  testsupport::TempDir tmp{"script-test"};
  std::filesystem::path dir = tmp.path;
  testsupport::Session session;
  std::unique_ptr<pc::Machine>& machine = session.machine;

  void SetUp() override {
    ASSERT_FALSE(tmp.path.empty());
    pc::Description d;
    pc::MountSpec c;
    c.letter = 'C';
    c.path = dir.string();
    d.mounts.push_back(c);
    d.cd = "C:\\";
    session.start(d);
    fresh();
  }

  // The state of a new run, started from C:\ under DOS 6.22.
  void fresh() {
    session.reset();
    g_state.sourceDir = "C:";
    g_state.sourceDrive = "C";
    g_state.dosVersion = decimal_from_parts(6, 22);
  }

  void TearDown() override { session.stop(); }

  void write_file(const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }

  // read_script on the text as C:\SETUP.CFG.
  Outcome read(const std::string& script) {
    write_file("SETUP.CFG", script);
    return capture([] {
      if (read_script("C:\\SETUP.CFG") != 0) throw pc::ProcessExit{-2};
    });
  }

  // The deferred blocks run as after the questions; keys answer any box.
  Outcome replay(const std::string& keys = "<Enter> <Enter> <Enter>") {
    g_state.scriptLoaded = 1;
    pc::keyboard_feed_script(*machine, keys);
    return capture([] { replay_deferred_blocks(); });
  }

  // Lines handed to the keyword handler as the second pass does.
  Outcome handle(const std::string& text) {
    return capture([&] {
      size_t start = 0;
      while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(start, end - start);
        ++g_state.scriptLineNumber;
        g_state.scriptCurrentLine = line.c_str();
        handle_script_line(line.c_str());
        start = end;
      }
    });
  }
};
