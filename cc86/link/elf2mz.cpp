/*
 * Turns a linked 32-bit x86 ELF program into a DOS image, flat .COM or MZ .EXE, and writes the ld
 * script for the medium model. The script comes first: it packs the code sections of the objects
 * into numbered segments that each start at address 0. After ld has run, elf_to_mz places those
 * segments on paragraphs, puts DGROUP behind them and fills in the segment words listed in
 * .farseg. elf_to_com has a single segment and needs no such list. Both read the file through a
 * bounds-checked view, and what the image cannot hold ends in a LinkError.
 */
#include "cc86/link/elf2mz.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>

namespace cc86 {
namespace {

// ELF constants of the 32-bit x86 flavour that GNU as and ld write.
constexpr uint16_t kEtExec = 2, kEtRel = 1, kEm386 = 3;
constexpr uint32_t kShtProgbits = 1, kShtSymtab = 2, kShtRel = 9, kShtNobits = 8;
constexpr uint32_t kShfAlloc = 2, kShfExec = 4;
// Section indexes from FF00h up are not sections but special marks, such as the one for absolute
// symbols.
constexpr uint16_t kShnUndef = 0, kShnLoreserve = 0xFF00;
// The 32-bit type is accepted only in .farseg; loaded sections may hold just the 16-bit and 8-bit
// ones.
constexpr uint32_t kR32 = 1, kR16 = 20, kRPc16 = 21, kR8 = 22, kRPc8 = 23;

std::string hex(uint32_t v) {
  std::ostringstream s;
  s << std::hex << std::uppercase << v << 'h';
  return s.str();
}

// A section header with its name resolved. In a relocation section, link is the index of the
// symbol table and info that of the section the entries apply to.
struct Section {
  std::string name;
  uint32_t type = 0, flags = 0, addr = 0, offset = 0, size = 0, link = 0, info = 0, align = 0, entsize = 0;
};

struct Symbol {
  std::string name;
  uint32_t value = 0;
  uint16_t shndx = 0;
};

// One relocation. sym is the index as ELF counts it, from 1; Elf::symbol maps it to the vector.
struct Rel {
  uint32_t offset;
  uint32_t type;
  uint32_t sym;
};

// A bounds-checked view of one ELF file.
class Elf {
 public:
  // Reads all headers first, then the names, then the first symbol table. The object keeps a
  // reference to data, so the caller's buffer must outlive it.
  Elf(const Bytes& data, const std::string& what) : d_(data), what_(what) {
    // 52 bytes is the size of the ELF header, so the fixed fields read below are there. The magic
    // is split in two literals because an E straight after \x7F would be read as another hex
    // digit.
    if (d_.size() < 52 || std::memcmp(d_.data(),
                                      "\x7F"
                                      "ELF",
                                      4) != 0)
      fail("not an ELF file");
    if (d_[4] != 1 || d_[5] != 1) fail("not a 32-bit little-endian ELF file");
    type_ = u16(16);
    if (u16(18) != kEm386) fail("not an x86 ELF file (machine " + std::to_string(u16(18)) + ")");
    uint32_t shoff = u32(32);
    uint16_t shentsize = u16(46), shnum = u16(48), shstrndx = u16(50);
    if (shnum == 0) fail("no section headers");
    // Larger entries are accepted: the loop steps by shentsize and reads the first 40 bytes.
    if (shentsize < 40) fail("section header entries too small");
    for (uint16_t i = 0; i < shnum; ++i) {
      uint32_t h = shoff + uint32_t(i) * shentsize;
      need(h, 40, "section header");
      Section s;
      s.type = u32(h + 4);
      s.flags = u32(h + 8);
      s.addr = u32(h + 12);
      s.offset = u32(h + 16);
      s.size = u32(h + 20);
      s.link = u32(h + 24);
      s.info = u32(h + 28);
      s.align = u32(h + 32);
      s.entsize = u32(h + 36);
      nameOffsets_.push_back(u32(h));
      // A NOBITS section, such as .bss, has a size but no bytes in the file, so its range is not
      // checked.
      if (s.type != kShtNobits && s.type != 0) need(s.offset, s.size, "section contents");
      sections_.push_back(s);
    }
    if (shstrndx >= shnum) fail("section name table missing");
    // Needs a second pass, because the section that holds the names may come after the ones it
    // names.
    for (size_t i = 0; i < sections_.size(); ++i) sections_[i].name = str(sections_[shstrndx], nameOffsets_[i]);
    for (size_t i = 0; i < sections_.size(); ++i) {
      if (sections_[i].type != kShtSymtab) continue;
      const Section& sym = sections_[i];
      if (sym.link >= sections_.size()) fail("symbol table without string table");
      // Starts at 16 to leave out the null symbol, so ELF index n ends up at symbols_[n - 1].
      for (uint32_t o = 16; o + 16 <= sym.size; o += 16) {
        uint32_t e = sym.offset + o;
        Symbol s;
        s.name = str(sections_[sym.link], u32(e));
        s.value = u32(e + 4);
        s.shndx = u16(e + 14);
        symbols_.push_back(s);
      }
      // Remembered so that relocations can refuse entries that count in another table.
      symtab_ = i;
      break;
    }
  }

