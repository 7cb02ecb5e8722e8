// make_fixtures OUTDIR FILE...: each file packed by our encoder in both
// literal modes and the three dictionary sizes (Fnn.DCL), and what the
// Linux build of the decoder makes of each stream (Fnn.REF); LIST names
// them. The DOS build of the decoder must give the same bytes.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "dcl/dcl.h"
#include "dcl/encode.h"

namespace {

bool write_file(const std::string& path, const std::vector<uint8_t>& b) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  return bool(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_fixtures OUTDIR FILE...\n");
    return 2;
  }
  std::string dir = argv[1];
  std::ofstream list(dir + "/LIST");
  int n = 0;
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "make_fixtures: cannot read %s\n", argv[i]);
      return 1;
    }
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), {});
    for (unsigned mode : {0u, 1u})
      for (unsigned dict : {1024u, 2048u, 4096u}) {
        std::vector<uint8_t> packed, back(data.size() + 16);
        DclCounts counts;
        if (dcl_implode(data.data(), data.size(), mode, dict, packed) != DCL_OK ||
            dcl_decode(packed.data(), packed.size(), back.data(), back.size(), &counts) != DCL_OK) {
          std::fprintf(stderr, "make_fixtures: %s does not pack and unpack on Linux\n", argv[i]);
          return 1;
        }
        back.resize(size_t(counts.produced));
        char name[16];
        std::snprintf(name, sizeof name, "F%02d", ++n);
        if (!write_file(dir + "/" + name + ".DCL", packed) || !write_file(dir + "/" + name + ".REF", back)) return 1;
        list << name << ' ' << argv[i] << " mode " << mode << " dictionary " << dict << '\n';
      }
  }
  return 0;
}
