// Only 16-bit FLAGS until the processor is known to be a 386: an 8086
// keeps bits 12-15 set, a 286 in real mode keeps them clear; a 486 can
// change the alignment-check flag, a 386 cannot.
#include "install/base/processor.h"

#include <stdint.h>

#include "platform/bios.h"

int processor_type() {
  uint16_t saved = cpu_read_flags();
  int type;
  if ((cpu_write_read_flags(uint16_t(saved & 0x0FFF)) & 0xF000) == 0xF000) {
    type = 88;
  } else if ((cpu_write_read_flags(uint16_t(saved | 0xF000)) & 0xF000) == 0) {
    type = 286;
  } else {
    uint32_t eflags = cpu_read_eflags();
    uint32_t back = cpu_write_read_eflags(eflags ^ 0x40000u);
    type = ((back ^ eflags) & 0x40000u) ? 486 : 386;
    cpu_write_read_eflags(eflags);
  }
  cpu_write_read_flags(saved);
  return type;
}
