// Formats by hand: the DOS build has no C library.
#include "vgaprobe/report.h"

#include <stdint.h>

#include "platform/process.h"
#include "vgaprobe/svga.h"

namespace {

struct SvgaVersion {
  uint8_t major;
  uint8_t minor;
};
constexpr SvgaVersion svgaModuleVersion = {1, 30};

// text is zero-terminated after each add_text, and length leaves the terminator out. Setting
// length to 0 is enough to reuse a line, because the next append overwrites from the start.
struct Line {
  char text[96];
  unsigned length;
};

// Stops one short of the array, so at most 95 characters are kept and the rest of s is dropped.
void add_text(Line& line, const char* s) {
  while (*s && line.length + 1 < sizeof line.text) line.text[line.length++] = *s++;
  line.text[line.length] = '\0';
}

// Decimal with at least minDigits digits, zero-padded.
void add_number(Line& line, unsigned value, unsigned minDigits) {
  char digits[12];
  unsigned n = 0;
  // The loop body runs before the test so that 0 still yields one digit. Digits come out lowest
  // first: 5 with minDigits 2 is stored as '5', '0' and reversed to "05".
  do {
    digits[n++] = char('0' + value % 10);
    value /= 10;
  } while (value != 0 && n < sizeof digits);
  while (n < minDigits && n < sizeof digits) digits[n++] = '0';
  char out[sizeof digits + 1];
  for (unsigned i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  out[n] = '\0';
  add_text(line, out);
}

}  // namespace

int vgaprobe_main(int, char**) {
  // Must come before the memory line, since detection also sets videoMemoryKB.
  int code = detect_svga();
  if (code < 0 || code >= kChipsetCount) code = 0;

  Line line{};
  add_text(line, "SVGA chipset:  ");
  add_text(line, chipsetNames[code]);
  add_text(line, "\n");
  write_stdout(line.text);

  line.length = 0;
  add_text(line, "video memory:  ");
  add_number(line, videoMemoryKB, 1);
  add_text(line, " kilobytes\n");
  write_stdout(line.text);

  line.length = 0;
  add_text(line, "SVGA version:  ");
  add_number(line, svgaModuleVersion.major, 1);
  add_text(line, ".");
  add_number(line, svgaModuleVersion.minor, 2);
  add_text(line, "\n");
  write_stdout(line.text);
  return 0;
}
