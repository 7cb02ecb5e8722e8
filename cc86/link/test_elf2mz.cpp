// elf2mz on ELF files made here byte by byte: the images it makes, and
// the refusals of what cannot become one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cc86/link/elf2mz.h"

namespace {

using cc86::Bytes;

// Builds small ELF files in memory, feeds them to the converters and the packer, and checks the
// resulting bytes, script text or refusal messages. make_elf serializes lists of sections, symbols
// and relocations; Medium holds a complete two-segment program in that form, which the refusal
// tests damage in one place before converting. Expected offsets and segment numbers follow from
// the section sizes in Medium, so changing those bytes means reworking the checks. The constants
// are ELF section types, section flags and i386 relocation types.
constexpr uint32_t kProgbits = 1, kNobits = 8, kRel = 9;
constexpr uint32_t kAlloc = 2, kExec = 4, kWrite = 1;
constexpr uint32_t kR32 = 1, kR16 = 20, kRPc16 = 21, kRPc32 = 2;

// For a kNobits section data stays empty and nobitsSize gives the size written to the section
// header; other types take their size from data.
struct Sec {
  std::string name;
  uint32_t type = kProgbits, flags = 0, addr = 0;
  Bytes data;
  uint32_t nobitsSize = 0;
};
struct Sym {
  std::string name;
  std::string section;  // empty: undefined
  uint32_t value = 0;
};
// There is no addend field: these become REL entries, so an addend lives in the bytes of the
// section being relocated.
struct Reloc {
  std::string section;  // the section it applies to
  uint32_t offset, type;
  std::string symbol;
};

// Appends the low n bytes of v, least significant first, as ELF stores them here.
void put(Bytes& b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void set16(Bytes& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
uint16_t get16(const Bytes& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// A linked (or, with rel, relocatable) 32-bit x86 ELF of these sections,
// symbols and relocations.
Bytes make_elf(std::vector<Sec> secs, const std::vector<Sym>& syms, const std::vector<Reloc>& rels, bool rel = false) {
  // Section numbers start at 1 because entry 0 is the null section. An unknown name gives 0, which
  // in a symbol means undefined.
  auto index = [&](const std::string& n) {
    for (size_t i = 0; i < secs.size(); ++i)
      if (secs[i].name == n) return uint32_t(i + 1);
    return uint32_t(0);
  };
  // Both tables open with their mandatory null entry: one zero byte for the empty name, and 16
  // zero bytes for symbol 0.
  Bytes strtab(1, 0), symtab(16, 0);
  for (const Sym& s : syms) {
    put(symtab, uint32_t(strtab.size()), 4);
    strtab.insert(strtab.end(), s.name.begin(), s.name.end());
    strtab.push_back(0);
    put(symtab, s.value, 4);
    put(symtab, 0, 4);
    put(symtab, 0x10, 1);  // global
    put(symtab, 0, 1);
    // An empty section name makes the symbol undefined, which the "undefined symbol" refusal
    // relies on.
    put(symtab, s.section.empty() ? 0 : index(s.section), 2);
  }
  auto symIndex = [&](const std::string& n) {
    for (size_t i = 0; i < syms.size(); ++i)
      if (syms[i].name == n) return uint32_t(i + 1);
    return uint32_t(0);
  };
  const size_t userSecs = secs.size();
  const uint32_t symtabIndex = uint32_t(userSecs + 1 + 2);  // after the user sections and the rel ones
  std::vector<Sec> relSecs;
  std::vector<uint32_t> relInfo;
  for (size_t i = 0; i < userSecs; ++i) {
    Sec r{".rel" + secs[i].name, kRel, 0, 0, {}, 0};
    for (const Reloc& x : rels)
      if (x.section == secs[i].name) {
        put(r.data, x.offset, 4);
        // The symbol number sits above the 8-bit type: f is symbol 2 in Medium, so its kR16 entry
        // is 2 << 8 | 20 = 0x214.
        put(r.data, symIndex(x.symbol) << 8 | x.type, 4);
      }
    // Sections without relocations get no .rel section. relInfo grows in step with relSecs and
    // records the number of the section each one applies to.
    if (!r.data.empty()) {
      relSecs.push_back(r);
      relInfo.push_back(uint32_t(i + 1));
    }
  }
  // Layout: user sections, rel sections, .symtab, .strtab, .shstrtab.
  std::vector<Sec> all = secs;
  for (auto& r : relSecs) all.push_back(r);
  // One is added for the null section. Medium has 5 sections of its own and 3 .rel ones, so
  // .symtab is 9, .strtab 10 and .shstrtab 11.
  const uint32_t symIdx = uint32_t(all.size() + 1);
  all.push_back({".symtab", 2, 0, 0, symtab, 0});
  all.push_back({".strtab", 3, 0, 0, strtab, 0});
  all.push_back({".shstrtab", 3, 0, 0, {}, 0});
  (void)symtabIndex;
  Bytes shstr(1, 0);
  std::vector<uint32_t> nameOff;
  for (auto& s : all) {
    nameOff.push_back(uint32_t(shstr.size()));
    shstr.insert(shstr.end(), s.name.begin(), s.name.end());
    shstr.push_back(0);
  }
  // Filled in only now, because the table must also contain its own name. It has to stay the last
  // section for back() and the header's string table index to be right.
  all.back().data = shstr;
  // Room for the 52-byte ELF header, whose fields are set at the end once the section table's
  // offset is known.
  Bytes out(52, 0);
  std::vector<uint32_t> offsets;
  for (auto& s : all) {
    offsets.push_back(uint32_t(out.size()));
    out.insert(out.end(), s.data.begin(), s.data.end());
  }
  while (out.size() % 4) out.push_back(0);
  uint32_t shoff = uint32_t(out.size());
  out.insert(out.end(), 40, 0);  // null section
  for (size_t i = 0; i < all.size(); ++i) {
    const Sec& s = all[i];
    put(out, nameOff[i], 4);
    put(out, s.type, 4);
    put(out, s.flags, 4);
    put(out, s.addr, 4);
    put(out, offsets[i], 4);
    // A kNobits section reports its size here although it added no bytes to the file.
    put(out, s.type == kNobits ? s.nobitsSize : uint32_t(s.data.size()), 4);
    uint32_t link = 0, info = 0;
    if (s.type == kRel) {
      link = symIdx;
      // The .rel sections directly follow the user sections in all, so subtracting userSecs gives
      // the matching relInfo entry.
      info = relInfo[i - userSecs];
    } else if (s.type == 2) {
      // A symbol table links to its string table, the next section. Its info is the index of the
      // first global symbol: 1, as only the null symbol precedes them.
      link = symIdx + 1;
      info = 1;
    }
    put(out, link, 4);
    put(out, info, 4);
    put(out, 1, 4);
    put(out, s.type == 2 ? 16 : s.type == kRel ? 8 : 0, 4);
  }
  // The literal is split after \x7F because E is a hex digit and would otherwise be read as part
  // of the escape.
  std::memcpy(out.data(),
              "\x7F"
              "ELF\x01\x01\x01",
              7);
  // File type 1 is relocatable and 2 is executable; machine 3 in the next field is the 386.
  set16(out, 16, rel ? 1 : 2);
  set16(out, 18, 3);
  out[20] = 1;
  out[32] = uint8_t(shoff);
  out[33] = uint8_t(shoff >> 8);
  out[34] = uint8_t(shoff >> 16);
  set16(out, 40, 52);
  set16(out, 46, 40);
  // The count includes the null section, while the next field is the index of the last section,
  // .shstrtab.
  set16(out, 48, uint32_t(all.size() + 1));
  set16(out, 50, uint32_t(all.size()));
  return out;
}

Bytes code(size_t n, uint8_t fill = 0x90) { return Bytes(n, fill); }

// A medium program: _start in seg0 calls far into seg1; a data cell holds
// the far address of f.
struct Medium {
  std::vector<Sec> secs;
  std::vector<Sym> syms;
  std::vector<Reloc> rels;
  Medium() {
    // Opcode 9A takes the offset word first, then the segment word. The offset already holds f's
    // 4, and the zero segment word is left for the converter to patch.
    Bytes seg0 = {0x9A, 0x04, 0x00, 0x00, 0x00, 0xCB};  // lcall f (seg word at 3); lret
    Bytes seg1 = {0x90, 0x90, 0x90, 0x90, 0xCB};        // f at 4
    Bytes data = {0x04, 0x00, 0x00, 0x00, 'x', 0};      // cell: offset of f, segment word
    Bytes farseg;
    // An entry is two 32-bit words: the place of a segment word, then the target whose segment
    // belongs there. Relocations against both words tell which sections they refer to.
    put(farseg, 3, 4);  // place: seg0+3
    put(farseg, 0, 4);
    put(farseg, 2, 4);  // place: .data+2
    put(farseg, 4, 4);
    // The refusal table picks sections, symbols and relocations by position, so reordering any of
    // these three lists changes what its rows spoil.
    secs = {{".text.seg0", kProgbits, kAlloc | kExec, 0, seg0},
            {".text.seg1", kProgbits, kAlloc | kExec, 0, seg1},
            {".data", kProgbits, kAlloc | kWrite, 0, data},
            {".bss", kNobits, kAlloc | kWrite, 6, {}, 10},
            {".farseg", kProgbits, 0, 0, farseg}};
    syms = {{"_start", ".text.seg0", 0}, {"f", ".text.seg1", 4}, {"s0", ".text.seg0", 0}, {"d", ".data", 0}};
    rels = {{".text.seg0", 1, kR16, "f"}, {".farseg", 0, kR32, "s0"}, {".farseg", 4, kR32, "f"},
            {".farseg", 8, kR32, "d"},    {".farseg", 12, kR32, "f"}, {".data", 0, kR16, "f"}};
  }
  Bytes elf() const { return make_elf(secs, syms, rels); }
};

TEST(Elf2Mz, MediumProgramGetsItsSegmentsAndFixups) {
  Medium m;
  Bytes exe = cc86::elf_to_mz(m.elf(), {});
  ASSERT_GE(exe.size(), 32u);
  EXPECT_EQ(exe[0], 'M');
  EXPECT_EQ(exe[1], 'Z');
  // Offset 8 holds the header size in 16-byte paragraphs; the program image starts right after it.
  const uint16_t header = uint16_t(get16(exe, 8) * 16);
  EXPECT_EQ(get16(exe, 6), 2);  // two segment words
  // seg0 at paragraph 0, seg1 at 1, DGROUP at 2.
  EXPECT_EQ(get16(exe, 14), 2);  // SS = DGROUP
  EXPECT_EQ(get16(exe, 22), 0);  // CS
  EXPECT_EQ(get16(exe, 20), 0);  // IP
  // The relocation table follows the 28-byte fixed header, and an entry is an offset word followed
  // by a segment word.
  EXPECT_EQ(get16(exe, 28), 3);  // fixup 1: offset 3 of seg 0
  EXPECT_EQ(get16(exe, 30), 0);
  EXPECT_EQ(get16(exe, 32), 2);  // fixup 2: offset 2 of DGROUP
  EXPECT_EQ(get16(exe, 34), 2);
  const Bytes image(exe.begin() + header, exe.end());
  // DGROUP starts at 0x20 and only the 6 bytes of .data follow.
  ASSERT_EQ(image.size(), 0x20u + 6);  // bss and stack are not in the file
  EXPECT_EQ(get16(image, 3), 1);       // lcall's segment: seg1's paragraph
  EXPECT_EQ(image[0x10], 0x90);
  EXPECT_EQ(get16(image, 0x22), 1);  // the cell's segment word
  EXPECT_EQ(image[0x24], 'x');
  // The page count includes a partly filled last page, and a remainder of 0 means that page is
  // full. A 70-byte file has 1 page and remainder 70: 0 * 512 + 70.
  const uint32_t fileSize = (get16(exe, 4) - 1) * 512u + (get16(exe, 2) ? get16(exe, 2) : 512);
  EXPECT_EQ(fileSize, exe.size());
  // DGROUP's 64 KB are all there past the image.
  EXPECT_GE(0x20u + 6 + get16(exe, 10) * 16u, 0x20u + 0x10000);
}

// The call at 0x100 ends at 0x103, exactly where g is, so its displacement is 0. Address 0x100
// maps to file offset 0, and .bss adds nothing to the output.
TEST(Elf2Mz, TinyProgramIsItsBytesFrom100h) {
  Bytes text = {0xE8, 0x00, 0x00, 0xC3};
  Bytes data = {'h', 'i'};
  Bytes elf = make_elf({{".text", kProgbits, kAlloc | kExec, 0x100, text},
                        {".data", kProgbits, kAlloc | kWrite, 0x104, data},
                        {".bss", kNobits, kAlloc | kWrite, 0x106, {}, 100}},
                       {{"_start", ".text", 0x100}, {"g", ".text", 0x103}}, {{".text", 1, kRPc16, "g"}});
  Bytes com = cc86::elf_to_com(elf, {});
  EXPECT_EQ(com, (Bytes{0xE8, 0x00, 0x00, 0xC3, 'h', 'i'}));
}

// spoil is a plain function pointer, so the lambdas in the table must not capture anything.
struct Refusal {
  const char* what;
  void (*spoil)(Medium&);
  const char* message;
};

const Refusal kRefusals[] = {
    {"code segment too big", [](Medium& m) { m.secs[1].data = code(0x10001); }, "overflows 64 KB"},
    {"DGROUP too big", [](Medium& m) { m.secs[3].nobitsSize = 0xF000; }, "DGROUP overflows 64 KB"},
    {"32-bit relocation in code", [](Medium& m) { m.rels[0].type = kRPc32; }, "relocation type 2"},
    {"undefined symbol", [](Medium& m) { m.syms[1].section = ""; }, "symbol f undefined"},
    {"near call across segments", [](Medium& m) { m.rels[0].type = kRPc16; }, "another segment"},
    {"segment word without relocation", [](Medium& m) { m.rels.erase(m.rels.begin() + 3); }, "without its relocations"},
    {"no entry", [](Medium& m) { m.syms[0].name = "begin"; }, "entry symbol _start undefined"},
    {"code outside the segments", [](Medium& m) { m.secs[2].flags |= kExec; }, "outside the code segments"},
};

class Elf2MzRefuses : public testing::TestWithParam<Refusal> {};

// Each row spoils its own fresh Medium, so no damage carries over between cases. Only a part of
// the message is compared.
TEST_P(Elf2MzRefuses, WithAMessageThatNamesTheFault) {
  Medium m;
  GetParam().spoil(m);
  try {
    cc86::elf_to_mz(m.elf(), {});
    FAIL() << "converted";
  } catch (const cc86::LinkError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, Elf2MzRefuses, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<Refusal>& i) {
                           std::string n;
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so the rest is dropped: "no entry" becomes noentry.
                           for (const char* p = i.param.what; *p; ++p)
                             if (isalnum(static_cast<unsigned char>(*p))) n += *p;
                           return n;
                         });

// The three inputs fail at successive stages: a wrong magic number, then a cut at 60 bytes that
// keeps the 52-byte header but loses the section table it points to, then a well-formed file of
// the relocatable type.
TEST(Elf2Mz, RefusesWhatIsNoLinkedProgram) {
  const Bytes whole = Medium().elf();
  const std::pair<Bytes, const char*> cases[] = {
      {Bytes{'M', 'Z', 0, 0}, "not an ELF file"},
      {Bytes(whole.begin(), whole.begin() + 60), "beyond the end of the file"},
      {make_elf({{".text", kProgbits, kAlloc | kExec, 0, code(4)}}, {}, {}, true), "not a linked executable"},
  };
  for (const auto& [elf, message] : cases) {
    try {
      cc86::elf_to_mz(elf, {});
      ADD_FAILURE() << message;
    } catch (const cc86::LinkError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
}

TEST(Elf2Mz, TinyProgramRefusesSegmentWordsAndOverflow) {
  // Eight bytes make one .farseg entry; a .COM image has no relocation table to carry it.
  Bytes farseg(8, 0);
  Bytes withFar = make_elf({{".text", kProgbits, kAlloc | kExec, 0x100, code(4)}, {".farseg", kProgbits, 0, 0, farseg}},
                           {{"_start", ".text", 0x100}}, {});
  EXPECT_THROW(cc86::elf_to_com(withFar, {}), cc86::LinkError);
  // The bss ends at 0x104 + 0xE000 = 0xE104, inside the segment; the default 0x2000 bytes of stack
  // push the total to 0x10104.
  Bytes big = make_elf(
      {{".text", kProgbits, kAlloc | kExec, 0x100, code(4)}, {".bss", kNobits, kAlloc | kWrite, 0x104, {}, 0xE000}},
      {{"_start", ".text", 0x100}}, {});
  try {
    cc86::elf_to_com(big, {});
    ADD_FAILURE();
  } catch (const cc86::LinkError& e) {
    EXPECT_NE(std::string(e.what()).find("does not fit one 64 KB segment"), std::string::npos) << e.what();
  }
}

TEST(Elf2Mz, PackerFillsSegmentsLargestFirstWithStartUpInFront) {
  auto obj = [](std::vector<std::pair<std::string, size_t>> s) {
    std::vector<Sec> secs;
    for (auto& [n, size] : s) secs.push_back({n, kProgbits, kAlloc | kExec, 0, code(size)});
    return make_elf(secs, {}, {}, true);
  };
  std::vector<cc86::LinkInput> in = {{"a.o", obj({{".text.a", 30000}, {".text.b", 20000}})},
                                     {"b.o", obj({{".text.c", 40000}, {".text.d", 25000}})},
                                     {"crt0.o", obj({{".text.entry", 40}})}};
  // Under the default limit of 65280, the first segment holds 40 + 40000 + 25000 = 65040 bytes.
  // The 240 left suit neither remaining section, and those two make 50000 in the second segment.
  std::string s = cc86::medium_link_script(in);
  size_t seg0 = s.find(".text.seg0"), seg1 = s.find(".text.seg1"), data = s.find(".data 0");
  ASSERT_NE(seg1, std::string::npos) << s;
  EXPECT_EQ(s.find(".text.seg2"), std::string::npos) << s;
  // Tells by text position which segment's block names a section. A missing name gives npos, which
  // is not below to, so the check fails.
  auto in_seg = [&](const std::string& what, size_t from, size_t to) {
    size_t at = s.find(what);
    return at > from && at < to;
  };
  // Largest first into the first segment with room: 40000 and 25000 join
  // the start-up code, 30000 and 20000 do not fit there any more.
  EXPECT_LT(s.find("crt0.o(.text.entry)"), s.find("b.o(.text.c)"));
  EXPECT_TRUE(in_seg("b.o(.text.c)", seg0, seg1)) << s;
  EXPECT_TRUE(in_seg("b.o(.text.d)", seg0, seg1)) << s;
  EXPECT_TRUE(in_seg("a.o(.text.a)", seg1, data)) << s;
  EXPECT_TRUE(in_seg("a.o(.text.b)", seg1, data)) << s;

  // One byte above the default limit of 0xFF00: a single section that exceeds a segment is
  // refused.
  std::vector<cc86::LinkInput> tooBig = {{"c.o", obj({{".text.huge", 0xFF01}})}};
  EXPECT_THROW(cc86::medium_link_script(tooBig), cc86::LinkError);
}

}  // namespace
