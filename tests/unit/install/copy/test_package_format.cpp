// The package byte layout and the member names the installer refuses.
#include <gtest/gtest.h>

#include <cstring>

#include "install/copy/package_format.h"

namespace {

TEST(PackageFormat, FieldsAtTheirOffsets) {
  PackageHeader h{};
  // These values differ from byte to byte so that a swapped byte or shifted field shows up. The
  // name takes the first 14 bytes, padded with zeros.
  std::strcpy(h.nextPart, "APP.002");
  h.magic = PACKAGE_MAGIC;
  h.memberCount = 0x1234;
  h.partKind = PACKAGE_PART_FIRST;
  uint8_t hb[PACKAGE_HEADER_SIZE];
  package_format_header(h, hb);
  EXPECT_EQ(std::memcmp(hb, "APP.002\0\0\0\0\0\0\0", 14), 0);
  EXPECT_EQ(hb[14], 0x74);
  // Numbers are stored low byte first, so 0x1234 puts 0x34 at 16 and 0x12 at 17.
  EXPECT_EQ(hb[16], 0x34);
  EXPECT_EQ(hb[17], 0x12);
  EXPECT_EQ(hb[18], 0x74);

  PackageEntry e{};
  std::strcpy(e.memberName, "SUB\\DATA.BIN");
  e.memberAttributes = 0x21;
  e.packedSize = 0x01020304;
  e.memberDate = 0xAABB1C6F;
  e.memberTime = 0x6000;
  uint8_t eb[PACKAGE_ENTRY_SIZE];
  package_format_entry(e, eb);
  EXPECT_EQ(eb[128], 0x21);
  // packedSize fills 136 to 139 from its low byte, 0x04, to its high byte, 0x01. The high byte of
  // memberDate then sits at 143 and that of memberTime at 145.
  EXPECT_EQ(eb[136], 0x04);
  EXPECT_EQ(eb[139], 0x01);
  EXPECT_EQ(eb[143], 0xAA);
  EXPECT_EQ(eb[145], 0x60);
  PackageEntry back;
  // The parse must succeed before back is read, because back starts uninitialised.
  ASSERT_TRUE(package_parse_entry(eb, &back));
  EXPECT_STREQ(back.memberName, "SUB\\DATA.BIN");
  EXPECT_EQ(back.memberDate, 0xAABB1C6Fu);

  // A name that fills its field is reported and still comes back terminated.
  std::memset(eb, 'A', PACKAGE_MEMBER_NAME_SIZE);
  EXPECT_FALSE(package_parse_entry(eb, &back));
  EXPECT_EQ(std::strlen(back.memberName), size_t(PACKAGE_MEMBER_NAME_SIZE - 1));
  std::memset(hb, 'B', PACKAGE_PART_NAME_SIZE);
  package_parse_header(hb, &h);
  EXPECT_EQ(std::strlen(h.nextPart), size_t(PACKAGE_PART_NAME_SIZE - 1));
}

TEST(PackageFormat, MemberNamesThatStayBelowTheirDirectory) {
  struct {
    const char* name;
    bool safe;
  } cases[] = {
      {"README.TXT", true},  {"SUB\\DATA.BIN", true}, {"A\\B\\C\\D.E", true}, {".\\X", false},      {"..\\X", false},
      {"SUB\\..\\X", false}, {"...\\X", false},       {"X\\..", false},       {"\\X", false},       {"/X", false},
      {"C:X", false},        {"C:\\X", false},        {"A\\\\B", false},      {"SUB\\", false},     {"", false},
      {"NUL", false},        {"SUB\\con.txt", false}, {"LPT1.DAT", false},    {"CONFIG.SYS", true}, {"A\tB", false},
  };
  // A device name is refused in a subdirectory or with an extension too, while CONFIG.SYS, which
  // merely begins with CON, passes.
  for (const auto& c : cases) EXPECT_EQ(package_member_name_safe(c.name), c.safe) << c.name;
  EXPECT_TRUE(package_part_name_safe("APP.002"));
  // A part name is a bare file name, so even the backslash allowed in member names is refused.
  for (const char* bad : {"", "..", ".", "A\\B", "C:X", "/X"}) EXPECT_FALSE(package_part_name_safe(bad)) << bad;
}

}  // namespace
