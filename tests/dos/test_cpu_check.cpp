// VGAPROBE.COM (8086 code), which has no processor test of its own, run
// on a small interpreter of the 8086 instructions it may use, with the FLAGS behaviour of an 8086 (bits 12-15 always
// set), a 286 in real mode (bits 12-15 always clear) and a 386 (bits 12-14 follow the program). The interpreter stops
// at the first instruction it does not know: past the check on a 386, or at the exit after the refusal.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace {

enum class Cpu { i8086, i286, i386 };

struct Outcome {
  bool exited = false;
  int status = -1;
  std::string printed;
  uint8_t stoppedAt = 0;  // opcode where the interpreter stopped
};

std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the 16-bit code of image (loaded at `base` of one segment) from ip.
Outcome run(const std::string& image, uint16_t base, uint16_t ip, Cpu cpu) {
  uint16_t ax = 0, cx = 0, dx = 0, flags = 0x0202;
  std::vector<uint16_t> stack;
  bool zf = false;
  auto byte = [&](uint16_t at) -> uint8_t {
    size_t i = size_t(uint16_t(at - base));
    return i < image.size() ? uint8_t(image[i]) : 0xF4;
  };
  auto word = [&](uint16_t at) { return uint16_t(byte(at) | byte(uint16_t(at + 1)) << 8); };
  auto set_flags = [&](uint16_t v) {
    if (cpu == Cpu::i8086) v |= 0xF000;
    if (cpu == Cpu::i286) v &= 0x0FFF;
    if (cpu == Cpu::i386) v &= 0x7FFF;
    flags = uint16_t(v | 2);
  };
  Outcome out;
  for (int steps = 0; steps < 1000; ++steps) {
    uint8_t op = byte(ip);
    switch (op) {
      case 0x0E:
        stack.push_back(0);
        ip += 1;
        break;  // push cs
      case 0x1F:
        if (stack.empty()) return out;
        stack.pop_back();
        ip += 1;
        break;  // pop ds
      case 0x9C:
        stack.push_back(uint16_t(flags | (zf ? 0x40 : 0)));
        ip += 1;
        break;
      case 0x9D:
        if (stack.empty()) return out;
        set_flags(stack.back());
        zf = flags & 0x40;
        stack.pop_back();
        ip += 1;
        break;
      case 0x50:
        stack.push_back(ax);
        ip += 1;
        break;
      case 0x51:
        stack.push_back(cx);
        ip += 1;
        break;
      case 0x58:
        if (stack.empty()) return out;
        ax = stack.back();
        stack.pop_back();
        ip += 1;
        break;
      case 0x89:
        if (byte(uint16_t(ip + 1)) == 0xC1) cx = ax;
        else if (byte(uint16_t(ip + 1)) == 0xC8) ax = cx;
        else {
          out.stoppedAt = op;
          return out;
        }
        ip += 2;
        break;
      case 0x25:
        ax &= word(uint16_t(ip + 1));
        zf = ax == 0;
        ip += 3;
        break;
      case 0x0D:
        ax |= word(uint16_t(ip + 1));
        zf = ax == 0;
        ip += 3;
        break;
      case 0x3D:
        zf = ax == word(uint16_t(ip + 1));
        ip += 3;
        break;
      case 0xA9:
        zf = (ax & word(uint16_t(ip + 1))) == 0;
        ip += 3;
        break;
      case 0x74: ip = uint16_t(ip + 2 + (zf ? int8_t(byte(uint16_t(ip + 1))) : 0)); break;
      case 0x75: ip = uint16_t(ip + 2 + (!zf ? int8_t(byte(uint16_t(ip + 1))) : 0)); break;
      case 0xEB: ip = uint16_t(ip + 2 + int8_t(byte(uint16_t(ip + 1)))); break;
      case 0xBA:
        dx = word(uint16_t(ip + 1));
        ip += 3;
        break;
      case 0xB4:
        ax = uint16_t((ax & 0xFF) | byte(uint16_t(ip + 1)) << 8);
        ip += 2;
        break;
      case 0xB8:
        ax = word(uint16_t(ip + 1));
        ip += 3;
        break;
      case 0xCD:
        if (byte(uint16_t(ip + 1)) != 0x21) {
          out.stoppedAt = op;
          return out;
        }
        if ((ax >> 8) == 0x09) {
          for (uint16_t p = dx; byte(p) != '$' && out.printed.size() < 200; ++p) out.printed += char(byte(p));
        } else if ((ax >> 8) == 0x4C) {
          out.exited = true;
          out.status = ax & 0xFF;
          return out;
        } else {
          out.stoppedAt = op;
          return out;
        }
        ip += 2;
        break;
      default: out.stoppedAt = op; return out;
    }
  }
  return out;
}

Outcome run_com(Cpu cpu) { return run(read_file(VGAPROBE_COM), 0x100, 0x100, cpu); }

TEST(ProcessorCheck, VgaprobeRefusesNoProcessor) {
  for (Cpu cpu : {Cpu::i8086, Cpu::i286, Cpu::i386}) {
    Outcome o = run_com(cpu);
    EXPECT_EQ(o.printed.find("80386"), std::string::npos);
    EXPECT_FALSE(o.exited && o.status == 1);
  }
  EXPECT_EQ(read_file(VGAPROBE_COM).find("80386"), std::string::npos);
}

}  // namespace
