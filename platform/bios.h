// PC BIOS and processor services other than the console and the video
// hardware.
#pragma once
#include <stdint.h>

// Keyboard: a key without echo. Extended keys come as 0 (or E0h), then the
// scan code on the next call.
int bios_read_key();
bool bios_key_waiting();

// Clock: ticks since midnight at about 18.2 Hz (INT 1Ah 00h), seconds of the
// day.
uint32_t bios_ticks();
long bios_time_seconds();
// Waits about this many ticks (what a busy-wait on the tick count does).
void bios_wait_ticks(uint32_t ticks);

// Memory figures in KB: INT 12h, INT 15h 88h.
uint16_t bios_conventional_kb();
uint16_t bios_extended_kb();
// Extended-memory manager (INT 2Fh 4300h; then function 08h).
bool xms_present();
uint16_t xms_free_kb();
// Expanded-memory manager: unallocated pages (INT 67h 42h).
uint16_t ems_unallocated_pages();

// Speaker: a short tone.
void bios_beep();

// Restart the machine; does not return.
[[noreturn]] void bios_reboot();

// FLAGS as the configured processor behaves: writes the value and returns
// what reads back. The 32-bit form is only meaningful on a 386 or later.
uint16_t cpu_write_read_flags(uint16_t value);
uint32_t cpu_write_read_eflags(uint32_t value);
uint16_t cpu_read_flags();
uint32_t cpu_read_eflags();
