// Writes the seed corpus of the dcl fuzzers into a directory:
//   fuzz_dcl_seeds DIR streams   packed streams (valid, cut and damaged)
//   fuzz_dcl_seeds DIR samples   raw samples for the encoder round trip
#include <stdio.h>
#include <string.h>

#include <string>

#include "dcl/encode.h"
#include "tests/unit/dcl/dcl_testkit.h"

using namespace dcltest;

namespace {

// The file is closed even after a short write, because fclose stands on the left of the &&. A
// failed close also counts as failure, since buffered bytes may only reach the disk then. An empty
// buffer succeeds and leaves an empty file.
bool write_seed(const std::string& dir, const std::string& name, const Bytes& b) {
  std::string path = dir + "/" + name;
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(b.data(), 1, b.size(), f) == b.size();
  return fclose(f) == 0 && ok;
}

// The names become parts of the file names, so they must be unique or one seed overwrites another.
std::vector<std::pair<std::string, Bytes>> samples() {
  return {{"text", make_text(3000)},
          {"binary", make_binary(3000)},
          {"random", make_random(600)},
          {"runs", make_runs(3000)},
          {"period", make_period(2500, 1024)},
          {"short", {'a', 'b', 'a', 'b', 'a'}},
          {"empty", {}}};
}

}  // namespace

int main(int argc, char** argv) {
  // strcmp gives nonzero on a difference, so the usage text appears only when the second argument
  // matches neither word.
  if (argc != 3 || (strcmp(argv[2], "streams") && strcmp(argv[2], "samples"))) {
    fprintf(stderr, "usage: fuzz_dcl_seeds DIR streams|samples\n");
    return 2;
  }
  std::string dir = argv[1];
  bool ok = true;
  if (!strcmp(argv[2], "samples")) {
    // &= still evaluates the call after an earlier failure, so one bad write doesn't stop the rest
    // but does set the exit status.
    for (const auto& [name, data] : samples()) ok &= write_seed(dir, name, data);
    return ok ? 0 : 1;
  }
  const char* vectors[] = {
      "00 04 c2 88 19 4b 97 80 7f",
      "01 04 4c c7 f8 e1 bf d1 ff 05 fc 03",
      "00 04 82 08 89 d9 25 b3 6b 66 17 4d c0 3f",
      "00 06 00 00 04 f0 1f 04 68 1f 28 e2 84 28 e0 1f",
      "01 06 62 54 91 d0 45 81 0a 05 0f 2f 80 ff 20 80 df 2b 02 f8 b5 24 40 f7 20 33 ae 80 7f",
      "00 04 c2 7e 04 fc 03",
  };
  int n = 0;
  for (const char* v : vectors) ok &= write_seed(dir, "vector" + std::to_string(n++), from_hex(v));
  // Seven samples, two modes and two dictionary sizes give 28 streams, named like text_0_1024.
  for (const auto& [name, data] : samples())
    for (unsigned mode : {0u, 1u})
      for (unsigned dict : {1024u, 4096u}) {
        Bytes packed;
        dcl_implode(data.data(), data.size(), mode, dict, packed);
        std::string base = name + "_" + std::to_string(mode) + "_" + std::to_string(dict);
        ok &= write_seed(dir, base, packed);
        // Above 8 bytes, the cut copy keeps at least 6.
        if (packed.size() > 8) {
          Bytes cut(packed.begin(), packed.end() - 3);
          ok &= write_seed(dir, base + "_cut", cut);
          Bytes flipped = packed;
          // One bit changes in the middle byte and the length stays the same: a 9-byte stream is
          // altered at index 4.
          flipped[packed.size() / 2] ^= 0x10;
          ok &= write_seed(dir, base + "_flip", flipped);
        }
      }
  return ok ? 0 : 1;
}
