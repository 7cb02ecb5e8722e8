/* A .COM image: everything at offset 100h of one segment. */
OUTPUT_FORMAT("elf32-i386")
ENTRY(_start)
SECTIONS {
  . = 0x100;
  .text : { *(.text.crt0) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  .farseg : { __farseg_start = .; KEEP(*(.farseg)) KEEP(*(.farseg.*)) __farseg_end = .; }
  .bss : { __bss_start = .; *(.bss .bss.* COMMON) __bss_end = .; }
  /DISCARD/ : { *(.note.*) *(.comment) }
}
