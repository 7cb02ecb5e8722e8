// MEMSTAT.COM: what a program started now would find: the conventional
// memory DOS gave it, the free XMS and EMS, the BIOS's extended memory and
// A20.
// Run before and after a program, its lines show that the program left
// the machine as it found it.
#include <dos86.h>
#include <dos86call.h>
#include <stdint.h>

#include "platform/dos/entry.h"
#include "platform/process.h"

extern "C" {
int memstat_int2f(cc86_regs* r);
int memstat_int67(cc86_regs* r);
uint16_t memstat_xms_free(uint16_t offset, uint16_t segment);
uint16_t memstat_extended();
}

namespace {

void put_number(uint32_t value, const char* unit) {
  char text[16];
  int i = 15;
  text[i] = 0;
  do {
    text[--i] = char('0' + value % 10);
    value /= 10;
  } while (value);
  write_stdout(text + i);
  write_stdout(unit);
}

uint16_t far_word(uint16_t seg, uint16_t off) {
  return uint16_t(far_peek(seg, off) | far_peek(seg, uint16_t(off + 1)) << 8);
}

}  // namespace

int dos_program_main(int, char**) {
  uint16_t psp = dos_int21(0x6200).bx;
  uint16_t top = far_word(psp, 2);
  write_stdout("conventional: ");
  put_number(uint32_t(top - psp) * 16 / 1024, " KB\n");

  cc86_regs x = {0x4300, 0, 0, 0, 0, 0, __cc86_ds(), 0, 0};
  memstat_int2f(&x);
  write_stdout("xms free: ");
  if ((x.ax & 0xFF) == 0x80) {
    x.ax = 0x4310;
    memstat_int2f(&x);
    put_number(memstat_xms_free(uint16_t(x.bx), uint16_t(x.es)), " KB\n");
  } else {
    write_stdout("none\n");
  }

  write_stdout("ems free: ");
  uint16_t emsPages = 0, emsStatus = 0xFFFF;
  if (far_word(0, 0x67 * 4) || far_word(0, 0x67 * 4 + 2)) {
    cc86_regs e = {0x4200, 0, 0, 0, 0, 0, __cc86_ds(), 0, 0};
    memstat_int67(&e);
    emsStatus = uint16_t(e.ax), emsPages = uint16_t(e.bx);
  }
  if ((emsStatus & 0xFF00) == 0) put_number(emsPages, " pages\n");
  else write_stdout("none\n");

  uint16_t ext = memstat_extended();
  write_stdout("bios extended: ");
  put_number(ext, " KB\n");

  // A20: does FFFF:0510 alias 0000:0500?
  uint8_t low = far_peek(0, 0x500);
  uint8_t high = far_peek(0xFFFF, 0x510);
  far_poke(0xFFFF, 0x510, uint8_t(~low));
  bool wraps = far_peek(0, 0x500) == uint8_t(~low);
  far_poke(0xFFFF, 0x510, high);
  far_poke(0, 0x500, low);
  write_stdout(wraps ? "a20: off\n" : "a20: on\n");
  // Vectors a program takes over must come back, whichever way it ends.
  const uint8_t vectors[] = {0x10, 0x15, 0x21};
  for (uint8_t vector : vectors) {
    char name[] = "int 00h: ";
    name[4] = "0123456789ABCDEF"[vector >> 4];
    name[5] = "0123456789ABCDEF"[vector & 15];
    write_stdout(name);
    put_number(uint32_t(far_word(0, uint16_t(vector * 4 + 2))) * 65536 + far_word(0, uint16_t(vector * 4)), "\n");
  }
  return 0;
}