  uint16_t type() const { return type_; }
  const std::vector<Section>& sections() const { return sections_; }
  const std::vector<Symbol>& symbols() const { return symbols_; }

  const Symbol& symbol(uint32_t index) const {
    if (index == 0 || index > symbols_.size())
      fail("relocation names symbol " + std::to_string(index) + ", not in the table");
    return symbols_[index - 1];
  }

  // The relocations that apply to section `target`, as ld --emit-relocs keeps them.
  std::vector<Rel> relocations(size_t target) const {
    std::vector<Rel> out;
    for (const Section& s : sections_) {
      if (s.type != kShtRel || s.info != target) continue;
      if (s.link != symtab_) fail("relocations of " + sections_[target].name + " refer to another symbol table");
      for (uint32_t o = 0; o + 8 <= s.size; o += 8) {
        uint32_t info = u32(s.offset + o + 4);
        // The low byte of info is the type and the rest the symbol: 514h is type 20 (kR16) against
        // symbol 5.
        out.push_back({u32(s.offset + o), info & 0xFF, info >> 8});
      }
    }
    return out;
  }

  uint32_t u32(uint32_t at) const {
    need(at, 4, "field");
    return uint32_t(d_[at]) | uint32_t(d_[at + 1]) << 8 | uint32_t(d_[at + 2]) << 16 | uint32_t(d_[at + 3]) << 24;
  }
  uint16_t u16(uint32_t at) const {
    need(at, 2, "field");
    return uint16_t(d_[at] | d_[at + 1] << 8);
  }
  const uint8_t* contents(const Section& s) const { return d_.data() + s.offset; }

  [[noreturn]] void fail(const std::string& why) const { throw LinkError(what_ + ": " + why); }

 private:
  // The sum is made in 64 bits: in 32, an offset of FFFFFFF0h plus 20h would wrap to 10h and pass.
  void need(uint64_t at, uint64_t size, const char* what) const {
    if (at + size > d_.size()) fail(std::string(what) + " beyond the end of the file");
  }
  std::string str(const Section& table, uint32_t at) const {
    if (at >= table.size) fail("name outside its string table");
    const char* p = reinterpret_cast<const char*>(d_.data() + table.offset + at);
    // strnlen stops at the end of the table even when the last name has no ending zero.
    return std::string(p, strnlen(p, table.size - at));
  }

