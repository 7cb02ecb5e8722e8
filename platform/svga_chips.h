// The SVGA chips, one row each: the code vgaprobe reports, the enumerator,
// the family whose registers and probe the chip shares, the chip of that
// family it behaves like (its register model and memory reading; itself
// for the chips that set the pattern), the identification value the
// family's probe reads (the revision in GC 0Fh for Ahead, the revision
// character at C000:0043h for ATI, the family nibble of BIOS call 5F00h
// for Chips & Technologies, the version in SEQ 0Bh for Trident; 0 for the
// families that tell their chips apart by registers), dosrun's name for it
// (--machine svga=NAME), vgaprobe's name for it, and the video memory
// sizes (KB, ascending) that its reading can give. The emulated card, the
// option parser, dosrun --list-machines, vgaprobe and their tests all
// expand this one list. A new chip of those four families that behaves
// like one of its siblings and differs by its identification value is this
// one row; any other needs its register model (platform/pc/vga) and its
// probe (vgaprobe/svga.cpp) too.
//
// Rows run by code from 0 without gaps: code 0 is "not determined" and
// 25 is a code vgaprobe never returns; neither has an option name. Plain
// macros and integers only: vgaprobe's real DOS build includes it too.
#pragma once

// X(code, enumerator, family, like, ident, option, name, sizes...)
// clang-format off
#define SVGA_CHIPS(X)                                                                                                 \
  X(0, Unknown, FamilyNone, Unknown, 0, "", "cannot be determined", 0)                                                \
  X(1, Vesa, FamilyVesa, Vesa, 0, "vesa", "VESA", 256, 512, 1024)                                                     \
  X(2, AheadA, FamilyAhead, AheadA, 0, "ahead-a", "Ahead A", 256, 512, 1024)                                          \
  X(3, AheadB, FamilyAhead, AheadB, 1, "ahead-b", "Ahead B", 256, 512, 1024)                                          \
  X(4, Ati18800, FamilyAti, Ati18800, '1', "ati18800", "ATI 18800", 256, 512)                                         \
  X(5, Ati18800_1, FamilyAti, Ati18800_1, '2', "ati18800-1", "ATI 18800-1", 256, 512)                                 \
  X(6, Ati28800, FamilyAti, Ati28800, '3', "ati28800", "ATI 28800/38800", 256, 512, 1024)                             \
  X(7, Ct451, FamilyChips, Ct451, 0, "ct451", "Chips & Technologies 82c451/455/456/457", 256)                         \
  X(8, Ct452, FamilyChips, Ct452, 1, "ct452", "Chips & Technologies 82c452", 256, 512, 1024)                          \
  X(9, Ct450, FamilyChips, Ct450, 3, "ct450", "Chips & Technologies 82c450/453", 256, 512, 1024)                      \
  X(10, Genoa, FamilyGenoa, Genoa, 0, "genoa", "Genoa 6000 series", 256, 512)                                         \
  X(11, Oak067, FamilyOak, Oak067, 0, "oak067", "Oak OTI-067", 256, 512)                                              \
  X(12, Pvga1a, FamilyParadise, Pvga1a, 0, "pvga1a", "Paradise PVGA1a", 256, 512, 1024)                               \
  X(13, Wd90c00, FamilyParadise, Wd90c00, 0, "wd90c00", "Paradise WD90C00/WD90C10", 256, 512, 1024)                   \
  X(14, Wd90c11, FamilyParadise, Wd90c11, 0, "wd90c11", "Paradise WD90C11/30/31/33", 256, 512, 1024)                  \
  X(15, Trident8800, FamilyTrident, Trident8800, 2, "trident8800", "Trident 8800", 256, 512)                          \
  X(16, Trident8900, FamilyTrident, Trident8900, 3, "trident8900", "Trident 8900/9000", 256, 512, 768, 1024)          \
  X(17, Et3000, FamilyTseng, Et3000, 0, "et3000", "Tseng ET3000", 256, 512)                                           \
  X(18, Et4000, FamilyTseng, Et4000, 0, "et4000", "Tseng ET4000", 256, 512, 1024)                                     \
  X(19, Video7, FamilyVideo7, Video7, 0, "video7", "Video7", 256, 512, 1024)                                          \
  X(20, Cirrus5400, FamilyCirrus, Cirrus5400, 0, "cirrus5400", "Cirrus Logic 5400 series", 256, 512, 1024, 2048)      \
  X(21, S3, FamilyS3, S3, 0, "s3", "S3", 512, 1024)                                                                   \
  X(22, Ncr, FamilyNcr, Ncr, 0, "ncr", "NCR 77C22/77C32", 1024)                                                       \
  X(23, Oak077, FamilyOak, Oak077, 0, "oak077", "Oak OTI-077", 512, 1024)                                             \
  X(24, Oak087, FamilyOak, Oak087, 0, "oak087", "Oak OTI-087", 256, 512, 1024, 2048)                                  \
  X(25, Unused, FamilyNone, Unused, 0, "", " ", 0)                                                                    \
  X(26, Cirrus6400, FamilyCirrus, Cirrus6400, 0, "cirrus6400", "Cirrus Logic 6400 series", 256, 512, 768, 1024)       \
  X(27, Avance, FamilyAvance, Avance, 0, "avance", "Avance Logic 2000 series", 256, 512, 1024, 2048)                  \
  X(28, Ark, FamilyArk, Ark, 0, "ark", "ARK Logic 1000/2000", 1024, 2048)                                             \
  X(29, Mach32, FamilyAti, Mach32, '5', "mach32", "ATI 68800 (mach32)", 512, 1024)                                    \
  X(30, Mach64, FamilyAti, Mach64, '6', "mach64", "ATI 88800 (mach64)", 512, 1024)                                    \
  X(31, Ct64000, FamilyChips, Ct64000, 8, "ct64000", "Chips & Technologies 64000/65500 series", 256, 512, 1024, 2048) \
  X(32, Realtek, FamilyRealtek, Realtek, 0, "realtek", "Realtek 3100 series", 256, 512, 768, 1024, 2048)
// clang-format on

namespace svga {

#define SVGA_CODE(code, id, family, like, ident, option, name, ...) k##id = code,
enum Code { SVGA_CHIPS(SVGA_CODE) };
#undef SVGA_CODE

enum Family {
  kFamilyNone,
  kFamilyVesa,
  kFamilyAhead,
  kFamilyAti,
  kFamilyChips,
  kFamilyGenoa,
  kFamilyOak,
  kFamilyParadise,
  kFamilyTrident,
  kFamilyTseng,
  kFamilyVideo7,
  kFamilyCirrus,
  kFamilyS3,
  kFamilyNcr,
  kFamilyAvance,
  kFamilyArk,
  kFamilyRealtek,
  kFamilyCount
};

#define SVGA_COUNT(...) +1
enum { kChipCount = 0 SVGA_CHIPS(SVGA_COUNT) };
#undef SVGA_COUNT

// Memory sizes per chip, at most this many.
enum { kMaxSizes = 6 };

}  // namespace svga
