// MEMSTAT.COM: what a program started now would find: the conventional
// memory DOS gave it, the free XMS and EMS, the BIOS's extended memory and
// A20.
// Run before and after a 32-bit program, its lines show that the program
// left the machine as it found it.
#include <stdint.h>

#include "platform/dos/entry.h"
#include "platform/process.h"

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
  uint16_t v;
  asm volatile("pushw %%ds\n\tmov %1, %%ds\n\tmovw (%%bx), %0\n\tpopw %%ds" : "=r"(v) : "r"(seg), "b"(off));
  return v;
}

uint8_t far_byte(uint16_t seg, uint16_t off) {
  uint8_t v;
  asm volatile("pushw %%ds\n\tmov %1, %%ds\n\tmovb (%%bx), %0\n\tpopw %%ds" : "=q"(v) : "r"(seg), "b"(off));
  return v;
}

void far_write(uint16_t seg, uint16_t off, uint8_t value) {
  asm volatile("pushw %%ds\n\tmov %0, %%ds\n\tmovb %2, (%%bx)\n\tpopw %%ds" : : "r"(seg), "b"(off), "q"(value) : "memory");
}

}  // namespace

int dos_program_main(int, char**) {
  uint16_t psp;
  asm volatile("int $0x21" : "=b"(psp) : "a"(uint16_t(0x6200)));
  uint16_t top = far_word(psp, 2);
  write_stdout("conventional: ");
  put_number(uint32_t(top - psp) * 16 / 1024, " KB\n");

  uint16_t ax;
  asm volatile("int $0x2f" : "=a"(ax) : "a"(uint16_t(0x4300)));
  write_stdout("xms free: ");
  if ((ax & 0xFF) == 0x80) {
    uint16_t off, seg;
    asm volatile("pushw %%es\n\tint $0x2f\n\tmov %%es, %1\n\tpopw %%es" : "=b"(off), "=r"(seg) : "a"(uint16_t(0x4310)));
    static uint16_t entry[2];
    entry[0] = off, entry[1] = seg;
    uint16_t largest, total;
    asm volatile("lcallw *%2" : "=a"(largest), "=d"(total) : "m"(entry), "a"(uint16_t(0x0800)) : "bx", "memory");
    put_number(total, " KB\n");
  } else {
    write_stdout("none\n");
  }

  write_stdout("ems free: ");
  uint16_t emsPages = 0, emsStatus = 0xFFFF;
  if (far_word(0, 0x67 * 4) || far_word(0, 0x67 * 4 + 2))
    asm volatile("int $0x67" : "=a"(emsStatus), "=b"(emsPages) : "a"(uint16_t(0x4200)) : "dx", "cc");
  if ((emsStatus & 0xFF00) == 0)
    put_number(emsPages, " pages\n");
  else
    write_stdout("none\n");

  uint16_t ext;
  asm volatile("clc\n\tint $0x15\n\tjnc 1f\n\txor %%ax, %%ax\n1:" : "=a"(ext) : "a"(uint16_t(0x8800)) : "cc");
  write_stdout("bios extended: ");
  put_number(ext, " KB\n");

  // A20: does FFFF:0510 alias 0000:0500?
  uint8_t low = far_byte(0, 0x500);
  uint8_t high = far_byte(0xFFFF, 0x510);
  far_write(0xFFFF, 0x510, uint8_t(~low));
  bool wraps = far_byte(0, 0x500) == uint8_t(~low);
  far_write(0xFFFF, 0x510, high);
  far_write(0, 0x500, low);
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