  const Bytes& d_;
  std::string what_;
  uint16_t type_ = 0;
  std::vector<Section> sections_;
  std::vector<uint32_t> nameOffsets_;
  std::vector<Symbol> symbols_;
  size_t symtab_ = 0;
};

// Accepts ".text.seg" followed by digits only: ".text.seg12" gives 12, while ".text.seg" and
// ".text.segx" are refused. *n is set only on success.
bool is_code_segment(const std::string& name, unsigned* n) {
  const std::string prefix = ".text.seg";
  if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size()) return false;
  unsigned v = 0;
  for (size_t i = prefix.size(); i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
    v = v * 10 + unsigned(name[i] - '0');
  }
  *n = v;
  return true;
}

// Stores the low 16 bits, low byte first, as the 8086 and the MZ header want them. The buffer must
// already reach at + 2.
void put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

// What both images share: the executable was linked, nothing is left
// undefined, and every relocation is one the image can hold.
struct Linked {
  explicit Linked(const Bytes& elf) : e(elf, "linked program") {
    if (e.type() != kEtExec) e.fail("not a linked executable (link with ld, not ld -r)");
  }
  const Symbol& entry(const std::string& name) const {
    for (const Symbol& s : e.symbols())
      if (s.name == name && s.shndx != kShnUndef) return s;
    e.fail("entry symbol " + name + " undefined");
  }
  void check_symbol(const Rel& r, const std::string& where) const {
    const Symbol& s = e.symbol(r.sym);
    // An unnamed symbol is reported by its number, so that the message still points at something.
    if (s.shndx == kShnUndef)
      e.fail("symbol " + (s.name.empty() ? "#" + std::to_string(r.sym) : s.name) + " undefined (referenced from " +
             where + ")");
  }
  // Gives places for messages in the form .text.seg0+1Ah.
  std::string place(size_t sec, uint32_t offset) const { return e.sections()[sec].name + "+" + hex(offset); }
  Elf e;
};

}  // namespace

// DOS loads a .COM file at 100h and starts it at its first byte, so the entry must be at 100h and
// an address lies in the file at that address minus 100h.
Bytes elf_to_com(const Bytes& elf, const ImageOptions& options) {
  Linked l(elf);
  const auto& secs = l.e.sections();
  const Symbol& entry = l.entry(options.entry);
  if (entry.value != 0x100) l.e.fail("entry " + options.entry + " at " + hex(entry.value) + ", not at 100h");
  // end covers the bss as well and is used for the memory check; fileEnd stops at the last section
  // with stored bytes, which sets the size of the file.
  uint32_t end = 0x100, fileEnd = 0x100;
  for (size_t i = 0; i < secs.size(); ++i) {
    const Section& s = secs[i];
    // A .COM file has no relocation table, so DOS could not adjust a segment word in it.
    if (s.name == ".farseg" && s.size != 0) l.e.fail("segment references (.farseg) in a tiny program");
    if (!(s.flags & kShfAlloc) || s.size == 0) continue;
    if (s.addr < 0x100) l.e.fail("section " + s.name + " at " + hex(s.addr) + ", below 100h");
    end = std::max(end, s.addr + s.size);
    if (s.type != kShtNobits) fileEnd = std::max(fileEnd, s.addr + s.size);
    for (const Rel& r : l.e.relocations(i)) {
      l.check_symbol(r, l.place(i, r.offset));
      // ld has already applied the relocations; here they only show whether something was used
      // that 16-bit code cannot hold.
      if (r.type != kR16 && r.type != kRPc16 && r.type != kR8 && r.type != kRPc8)
        l.e.fail("relocation type " + std::to_string(r.type) + " at " + l.place(i, r.offset) +
                 " cannot be in a 16-bit program");
    }
  }
  // The top word of the segment is kept out of the count, because DOS starts a .COM program with
  // the stack pointer at FFFEh when the segment is whole. The 64-bit sum cannot wrap.
  if (uint64_t(end) + options.stackBytes > 0xFFFE)
    l.e.fail("program ends at " + hex(end) + ": with " + std::to_string(options.stackBytes) +
             " bytes of stack it does not fit one 64 KB segment");
  // Starts out zeroed, so gaps between sections are written as zeros.
  Bytes image(fileEnd - 0x100, 0);
  for (const Section& s : secs)
    if ((s.flags & kShfAlloc) && s.type != kShtNobits && s.size != 0)
      std::memcpy(image.data() + (s.addr - 0x100), l.e.contents(s), s.size);
  return image;
}

