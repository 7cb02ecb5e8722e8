// The BIOS data area at 0040:0000: the fields the programs, the emulated
// PC and the DOS back end read and write, by offset. Plain constants: the
// real DOS builds include it too.
#pragma once

enum { BDA_SEGMENT = 0x40 };

enum BiosDataOffset {
  BDA_EQUIPMENT = 0x10,  // word; bits 4-5 = 11b: monochrome adapter
  BDA_VIDEO_MODE = 0x49,
  BDA_COLUMNS = 0x4A,       // word
  BDA_PAGE_SIZE = 0x4C,     // word
  BDA_PAGE_START = 0x4E,    // word
  BDA_CURSOR = 0x50,        // eight pages of column, row
  BDA_CURSOR_SHAPE = 0x60,  // word: end line, start line
  BDA_ACTIVE_PAGE = 0x62,
  BDA_CRTC_BASE = 0x63,     // word: 3B4h or 3D4h
  BDA_MODE_CONTROL = 0x65,  // the mode control register's last value
  BDA_CGA_PALETTE = 0x66,
  BDA_TICKS = 0x6C,        // dword: timer ticks since midnight
  BDA_RESET_FLAG = 0x72,   // word: 1234h skips the memory test
  BDA_ROWS = 0x84,         // rows less one
  BDA_CHAR_HEIGHT = 0x85,  // word
};
