/*
 * Converts package headers and member entries between their fixed little-endian byte layout and
 * the in-memory structs, and checks the names they carry. Numbers are put together byte by byte,
 * so neither the host's byte order nor struct padding reaches the file. Names go through take_name
 * when read and give_name when written, which keep them terminated inside their field. The two
 * name checks are not part of parsing: a caller has to run them itself before it builds a path
 * from a parsed name.
 */
#include "install/copy/package_format.h"
#include "install/base/ascii.h"

#include <string.h>

static uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

static uint32_t get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

static void put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

static void put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// Copies a zero-terminated field; false when it had no zero byte (the copy
// is then cut by its last character).
static bool take_name(char* out, const uint8_t* field, size_t size) {
  memcpy(out, field, size);
  bool terminated = memchr(out, 0, size) != nullptr;
  out[size - 1] = 0;
  return terminated;
}

// A name longer than size - 1 is cut. The rest of the field is zero, so take_name finds a
// terminator when the field is read back.
static void give_name(uint8_t* field, const char* name, size_t size) {
  memset(field, 0, size);
  size_t n = strnlen(name, size - 1);
  memcpy(field, name, n);
}

// Only the first 20 of the 58 bytes are used. The magic is stored unchecked, so comparing it with
// PACKAGE_MAGIC is left to the caller.
void package_parse_header(const uint8_t bytes[PACKAGE_HEADER_SIZE], PackageHeader* header) {
  take_name(header->nextPart, bytes, PACKAGE_PART_NAME_SIZE);
  header->magic = get16(bytes + 14);
  header->memberCount = get16(bytes + 16);
  header->partKind = get16(bytes + 18);
}

void package_format_header(const PackageHeader& header, uint8_t bytes[PACKAGE_HEADER_SIZE]) {
  memset(bytes, 0, PACKAGE_HEADER_SIZE);
  give_name(bytes, header.nextPart, PACKAGE_PART_NAME_SIZE);
  put16(bytes + 14, header.magic);
  put16(bytes + 16, header.memberCount);
  put16(bytes + 18, header.partKind);
}

bool package_parse_entry(const uint8_t bytes[PACKAGE_ENTRY_SIZE], PackageEntry* entry) {
  bool terminated = take_name(entry->memberName, bytes, PACKAGE_MEMBER_NAME_SIZE);
  entry->memberAttributes = get16(bytes + 128);
  entry->packedSize = get32(bytes + 136);
  entry->memberDate = get32(bytes + 140);
  entry->memberTime = get32(bytes + 144);
  return terminated;
}

// The bytes that belong to no field, 130 to 135 and 148 to 167, are written as zero.
void package_format_entry(const PackageEntry& entry, uint8_t bytes[PACKAGE_ENTRY_SIZE]) {
  memset(bytes, 0, PACKAGE_ENTRY_SIZE);
  give_name(bytes, entry.memberName, PACKAGE_MEMBER_NAME_SIZE);
  put16(bytes + 128, entry.memberAttributes);
  put32(bytes + 136, entry.packedSize);
  put32(bytes + 140, entry.memberDate);
  put32(bytes + 144, entry.memberTime);
}

static bool separator(char c) { return c == '\\' || c == '/'; }

// CON, AUX, NUL, ... open the device whatever the extension or directory.
static bool device_name(const char* start, const char* end) {
  static const char* const kDevices[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2",
                                         "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};
  // Only the part before the first dot is compared, so "aux.txt" counts as AUX while "auxiliary"
  // does not.
  const char* dot = start;
  while (dot < end && *dot != '.') ++dot;
  size_t n = size_t(dot - start);
  for (const char* d : kDevices) {
    if (strlen(d) != n) continue;
    size_t i = 0;
    while (i < n && upper(start[i]) == d[i]) ++i;
    if (i == n) return true;
  }
  return false;
}

bool package_member_name_safe(const char* name) {
  if (!name || !*name || separator(name[0])) return false;
  const char* start = name;
  for (const char* p = name;; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    // The closing zero byte is handled like a separator, so the last component passes the same
    // tests as the ones before it.
    if (c == 0 || separator(char(c))) {
      if (p == start) return false;  // empty component: "A\\B" or a trailing "\"
      bool dotsOnly = true;
      for (const char* q = start; q < p; ++q)
        if (*q != '.') dotsOnly = false;
      if (dotsOnly || device_name(start, p)) return false;
      if (c == 0) return true;
      start = p + 1;
      continue;
    }
    if (c < 0x20 || c == ':') return false;
  }
}

bool package_part_name_safe(const char* name) {
  if (!name || !*name) return false;
  for (const char* p = name; *p; ++p)
    if (separator(*p) || *p == ':' || static_cast<unsigned char>(*p) < 0x20) return false;
  for (const char* p = name; *p; ++p)
    if (*p != '.') return true;
  return false;  // "." or ".."
}