// Works in passes that build on each other: sort the sections, give each a paragraph, copy the
// bytes, check the relocations, fill in the segment words and write the header in front. Sections
// without a paragraph are not loaded, which the later checks rely on.
Bytes elf_to_mz(const Bytes& elf, const ImageOptions& options) {
  Linked l(elf);
  const auto& secs = l.e.sections();
  // Code segments in their number order, each on a paragraph; DGROUP after.
  std::map<unsigned, size_t> code;
  std::vector<size_t> data;
  // 0 can stand for none, since section 0 of an ELF file is the null section.
  size_t farseg = 0;
  for (size_t i = 0; i < secs.size(); ++i) {
    const Section& s = secs[i];
    unsigned n;
    if (s.name == ".farseg") {
      farseg = i;
    } else if (!(s.flags & kShfAlloc) || s.size == 0) {
      continue;
    } else if (is_code_segment(s.name, &n)) {
      if (s.size > 0x10000)
        l.e.fail("code segment " + s.name + " overflows 64 KB (" + std::to_string(s.size) + " bytes)");
      // Offsets in a code segment count from its own CS, so it has to be linked at 0.
      if (s.addr != 0) l.e.fail("code segment " + s.name + " at " + hex(s.addr) + ", not at 0");
      code[n] = i;
    } else {
      if (s.flags & kShfExec) l.e.fail("code section " + s.name + " outside the code segments");
      data.push_back(i);
    }
  }
  if (code.empty()) l.e.fail("no code segment (.text.seg0)");
  std::sort(data.begin(), data.end(), [&](size_t a, size_t b) { return secs[a].addr < secs[b].addr; });
  std::map<size_t, uint32_t> paragraph;  // section -> paragraph in the image
  uint32_t at = 0;
  // Each segment begins on a multiple of 16: one of 123h bytes at 0 puts the next at 130h,
  // paragraph 13h. The map runs in order of the segment number, whatever the order in the file.
  for (auto& [n, i] : code) {
    paragraph[i] = at / 16;
    at = (at + secs[i].size + 15) & ~15u;
  }
  const uint32_t dgroup = at / 16;
  uint32_t dataEnd = 0, fileEnd = 0;
  for (size_t i : data) {
    const Section& s = secs[i];
    // With the sections sorted by address, comparing each with the end of the one before finds
    // every overlap.
    if (s.addr < dataEnd) l.e.fail("DGROUP section " + s.name + " overlaps the one before it");
    paragraph[i] = dgroup;
    dataEnd = s.addr + s.size;
    // A bss at the end raises dataEnd but not fileEnd, so it takes memory and no room in the file.
    if (s.type != kShtNobits) fileEnd = dataEnd;
  }
  if (uint64_t(dataEnd) + options.stackBytes > 0x10000)
    l.e.fail("DGROUP overflows 64 KB: " + std::to_string(dataEnd) + " bytes of data and " +
             std::to_string(options.stackBytes) + " of stack");
  const uint32_t imageSize = dgroup * 16 + fileEnd;
  // The limit is 16 bytes under the 640 KB (A0000h) of conventional memory.
  if (imageSize > 0x9FFF0)
    l.e.fail("image of " + std::to_string(imageSize) + " bytes does not fit conventional memory");
  Bytes image(imageSize, 0);
  for (auto& [i, para] : paragraph)
    if (secs[i].type != kShtNobits)
      std::memcpy(image.data() + para * 16 + secs[i].addr, l.e.contents(secs[i]), secs[i].size);

  // Every relocation must be one the segments can hold.
  auto sectionOf = [&](const Rel& r) { return l.e.symbol(r.sym).shndx; };
  for (auto& [i, para] : paragraph) {
    bool isCode = l.e.sections()[i].flags & kShfExec;
    for (const Rel& r : l.e.relocations(i)) {
      std::string where = l.place(i, r.offset);
      l.check_symbol(r, where);
      uint16_t target = sectionOf(r);
      if (r.type == kRPc16 || r.type == kRPc8) {
        // A relative jump changes IP but not CS, so its target has to lie in the same section.
        // Calls to other segments must be far ones.
        if (target != i)
          l.e.fail("near jump or call at " + where + " to " +
                   (target < secs.size() ? secs[target].name : std::string("an absolute symbol")) +
                   ", another segment (" + l.e.symbol(r.sym).name + ")");
      } else if (r.type == kR16 || r.type == kR8) {
        // Section indexes of FF00h and up, such as absolute symbols, need no loaded section.
        if (!isCode && target < kShnLoreserve && target < secs.size() && !paragraph.count(target))
          l.e.fail("data at " + where + " refers to unloaded section " + secs[target].name);
      } else {
        l.e.fail("relocation type " + std::to_string(r.type) + " at " + where + " cannot be in a 16-bit program");
      }
    }
  }

  // Segment words: each .farseg entry is (place, target), both relocated.
  std::vector<std::pair<uint16_t, uint16_t>> fixups;  // offset, segment
  if (farseg) {
    const Section& f = secs[farseg];
    if (f.size % 8) l.e.fail(".farseg of " + std::to_string(f.size) + " bytes, not a list of 8-byte entries");
    // Keyed by offset, so the two halves of an entry are found whatever order ld wrote the
    // relocations in.
    std::map<uint32_t, Rel> byOffset;
    for (const Rel& r : l.e.relocations(farseg)) {
      if (r.type != kR32) l.e.fail("relocation type " + std::to_string(r.type) + " in .farseg");
      l.check_symbol(r, l.place(farseg, r.offset));
      byOffset[r.offset] = r;
    }
    for (uint32_t o = 0; o < f.size; o += 8) {
      auto p = byOffset.find(o), t = byOffset.find(o + 4);
      if (p == byOffset.end() || t == byOffset.end())
        l.e.fail(".farseg entry at " + hex(o) + " without its relocations (link with --emit-relocs)");
      // The segments come from the symbols of the relocations and not from the linked addresses:
      // code segments all start at 0, so an address does not tell which one is meant.
      uint16_t ps = sectionOf(p->second), ts = sectionOf(t->second);
      if (!paragraph.count(ps)) l.e.fail(".farseg entry at " + hex(o) + ": its place is in no loaded segment");
      if (!paragraph.count(ts))
        l.e.fail(".farseg entry at " + hex(o) + ": " + l.e.symbol(t->second.sym).name + " is in no loaded segment");
      uint32_t offset = l.e.u32(f.offset + o);
      if (offset + 2 > secs[ps].size) l.e.fail(".farseg entry at " + hex(o) + " points past its segment");
      // The bss has no bytes in the image that could be patched.
      if (secs[ps].type == kShtNobits) l.e.fail(".farseg entry at " + hex(o) + " points into the bss");
      // The word written is relative to the start of the image. DOS adds the load segment for each
      // fixup: paragraph 13h in a program loaded at 1000h becomes 1013h.
      put16(image, paragraph[ps] * 16 + offset, paragraph[ts]);
      fixups.push_back({uint16_t(offset), uint16_t(paragraph[ps])});
    }
  }

  const Symbol& entry = l.entry(options.entry);
  if (!paragraph.count(entry.shndx) || !(secs[entry.shndx].flags & kShfExec))
    l.e.fail("entry " + options.entry + " is not in a code segment");

  // 28 bytes of fields and 4 per fixup, rounded up to a paragraph: 3 fixups need 40 bytes and get
  // 48.
  const uint32_t headerSize = (28 + 4 * uint32_t(fixups.size()) + 15) & ~15u;
  if (fixups.size() > 0xFFFF) l.e.fail("too many segment relocations");
  const uint32_t fileSize = headerSize + imageSize;
  // DGROUP takes its whole 64 KB: the near heap lies between the bss and
  // the stack.
  const uint32_t memEnd = dgroup * 16 + 0x10000;
  // Rounded up to paragraphs. With DGROUP at paragraph 20h and an image of 350h bytes, memory ends
  // at 10200h, so FEB0h bytes or FEBh paragraphs are asked for.
  const uint32_t extra = (memEnd > imageSize ? memEnd - imageSize + 15 : 0) / 16;
  Bytes out(headerSize, 0);
  out[0] = 'M';
  out[1] = 'Z';
  // The bytes used in the last 512-byte page, where 0 means a full page; the next word counts the
  // pages, including a partial one. A file of 1300 bytes gives 276 and 3.
  put16(out, 2, fileSize % 512);
  put16(out, 4, (fileSize + 511) / 512);
  put16(out, 6, uint32_t(fixups.size()));
  put16(out, 8, headerSize / 16);
  put16(out, 10, extra);                   // minimum paragraphs after the image: bss and stack
  put16(out, 12, extra);                   // and no more, so that DOS keeps the rest for allocation
  put16(out, 14, dgroup);                  // SS
  put16(out, 16, 0xFFFE);                  // SP
  put16(out, 20, entry.value);             // IP
  put16(out, 22, paragraph[entry.shndx]);  // CS
  // The fixup table starts right behind the fields, at byte 28. The checksum and the overlay
  // number stay 0.
  put16(out, 24, 28);
  for (size_t k = 0; k < fixups.size(); ++k) {
    put16(out, 28 + 4 * k, fixups[k].first);
    put16(out, 30 + 4 * k, fixups[k].second);
  }
  out.insert(out.end(), image.begin(), image.end());
  return out;
}

