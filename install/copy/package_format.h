// Byte layout of the installer's package files: a 58-byte header at the
// start of every part, then members back to back, each a 168-byte entry
// followed by its imploded data. Shared by the installer, which reads
// packages, and the authoring tool, which writes them.
#pragma once
#include <stddef.h>
#include <stdint.h>

enum {
  PACKAGE_HEADER_SIZE = 58,
  PACKAGE_ENTRY_SIZE = 168,
  PACKAGE_PART_NAME_SIZE = 14,     // nextPart, with its zero byte
  PACKAGE_MEMBER_NAME_SIZE = 128,  // memberName, with its zero byte
  PACKAGE_MAGIC = 0x74,
  PACKAGE_PART_FIRST = 0x74,
  PACKAGE_PART_NEXT = 0x75,
};

struct PackageHeader {
  char nextPart[PACKAGE_PART_NAME_SIZE];  // empty in the last part
  uint16_t magic;
  uint16_t memberCount;  // over all parts; meaningful in the first part
  uint16_t partKind;
};

struct PackageEntry {
  char memberName[PACKAGE_MEMBER_NAME_SIZE];  // relative path, backslashes
  uint16_t memberAttributes;
  uint32_t packedSize;
  uint32_t memberDate;  // DOS date in the low 16 bits
  uint32_t memberTime;  // DOS time in the low 16 bits
};

// The parsed texts are always terminated: a name that fills its field
// without a zero byte is cut by one character (parse_entry reports it).
void package_parse_header(const uint8_t bytes[PACKAGE_HEADER_SIZE], PackageHeader* header);
void package_format_header(const PackageHeader& header, uint8_t bytes[PACKAGE_HEADER_SIZE]);
// false when the member name holds no zero byte inside its field.
bool package_parse_entry(const uint8_t bytes[PACKAGE_ENTRY_SIZE], PackageEntry* entry);
void package_format_entry(const PackageEntry& entry, uint8_t bytes[PACKAGE_ENTRY_SIZE]);

// Whether a member name stays below the directory it is expanded into:
// not empty, relative (no drive, no leading backslash or slash), no
// component made of dots only ("." "..", "..."), no empty component, no
// device name (CON, NUL, LPT1, ...) and no control character.
bool package_member_name_safe(const char* name);
// Whether a next-part name is a bare file name (no drive, no directory):
// parts lie in the directory of the first one.
bool package_part_name_safe(const char* name);
