// Package reader fuzzer: the installer's expand_package on the emulated
// PC, with the input as the package on drive A: (its first bytes choose the
// overwrite rule and, when set, where the rest is split into a second
// part). Whatever the bytes, the run must end with an answer or a clean
// process end, and nothing may appear on C: outside C:\APP. The kit's
// reader (instkit list and extract) reads the same parts.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "install/install_main.h"
#include "install/copy/disk_error.h"
#include "install/copy/expand.h"
#include "install/copy/install_loop.h"
#include "install/base/source.h"
#include "install/base/state.h"
#include "install/ui/ui.h"
#include "platform/child_console.h"
#include "platform/pc/keyboard/keyboard_state.h"
#include "platform/pc/machine.h"
#include "tests/support/session.h"
#include "tools/kit/package_tool.h"
#include "tests/support/process.h"

namespace fs = std::filesystem;

namespace {

std::string g_root;

void remove_root() {
  std::error_code ec;
  fs::remove_all(g_root, ec);
}

void write(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

struct SecondPart {
  const uint8_t* data;
  size_t size;
};

bool load_second(const std::string& name, kit::Bytes& out, void* context) {
  auto* p = static_cast<SecondPart*>(context);
  if (!p->data || (name != "APP.002" && name != "app.002")) return false;
  out.assign(p->data, p->data + p->size);
  return true;
}

void read_with_the_kit(const uint8_t* first, size_t firstSize, SecondPart second) {
  kit::ReadResult r = kit::read_package(kit::Bytes(first, first + firstSize), load_second, &second);
  for (const kit::Member& m : r.members) {
    kit::Bytes out;
    kit::expand_member(m, out);
  }
}

void set_rows() {
  const char* names[] = {"APP.PAK", "", "APP.002"};
  g_state.files.resize(3);
  for (int i = 0; i < 3; ++i) {
    FileEntry e = g_state.files.get(i);
    e.kind = int16_t(i == 1);
    e.overwrite = OVERWRITE_YES;
    for (int16_t& g : e.groupItems) g = -1;
    e.name.assign(i == 1 ? "Disk 2" : names[i]);
    e.popId = -1;
    g_state.files.put(i, e);
  }
  g_state.fileCount = 3;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  if (g_root.empty()) {
    g_root = testsupport::make_temp_dir("fuzz-package");
    if (g_root.empty()) abort();
    atexit(remove_root);
  }
  std::error_code ec;
  fs::remove_all(g_root + "/a", ec);
  fs::remove_all(g_root + "/c", ec);
  fs::create_directories(g_root + "/a");
  fs::create_directories(g_root + "/c/APP");
  // An existing member for the rules that look before they write.
  std::ofstream(g_root + "/c/APP/A.TXT") << "existing";

  int overwrite = data[0] & 3;
  size_t split = size - 4;
  if (data[1] & 1) split = (size_t(data[2]) | size_t(data[3]) << 8) % (size - 3);
  write(g_root + "/a/APP.PAK", data + 4, split);
  if (split < size - 4) write(g_root + "/a/APP.002", data + 4 + split, size - 4 - split);
  read_with_the_kit(data + 4, split,
                    split < size - 4 ? SecondPart{data + 4 + split, size - 4 - split} : SecondPart{nullptr, 0});

  pc::Description d;
  for (char letter : {'A', 'C'}) {
    pc::MountSpec m;
    m.letter = letter;
    m.path = g_root + (letter == 'A' ? "/a" : "/c");
    d.mounts.push_back(m);
  }
  d.cd = "C:\\";
  {
    testsupport::Session session(d);
    pc::Machine& machine = *session.machine;
    install_critical_error_handler();
    g_state.sourceDir.assign("A:");
    g_state.defaultDir.assign("C:\\APP");
    g_state.scriptLoaded = 1;
    set_rows();
    // Enough keys for the disk prompts and questions a package can cause.
    pc::keyboard_feed_script(machine, "y n y n <Enter> <Enter> <Enter> <Enter> <Enter> <Enter> <Enter>");
    try {
      if (open_package("A:\\APP.PAK")) expand_package("C:\\APP\\APP.PAK", overwrite, 0, data[1] & 2 ? 1 : 0);
    } catch (const pc::ProcessExit&) {
    }
  }
  for (const auto& e : fs::recursive_directory_iterator(g_root + "/c")) {
    std::string rel = fs::relative(e.path(), g_root + "/c").string();
    if (rel != "APP" && rel.rfind("APP/", 0) != 0) abort();  // written outside the destination
  }
  return 0;
}
