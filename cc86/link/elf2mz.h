// The last step of the 16-bit toolchain: a program linked by GNU ld as
// 32-bit ELF (with --emit-relocs) becomes a DOS .COM or MZ .EXE image, and
// the medium model's segments are packed into a linker script.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace cc86 {

// Every refusal: names what is wrong with which input.
struct LinkError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using Bytes = std::vector<uint8_t>;

struct ImageOptions {
  std::string entry = "_start";
  uint16_t stackBytes = 0x2000;  // above the end of DGROUP (medium) or the bss (tiny)
};

// A tiny program: one segment from 100h, no segment references.
Bytes elf_to_com(const Bytes& elf, const ImageOptions& options);

// A medium program: code segments `.text.segN` (each at address 0), then
// DGROUP (everything else that is allocated, from address 0), the segment
// words listed in `.farseg` patched and made relocation entries.
Bytes elf_to_mz(const Bytes& elf, const ImageOptions& options);

// One input of the medium link: a relocatable object or an ar archive,
// read from `path` (as named to ld).
struct LinkInput {
  std::string path;
  Bytes data;
};

// A linker script that puts every code section of the inputs into code
// segments of at most `segmentLimit` bytes, largest first into the first
// segment with room.
std::string medium_link_script(const std::vector<LinkInput>& inputs, uint32_t segmentLimit = 0xFF00);

}  // namespace cc86
