// TESTSFX.COM: each line of its text goes out through another of the calls
// the installer's window takes from a child (INT 21h 40h, 09h, 02h, 06h,
// INT 10h 0Eh and 09h), so that every one of them must give the screen the
// emulated PC gives for the host build's plain writes.
#include <dos86call.h>
#include <stdint.h>

#include "platform/dos/entry.h"
#include "platform/hw.h"
#include "platform/interrupts.h"
#include "platform/process.h"
#include "tests/dos/programs/testsfx.h"

extern "C" uint16_t testsfx_read_key();

namespace {

void dos_character(uint8_t function, char c) { dos_int21(uint16_t(function << 8), 0, 0, uint8_t(c)); }

void video_character(uint8_t function, char c) {
  // 09h with a count of 3: the window draws it once and moves on.
  Regs r;
  r.ax = uint16_t(function << 8 | uint8_t(c));
  r.bx = 0x0007;
  r.cx = 3;
  video_bios(r);
}

enum { OUT_HANDLE, OUT_STRING, OUT_CHARACTER, OUT_DIRECT, OUT_TELETYPE, OUT_VIDEO_WRITE };
// The way out of each line: all of them in turn, then the lines still in
// the window at the key wait (carriage return, backspace, wrapping, the
// last) each through another.
const uint8_t kWays[] = {OUT_HANDLE,      OUT_STRING, OUT_CHARACTER, OUT_DIRECT,    OUT_TELETYPE,
                         OUT_VIDEO_WRITE, OUT_HANDLE, OUT_STRING,    OUT_CHARACTER, OUT_VIDEO_WRITE,
                         OUT_CHARACTER,   OUT_DIRECT, OUT_STRING,    OUT_TELETYPE};

// One line, "\n" sent as CR LF as a DOS program's text output does.
void put_line(const char* text) {
  static unsigned count = 0;
  int way = count < sizeof kWays ? int(kWays[count]) : int(OUT_HANDLE);
  ++count;
  if (way == OUT_HANDLE) {
    write_stdout(text);  // INT 21h 40h to handle 1
    return;
  }
  char line[128];
  uint16_t n = 0;
  for (const char* p = text; *p && n + 3u < sizeof line; ++p) {
    if (*p == '\n') line[n++] = '\r';
    line[n++] = *p;
  }
  line[n] = '$';
  if (way == OUT_STRING) dos_int21(0x0900, 0, 0, uint16_t(uintptr_t(line)));
  for (uint16_t i = 0; i < n; ++i) {
    if (way == OUT_CHARACTER) dos_character(0x02, line[i]);
    if (way == OUT_DIRECT) dos_character(0x06, line[i]);
    if (way == OUT_TELETYPE) video_character(0x0E, line[i]);
    if (way == OUT_VIDEO_WRITE) video_character(0x09, line[i]);
  }
}

}  // namespace

int dos_program_main(int, char**) {
  testsfx_print(put_line);
  testsfx_read_key();
  return 0;
}
