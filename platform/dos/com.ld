/* A .COM image: loaded at offset 100h of one segment, CS = DS = ES = SS. */
OUTPUT_FORMAT("binary")
OUTPUT_ARCH(i386)
ENTRY(_start)
SECTIONS
{
  . = 0x100;
  .text : { KEEP(*(.text.entry)) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  .init_array : { __init_start = .; *(.init_array .init_array.* .ctors .ctors.*) __init_end = .; }
  .bss (NOLOAD) : { __bss_start = .; *(.bss .bss.*) *(COMMON) __bss_end = .; }
  /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.fini_array*) *(.dtors*) }
}
ASSERT(__init_end == __init_start, "the DOS build runs no static constructors")
ASSERT(__bss_end <= 0xE000, "program too large for a .COM image with its stack")
