// The processor's FLAGS for the processor test, from 8086 code
// (interrupts.s): the 32-bit forms only ever run on a 386 or later.
#include "platform/bios.h"

extern "C" {
unsigned rm86_read_flags();
unsigned rm86_write_read_flags(unsigned value);
unsigned long rm86_read_eflags();
unsigned long rm86_write_read_eflags(unsigned long value);
}

uint16_t cpu_read_flags() { return uint16_t(rm86_read_flags()); }
uint16_t cpu_write_read_flags(uint16_t value) { return uint16_t(rm86_write_read_flags(value)); }
uint32_t cpu_read_eflags() { return rm86_read_eflags(); }
uint32_t cpu_write_read_eflags(uint32_t value) { return rm86_write_read_eflags(value); }
