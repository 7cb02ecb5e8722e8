// elf2mz com|exe LINKED.elf OUT [--stack BYTES] [--entry NAME]
// elf2mz script OUT.ld INPUT.o|INPUT.a...
// The output is written whole or not at all.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "cc86/link/elf2mz.h"

namespace {

// Turns command-line arguments into one call of the converter or the script packer and writes the
// result to disk. Inputs are read whole into memory first, then converted, and the output is
// written last, so a refused input leaves an existing output untouched. Bad usage returns 2, a
// LinkError from reading, converting or writing is printed and returns 1, and success returns 0.
cc86::Bytes read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw cc86::LinkError(path + ": cannot be read");
  return cc86::Bytes(std::istreambuf_iterator<char>(in), {});
}

// The bytes go to a sibling file ending in .part, which takes the real name only once it is
// complete; both failure paths remove it.
void write_all(const std::string& path, const char* data, size_t size) {
  std::string tmp = path + ".part";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(data, std::streamsize(size));
    if (!out.flush()) {
      std::remove(tmp.c_str());
      throw cc86::LinkError(path + ": cannot be written");
    }
  }
  // The inner block has ended by now, so the stream is closed before the file is renamed.
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    throw cc86::LinkError(path + ": cannot be written");
  }
}

int usage() {
  std::cerr << "usage: elf2mz com|exe LINKED.elf OUT [--stack BYTES] [--entry NAME]\n"
               "       elf2mz script OUT.ld INPUT...\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return usage();
  std::string mode = argv[1];
  try {
    if (mode == "script") {
      std::vector<cc86::LinkInput> inputs;
      for (int i = 3; i < argc; ++i) inputs.push_back({argv[i], read_all(argv[i])});
      std::string script = cc86::medium_link_script(inputs);
      write_all(argv[2], script.data(), script.size());
      return 0;
    }
    if (mode != "com" && mode != "exe") return usage();
    cc86::ImageOptions options;
    for (int i = 4; i < argc; ++i) {
      std::string a = argv[i];
      if (a == "--stack" && i + 1 < argc) {
        // Base 0 accepts decimal, 0x hex and leading-zero octal. Text without digits yields 0,
        // which the range check refuses, and the upper bound 0xF000 fits the uint16_t below.
        unsigned long v = std::strtoul(argv[++i], nullptr, 0);
        if (v < 256 || v > 0xF000) {
          std::cerr << "elf2mz: --stack wants 256 to 61440 bytes\n";
          return 2;
        }
        options.stackBytes = uint16_t(v);
      } else if (a == "--entry" && i + 1 < argc) {
        options.entry = argv[++i];
      } else {
        return usage();
      }
    }
    cc86::Bytes elf = read_all(argv[2]);
    cc86::Bytes image = mode == "com" ? cc86::elf_to_com(elf, options) : cc86::elf_to_mz(elf, options);
    write_all(argv[3], reinterpret_cast<const char*>(image.data()), image.size());
    return 0;
  } catch (const cc86::LinkError& e) {
    std::cerr << "elf2mz: " << e.what() << "\n";
    return 1;
  }
}
