// vgaprobe's detection against the emulated PC's card models, in-process.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/hw.h"
#include "platform/interrupts.h"
#include "platform/pc/machine.h"
#include "platform/pc/vga/vga_card.h"
#include "tests/unit/vgaprobe/chip_sizes.h"
#include "vgaprobe/report.h"
#include "vgaprobe/svga.h"

namespace {

using pc::VgaCard;

// Runs vgaprobe's chip detection on emulated cards and checks the chip code, the memory size and
// the ports and registers it touches. card() describes a machine, Pc builds it and makes it the
// current one, and detect_svga() then reaches the card through the global port functions. Part of
// the result comes back in the globals videoMemoryKB and atiExtendedPort, which Pc resets.
// PortRecorder can stand in front of the card to log accesses. The report tests run the whole
// program and compare its output.
pc::Description card(const std::string& svga, int vramKB) {
  pc::Description d;
  d.svga = svga;
  d.vramKB = vramKB;
  return d;
}

// A machine made current for the test, with detection's globals reset as
// at program start.
struct Pc {
  pc::Machine m;
  explicit Pc(const pc::Description& d) : m(d) {
    // Building a Pc replaces the current machine, and destroying one leaves none. When a test
    // builds a second Pc, port accesses go to that one, and the first is not to be probed again.
    pc::set_current(&m);
    videoMemoryKB = 0;
    atiExtendedPort = 0;
  }
  ~Pc() { pc::set_current(nullptr); }
  VgaCard& vga() { return *m.vga; }
  // Copies text into the video BIOS at C0000h without its closing zero; because of strlen the text
  // cannot hold a zero byte.
  void rom(uint32_t offset, const char* text) { std::memcpy(&m.memory[0xC0000 + offset], text, std::strlen(text)); }
};

// Sees every port access before the card does and passes it on.
struct PortRecorder : pc::PortDevice {
  struct Access {
    uint16_t port;
    bool write;
    uint8_t value;
    bool interruptsOff;
  };
  pc::Machine& m;
  std::vector<Access> log;
  // Goes to the front of the list to be asked first. Declare the recorder after its Pc, so that it
  // is destroyed earlier and takes itself out while the list still exists.
  explicit PortRecorder(pc::Machine& machine) : m(machine) { m.ports.insert(m.ports.begin(), this); }
  ~PortRecorder() override { std::erase(m.ports, this); }
  bool port_in(uint16_t port, uint8_t&) override {
    // Returning false passes the access on to the next device. The value of a read is not known at
    // this point and is logged as 0.
    log.push_back({port, false, 0, m.vga->interruptsDisabled});
    return false;
  }
  bool port_out(uint16_t port, uint8_t value) override {
    log.push_back({port, true, value, m.vga->interruptsDisabled});
    return false;
  }
  bool touched(uint16_t port) const {
    for (const Access& a : log)
      if (a.port == port) return true;
    return false;
  }
};

// Selects the index, then reads the data register at the next port; the index register keeps the
// new value.
uint8_t reg(uint16_t indexPort, uint8_t index) {
  port_out(indexPort, index);
  return port_in(uint16_t(indexPort + 1));
}

TEST(DetectSvga, EveryChipWithEachMemorySize) {
  for (const ChipSizes& chip : kChips) {
    for (int kb : chip.sizesKB) {
      Pc pc(card(std::to_string(chip.code), kb));
      EXPECT_EQ(detect_svga(), chip.code) << "chip " << chip.code << ", " << kb << " KB";
      EXPECT_EQ(videoMemoryKB, kb) << "chip " << chip.code << ", " << kb << " KB";
      if (chip.code >= 4 && chip.code <= 6) {
        EXPECT_EQ(atiExtendedPort, 0x1CE) << chip.code;
      }
    }
  }
}

TEST(DetectSvga, CardMemoryRoundsToWhatTheChipCarries) {
  struct Case {
    int code, requestedKB, reportedKB;
  };
  const Case cases[] = {
      {21, 256, 512},                    // S3: nothing below 512
      {21, 4096, 1024}, {16, 700, 512},  // Trident 8900: down to the next size it has
      {22, 256, 1024},                   // NCR: 1 MB only
      {7, 2048, 256},   {28, 1500, 1024}, {32, 1536, 1024},
  };
  for (const Case& c : cases) {
    Pc pc(card(std::to_string(c.code), c.requestedKB));
    EXPECT_EQ(detect_svga(), c.code);
    EXPECT_EQ(videoMemoryKB, c.reportedKB) << "chip " << c.code << ", asked " << c.requestedKB;
  }
}

TEST(DetectSvga, NoVgaBiosMeansNoPortIsTouched) {
  Pc pc(card("none", 1024));
  PortRecorder rec(pc.m);
  videoMemoryKB = 77;
  EXPECT_EQ(detect_svga(), 0);
  EXPECT_EQ(videoMemoryKB, 77);  // left as it was
  // The message is evaluated on failure only, so log[0] is not read while the log is empty.
  EXPECT_TRUE(rec.log.empty()) << rec.log.size() << " accesses, first port " << std::hex << rec.log[0].port;
}

TEST(DetectSvga, PlainVgaIsNotRecognised) {
  Pc pc(card("vga", 1024));
  EXPECT_EQ(detect_svga(), 0);
  EXPECT_EQ(videoMemoryKB, 256);
}

TEST(DetectSvga, OldTridentGoesStraightToVesa) {
  Pc pc(card("15", 512));
  // With version 1 the card is not reported as a Trident; what is left is the VESA check, giving 0
  // without a VBE and 1 with one.
  pc.vga().tridentVersion = 1;
  PortRecorder rec(pc.m);
  EXPECT_EQ(detect_svga(), 0);
  EXPECT_EQ(videoMemoryKB, 256);
  // Tseng, Oak and Realtek probes never ran.
  EXPECT_FALSE(rec.touched(0x3CD));
  EXPECT_FALSE(rec.touched(0x3DE));
  EXPECT_FALSE(rec.touched(0x3D7));

  Pc withVbe(card("15", 512));
  withVbe.vga().tridentVersion = 1;
  withVbe.vga().vbe = true;
  EXPECT_EQ(detect_svga(), 1);
  EXPECT_EQ(videoMemoryKB, 512);
}

TEST(DetectSvga, AtiSignatureNeedsThe31AndWinsOverLaterProbes) {
  // A Chips & Technologies card whose ROM also carries the ATI number.
  Pc pc(card("8", 512));
  // The number fills 31h to 39h and the digits at 40h decide: 32 is not taken for ATI, 31 is. The
  // word at 10h, low byte first, is the extended port 1CEh.
  pc.rom(0x31, "761295520");
  pc.rom(0x40, "32");
  pc.rom(0x10, "\xCE\x01");
  EXPECT_EQ(detect_svga(), 8);
  EXPECT_EQ(videoMemoryKB, 512);

  pc.rom(0x40, "31");
  // Detection runs a second time on the same Pc, so the global is cleared by hand.
  videoMemoryKB = 0;
  EXPECT_EQ(detect_svga(), 6);
  EXPECT_EQ(atiExtendedPort, 0x1CE);
  // No ATI registers answer on this card: register B0h floats to FFh.
  EXPECT_EQ(videoMemoryKB, 1024);
}

TEST(DetectSvga, ChipsSetupWritesRunWithInterruptsOff) {
  Pc pc(card("9", 1024));
  PortRecorder rec(pc.m);
  ASSERT_EQ(detect_svga(), 9);
  EXPECT_EQ(videoMemoryKB, 1024);
  // Collects the writes to the two setup ports in order, so that a missing, added or swapped step
  // shows up.
  std::vector<std::pair<uint16_t, uint8_t>> setup;
  for (const auto& a : rec.log)
    if (a.write && (a.port == 0x46E8 || a.port == 0x103)) {
      setup.emplace_back(a.port, a.value);
      EXPECT_TRUE(a.interruptsOff);
    }
  const std::vector<std::pair<uint16_t, uint8_t>> expected = {{0x46E8, 0x1E}, {0x103, 0x80}, {0x46E8, 0x0E}};
  EXPECT_EQ(setup, expected);
  EXPECT_FALSE(pc.vga().interruptsDisabled);
}

TEST(DetectSvga, TsengProbeFollowsTheBiosCrtcBase) {
  // Monochrome mode: the BIOS moved the CRTC to 3B4h. The probe finds the
  // ET4000 there; the memory reading is made at the colour ports, which
  // float then, so it reads 3 (1 MB).
  Pc mono(card("18", 256));
  // Bit 0 of the miscellaneous output register is clear in 66h, which moves the CRTC to 3B4h. The
  // BIOS data word at 463h, low byte first, has to agree.
  port_out(0x3C2, 0x66);
  mono.m.memory[0x463] = 0xB4;
  mono.m.memory[0x464] = 0x03;
  EXPECT_EQ(detect_svga(), 18);
  EXPECT_EQ(videoMemoryKB, 1024);

  // A BIOS data area word that names no CRTC is not followed.
  Pc odd(card("18", 512));
  odd.m.memory[0x463] = 0x34;
  odd.m.memory[0x464] = 0x12;
  PortRecorder rec(odd.m);
  EXPECT_EQ(detect_svga(), 18);
  EXPECT_EQ(videoMemoryKB, 512);
  EXPECT_FALSE(rec.touched(0x1234));
  EXPECT_FALSE(rec.touched(0x1235));
}

// Registers the probes and memory readings leave unlocked, read back
// through the ports after detection.
TEST(DetectSvga, LeavesTheUnlockedRegistersAsDocumented) {
  struct Left {
    const char* svga;
    uint16_t indexPort;
    uint8_t index, mask, value;
  };
  const Left cases[] = {
      {"2", 0x3CE, 0x0F, 0xFF, 0x20},                                    // Ahead enable
      {"21", 0x3D4, 0x38, 0xFF, 0x48},                                   // S3 locks
      {"21", 0x3D4, 0x39, 0xFF, 0xA5}, {"12", 0x3CE, 0x0F, 0xFF, 0x05},  // Paradise
      {"14", 0x3D4, 0x29, 0xFF, 0x85}, {"14", 0x3C4, 0x06, 0xFF, 0x48},
      {"19", 0x3C4, 0x06, 0xFF, 0x01},  // Video7 extensions on
      {"20", 0x3C4, 0x06, 0xFF, 0x12},  // Cirrus key
      {"26", 0x3CE, 0x0A, 0x01, 0x01},  // Cirrus 6400 extensions on
      {"22", 0x3C4, 0x05, 0x01, 0x01},  // NCR
      {"27", 0x3D4, 0x1A, 0x10, 0x10},  // Avance
      {"28", 0x3C4, 0x1D, 0x01, 0x01},  // ARK
  };
  for (const Left& c : cases) {
    Pc pc(card(c.svga, 1024));
    ASSERT_EQ(detect_svga(), std::stoi(c.svga));
    EXPECT_EQ(reg(c.indexPort, c.index) & c.mask, c.value)
        << "chip " << c.svga << " port " << std::hex << c.indexPort << " index " << int(c.index);
  }

  // The first Cirrus parts are locked again after the memory reading.
  Pc early(card("20", 1024));
  early.vga().cirrusId = 0x88;
  ASSERT_EQ(detect_svga(), 20);
  EXPECT_EQ(videoMemoryKB, 1024);
  EXPECT_EQ(reg(0x3C4, 0x06), 0x0F);
}

// Every register a probe writes is put back, except the ones the probes
// leave unlocked on purpose.
TEST(DetectSvga, RestoresEverythingElse) {
  // By the chip whose registers a chip has.
  struct Allowed {
    int code;
    std::vector<std::pair<int, uint8_t>> registers;  // (file, index)
  };
  const Allowed allowed[] = {
      {2, {{pc::kVgaGc, 0x0F}}},
      {3, {{pc::kVgaGc, 0x0F}}},
      {12, {{pc::kVgaGc, 0x0F}}},
      {13, {{pc::kVgaGc, 0x0F}, {pc::kVgaCrtc, 0x29}}},
      {14, {{pc::kVgaGc, 0x0F}, {pc::kVgaCrtc, 0x29}, {pc::kVgaSeq, 0x06}}},
      {21, {{pc::kVgaCrtc, 0x38}, {pc::kVgaCrtc, 0x39}}},
      {22, {{pc::kVgaSeq, 0x05}}},
      {27, {{pc::kVgaCrtc, 0x1A}}},
      {28, {{pc::kVgaSeq, 0x1D}}},
  };
  std::vector<int> codes = {0};
  for (const ChipSizes& c : kChips) codes.push_back(c.code);
  for (int code : codes) {
    Pc pc(card(code ? std::to_string(code) : "vga", 1024));
    VgaCard& v = pc.vga();
    // Start from values unlike what the probes write.
    for (auto& f : v.files)
      for (int i = 0; i < 256; ++i) f.value[i] = uint8_t((f.value[i] & ~f.writable[i]) | (0x5A & f.writable[i]));
    v.tsengSegment = 0x3C;
    v.realtekBank[0] = 0x05;
    v.realtekBank[1] = 0x09;
    v.atiPort[0] = 0x12;
    VgaCard before = v;
    EXPECT_EQ(detect_svga(), code);
    for (int f = 0; f < pc::kVgaFileCount; ++f)
      for (int i = 0; i < 256; ++i) {
        bool mayChange = false;
        for (const Allowed& a : allowed)
          if (a.code == pc::vga_chip_like(code))
            for (const auto& r : a.registers) mayChange |= r.first == f && r.second == i;
        if (!mayChange) {
          EXPECT_EQ(v.files[f].value[i], before.files[f].value[i])
              << "chip " << code << " file " << f << " index " << std::hex << i;
        }
      }
    EXPECT_EQ(v.tsengSegment, before.tsengSegment) << code;
    EXPECT_EQ(v.tridentNewModeE, before.tridentNewModeE) << code;
    EXPECT_EQ(v.realtekBank[0], before.realtekBank[0]) << code;
    EXPECT_EQ(v.realtekBank[1], before.realtekBank[1]) << code;
    EXPECT_EQ(std::memcmp(v.atiPort, before.atiPort, sizeof v.atiPort), 0) << code;
  }
}

TEST(VideoBios, VesaFunctionsOnlyOnACardWithAVbe) {
  uint8_t block[256];
  Pc vesa(card("1", 512));
  Regs r;
  r.ax = 0x4F00;
  r.buffer = block;
  video_bios(r);
  // AL = 4Fh says that the function exists and AH = 0 that it succeeded; 014Fh below is a failed
  // call. Memory is counted in 64 KB units, so 512 KB reads 8.
  EXPECT_EQ(r.ax, 0x004F);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 4), "VESA");
  EXPECT_EQ(block[18] | (block[19] << 8), 512 / 64);  // 64 KB units

  struct Mode {
    uint16_t mode, ax;
    bool supported;
  };
  // Mode 101h, 640 by 480 in 256 colours, needs 307,200 bytes and fits in 512 KB; 105h, 1024 by
  // 768, needs 786,432 and does not. It is still a known mode, so the call succeeds with the
  // supported bit clear.
  const Mode modes[] = {{0x101, 0x004F, true}, {0x105, 0x004F, false}, {0x1FF, 0x014F, false}};
  for (const Mode& m : modes) {
    // EEh has bit 0 clear, so a set bit for mode 101h must have been written by the call.
    std::memset(block, 0xEE, sizeof block);
    r = Regs();
    r.ax = 0x4F01;
    r.cx = m.mode;
    r.buffer = block;
    video_bios(r);
    EXPECT_EQ(r.ax, m.ax) << std::hex << m.mode;
    if (m.ax == 0x004F) {
      EXPECT_EQ(block[0] & 1, m.supported ? 1 : 0) << std::hex << m.mode;
    }
  }

  Pc plain(card("vga", 256));
  for (uint16_t ax : {0x4F00, 0x4F01, 0x4F03, 0x5F00, 0x6F00}) {
    r = Regs();
    r.ax = ax;
    r.buffer = block;
    video_bios(r);
    EXPECT_EQ(r.ax, ax) << "a plain VGA BIOS leaves " << std::hex << ax << " unanswered";
    EXPECT_EQ(r.bx, 0);
  }
}

