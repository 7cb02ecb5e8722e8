/* The MZ file: a 32-byte header without relocations, the stub (its code,
   data and stack within one segment) and the 32-bit image behind it. */
OUTPUT_FORMAT("binary")
OUTPUT_ARCH(i386)
ENTRY(stub_start)
SECTIONS
{
  .mz 0 : AT(0)
  {
    SHORT(0x5A4D)
    SHORT(__file_size % 512)
    SHORT((__file_size + 511) / 512)
    SHORT(0)
    SHORT(2)
    SHORT(0x100)
    SHORT(0xFFFF)
    SHORT(0)
    SHORT(rm_stack_top)
    SHORT(0)
    SHORT(stub_start)
    SHORT(0)
    SHORT(0x1C)
    SHORT(0)
    LONG(0)
  }
  .text 0 : AT(0x20) { KEEP(*(.text.entry)) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) *(.bss .bss.*) *(COMMON) }
  .image ALIGN(16) : { __image_start = .; KEEP(*(.image)) __image_file_end = .; }
  __file_size = 0x20 + __image_file_end;
  /DISCARD/ : { *(.note*) *(.comment) *(.eh_frame*) }
}
ASSERT(__image_start < 0xF000, "the stub must leave room for the image header in its segment")
