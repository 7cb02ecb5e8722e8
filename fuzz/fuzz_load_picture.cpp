// Picture fuzzer: load_picture on any file, on a VGA and on an EGA (the two
// palette routes). Whatever the header claims, it must end with 0 or 1 and
// touch no memory outside its buffers (the sanitizers watch that).
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "install/copy/disk_error.h"
#include "install/base/source.h"
#include "install/base/state.h"
#include "install/ui/picture.h"
#include "platform/pc/machine.h"
#include "tests/support/process.h"

namespace {

struct Pcs {
  std::string root;
  std::unique_ptr<pc::Machine> vga, ega;

  Pcs() {
    root = testsupport::make_temp_dir("fuzz-picture");
    if (root.empty()) abort();
    vga = build("vga");
    ega = build("ega");
    reset_install_state();
    store_attach("");
  }
  ~Pcs() {
    vga.reset();
    ega.reset();
    pc::set_current(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  std::unique_ptr<pc::Machine> build(const std::string& adapter) {
    pc::Description d;
    pc::MountSpec a;
    a.letter = 'A';
    a.path = root;
    d.mounts.push_back(a);
    d.cd = "A:\\";
    d.program = "A:\\INSTALL.EXE";
    d.adapter = adapter;
    auto m = std::make_unique<pc::Machine>(d);
    pc::set_current(m.get());
    install_critical_error_handler();
    return m;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Pcs pcs;
  std::ofstream(pcs.root + "/P.PCX", std::ios::binary)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
  for (pc::Machine* m : {pcs.vga.get(), pcs.ega.get()}) {
    pc::set_current(m);
    int result = load_picture("A:\\P.PCX");
    if (result != 0 && result != 1) abort();
  }
  return 0;
}