std::string run_vgaprobe(const pc::Description& d) {
  // A new machine for each run also clears videoMemoryKB, which is why a card without a VGA BIOS
  // reports 0 kilobytes.
  Pc pc(d);
  testing::internal::CaptureStdout();
  int status = vgaprobe_main(0, nullptr);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 0);
  return out;
}

TEST(Report, ThreeLinesExactly) {
  struct Case {
    const char* svga;
    int vramKB;
    const char* output;
  };
  const Case cases[] = {
      {"21", 1024, "SVGA chipset:  S3\nvideo memory:  1024 kilobytes\nSVGA version:  1.30\n"},
      {"1", 512, "SVGA chipset:  VESA\nvideo memory:  512 kilobytes\nSVGA version:  1.30\n"},
      {"none", 256, "SVGA chipset:  cannot be determined\nvideo memory:  0 kilobytes\nSVGA version:  1.30\n"},
      {"vga", 1024, "SVGA chipset:  cannot be determined\nvideo memory:  256 kilobytes\nSVGA version:  1.30\n"},
      {"7", 256,
       "SVGA chipset:  Chips & Technologies 82c451/455/456/457\nvideo memory:  256 kilobytes\n"
       "SVGA version:  1.30\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(run_vgaprobe(card(c.svga, c.vramKB)), c.output) << c.svga;
  EXPECT_STREQ(chipsetNames[25], " ");
}

}  // namespace