namespace {

// One input code section for the packing; size already includes room for its alignment.
struct CodeSection {
  std::string file;  // as ld names it in a script: path or archive:member
  std::string name;
  uint32_t size;
};

void code_sections_of(const std::string& file, const Bytes& data, std::vector<CodeSection>& out) {
  Elf e(data, file);
  if (e.type() != kEtRel) e.fail("not a relocatable object");
  for (const Section& s : e.sections())
    // Empty ones too: a symbol may still stand in one (a function of no
    // instructions), and it must land in a segment.
    if ((s.flags & kShfAlloc) && (s.flags & kShfExec) && s.type == kShtProgbits) {
      // Counts the worst padding the linker may need: 100 bytes aligned to 16 count as 115. The
      // sum for a segment then holds whatever its order. An alignment of 0 means none.
      uint32_t align = std::max<uint32_t>(s.align, 1);
      out.push_back({file, s.name, s.size + align - 1});
    }
}

// The members of an ar archive (GNU format: "/" and "//" tables, names
// ending in "/").
void archive_sections(const LinkInput& in, std::vector<CodeSection>& out) {
  const Bytes& d = in.data;
  std::string longNames;
  // Skips the 8-byte magic, which the caller has checked.
  size_t at = 8;
  // A member header has 60 bytes, with the name in the first 16 and the size as decimal text at
  // 48.
  while (at + 60 <= d.size()) {
    std::string name(reinterpret_cast<const char*>(&d[at]), 16);
    std::string sizeText(reinterpret_cast<const char*>(&d[at + 48]), 10);
    size_t size = std::strtoul(sizeText.c_str(), nullptr, 10);
    size_t body = at + 60;
    if (body + size > d.size()) throw LinkError(in.path + ": archive member beyond the end of the file");
    name = name.substr(0, name.find_last_not_of(' ') + 1);
    // Long names are looked up in this table, so it has to come before the members that use it, as
    // GNU ar writes it.
    if (name == "//") {
      longNames.assign(reinterpret_cast<const char*>(&d[body]), size);
    } else if (name != "/" && name != "/SYM64/") {
      if (!name.empty() && name[0] == '/') {
        // A name such as "/17" means the text at offset 17 of the table, up to the next slash.
        size_t off = std::strtoul(name.c_str() + 1, nullptr, 10);
        if (off >= longNames.size()) throw LinkError(in.path + ": archive member name outside its table");
        name = longNames.substr(off, longNames.find('/', off) - off);
      } else if (!name.empty() && name.back() == '/') {
        name.pop_back();
      }
      // Elf keeps only a reference to its data, so this copy must live until code_sections_of
      // returns.
      Bytes member(d.begin() + long(body), d.begin() + long(body + size));
      code_sections_of(in.path + ":" + name, member, out);
    }
    // Members start at even offsets; an odd size is followed by one byte of padding.
    at = body + size + (size & 1);
  }
}

}  // namespace

