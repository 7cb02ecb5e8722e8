// Writes the seed corpus of the package fuzzer: kit-made packages (one
// part, and two parts joined with the split point in front), each behind
// the fuzzer's four leading bytes.
#include <stdio.h>

#include <string>
#include <vector>

#include "tests/unit/dcl/dcl_testkit.h"
#include "tools/kit/package_tool.h"

namespace {

bool write_seed(const std::string& path, const std::vector<uint8_t>& b) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(b.data(), 1, b.size(), f) == b.size();
  return fclose(f) == 0 && ok;
}

// Date and time are constants, so the packed members don't depend on the clock.
kit::PackInput member(const char* name, const dcltest::Bytes& data) {
  kit::PackInput in;
  in.memberName = name;
  in.data = data;
  in.date = 0x1C6F;
  in.time = 0x6000;
  return in;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: fuzz_package_seeds DIR\n");
    return 2;
  }
  std::string dir = argv[1];
  std::vector<kit::PackInput> inputs = {member("A.TXT", dcltest::make_text(700)),
                                        member("SUB\\B.BIN", dcltest::make_binary(500)), member("EMPTY.DAT", {})};
  bool ok = true;
  int n = 0;
  for (uint64_t partSize : {uint64_t(0), uint64_t(900)}) {
    kit::PackOptions o;
    // Zero leaves partSizes at its default.
    if (partSize) o.partSizes = {partSize};
    std::vector<kit::Part> parts;
    // A non-empty result counts as failure. More than two parts can't be used, because the leading
    // bytes hold a single split point.
    if (!kit::build_package(inputs, o, "APP.PAK", parts).empty() || parts.size() > 2) return 1;
    for (int policy = 0; policy < 4; ++policy) {
      // The fuzzer takes the overwrite rule from the low two bits of byte 0, so 0 to 3 covers each
      // value. Bit 0 of byte 1 turns the split on.
      std::vector<uint8_t> seed = {uint8_t(policy), uint8_t(parts.size() > 1), 0, 0};
      if (parts.size() > 1) {
        // The first part's length goes in low byte first, as the fuzzer reads it: 900 is stored as
        // 0x84, 0x03. It must fit 16 bits, or the split lands elsewhere.
        seed[2] = uint8_t(parts[0].bytes.size());
        seed[3] = uint8_t(parts[0].bytes.size() >> 8);
      }
      for (const kit::Part& p : parts) seed.insert(seed.end(), p.bytes.begin(), p.bytes.end());
      // n runs on across both part sizes, so the second set starts at package4 instead of
      // overwriting the first.
      ok &= write_seed(dir + "/package" + std::to_string(n++), seed);
    }
  }
  return ok ? 0 : 1;
}
