// Script reader fuzzer: read_script on the input as C:\SETUP.CFG of a
// fresh session. Whatever the bytes, the read must end in a clean return
// or a script error (status 1), and a script that read cleanly must
// replay its deferred blocks to the same kind of end.
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "install/base/state.h"
#include "install/core/reader.h"
#include "platform/pc/keyboard/keyboard_state.h"
#include "platform/pc/machine.h"
#include "tests/support/process.h"
#include "tests/support/session.h"

namespace {

std::string g_root;

void remove_root() {
  std::error_code ec;
  std::filesystem::remove_all(g_root, ec);
}

// -1 when fn returned, else the status it ended the process with.
template <typename Fn>
int run(Fn fn) {
  try {
    fn();
  } catch (const pc::ProcessExit& e) {
    return e.status;
  }
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Script errors are printed; thousands of them would only hide the
  // fuzzer's own report.
  if (!freopen("/dev/null", "w", stdout)) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_root.empty()) {
    g_root = testsupport::make_temp_dir("fuzz-script");
    if (g_root.empty()) abort();
    atexit(remove_root);
  }
  std::ofstream(g_root + "/SETUP.CFG", std::ios::binary)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));

  pc::Description d;
  pc::MountSpec c;
  c.letter = 'C';
  c.path = g_root;
  d.mounts.push_back(c);
  d.cd = "C:\\";
  testsupport::Session session(d);
  g_state.sourceDir = "C:";
  g_state.sourceDrive = "C";
  g_state.dosVersion = decimal_from_parts(6, 22);

  int status = run([] {
    if (read_script("C:\\SETUP.CFG") != 0) abort();  // the file is there
  });
  if (status != -1 && status != 1) abort();
  if (status == -1) {
    for (int16_t& selected : g_state.itemSelected) selected = 1;
    g_state.scriptLoaded = 1;
    pc::keyboard_feed_script(*session.machine, "<Enter> <Enter> <Enter> <Enter>");
    status = run([] { replay_deferred_blocks(); });
    if (status != -1 && status != 1) abort();
  }
  return 0;
}