std::string medium_link_script(const std::vector<LinkInput>& inputs, uint32_t segmentLimit) {
  std::vector<CodeSection> all;
  for (const LinkInput& in : inputs) {
    if (in.data.size() >= 8 && std::memcmp(in.data.data(), "!<arch>\n", 8) == 0) archive_sections(in, all);
    else code_sections_of(in.path, in.data, all);
  }
  // The start-up code's section first: it opens segment 0.
  std::stable_sort(all.begin(), all.end(), [](const CodeSection& a, const CodeSection& b) {
    bool ea = a.name == ".text.entry", eb = b.name == ".text.entry";
    // Large sections go first, since small ones fill the gaps better. The sort is stable, so equal
    // sizes keep the input order and the same inputs give the same script.
    return ea != eb ? ea : a.size > b.size;
  });
  std::vector<std::vector<const CodeSection*>> segs;
  std::vector<uint32_t> used;
  for (const CodeSection& c : all) {
    if (c.size > segmentLimit)
      throw LinkError(c.file + ": code section " + c.name + " of " + std::to_string(c.size) +
                      " bytes does not fit a segment");
    // Takes the first segment with room. With a limit of 100, sizes 60, 50, 40 and 30 end up as 60
    // + 40 and 50 + 30.
    size_t k = 0;
    while (k < segs.size() && used[k] + c.size > segmentLimit) ++k;
    if (k == segs.size()) {
      segs.emplace_back();
      used.push_back(0);
    }
    // The pointers go into all, which must not grow or be sorted again from here on.
    segs[k].push_back(&c);
    used[k] += c.size;
  }
  // The .data line below refers to the last code segment, so there must be one even without any
  // code.
  if (segs.empty()) segs.emplace_back();
  std::ostringstream s;
  s << "/* Generated: the code segments of one medium-model program. */\n"
       "OUTPUT_FORMAT(\"elf32-i386\")\nOUTPUT_ARCH(i386)\nENTRY(_start)\nSECTIONS\n{\n";
  std::string prev;
  for (size_t k = 0; k < segs.size(); ++k) {
    std::string name = ".text.seg" + std::to_string(k);
    // All segments share address 0 and differ only in their load address, which follows the
    // previous segment on a 16-byte boundary.
    s << "  " << name << " 0 : AT(" << (prev.empty() ? "0" : "ALIGN(LOADADDR(" + prev + ") + SIZEOF(" + prev + "), 16)")
      << ")\n  {\n";
    // Only the start-up code is a root: the linker drops what nothing reaches.
    for (const CodeSection* c : segs[k])
      s << "    " << (c->name == ".text.entry" ? "KEEP(" : "") << c->file << "(" << c->name << ")"
        << (c->name == ".text.entry" ? ")" : "") << "\n";
    s << "  }\n";
    prev = name;
  }
  // DGROUP starts again at 0, with the constants among the data so that near pointers reach them.
  // .farseg gets a load address far away, because elf_to_mz reads it and does not copy it into the
  // image. Its KEEP is needed since no code refers to the list.
  s << "  .data 0 : AT(ALIGN(LOADADDR(" << prev << ") + SIZEOF(" << prev << "), 16))\n"
    << "  {\n    /* Nothing at offset 0: a pointer to it would be a null pointer. */\n"
    << "    . = 0x10;\n    *(.data .data.* .rodata .rodata.*)\n"
    << "    /* The static constructors, which the start-up code runs. */\n"
    << "    . = ALIGN(2);\n    __init_start = .;\n"
    << "    KEEP(*(.init_array .init_array.* .ctors .ctors.*))\n    __init_end = .;\n  }\n"
    << "  .bss (NOLOAD) : { __bss_start = .; *(.bss .bss.*) *(COMMON) . = ALIGN(2); __bss_end = .; }\n"
    << "  .farseg 0 : AT(0x1000000) { KEEP(*(.farseg)) *(.farseg.*) }\n"
    << "  /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) }\n}\n";
  return s.str();
}

}  // namespace cc86
