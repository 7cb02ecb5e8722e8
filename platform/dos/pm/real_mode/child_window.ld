/* A child window's real-mode block: linked at offset 0 of its segment,
   CS = DS; the head first. The stack and the zeroed data follow the
   bytes of the file. */
OUTPUT_FORMAT("binary")
OUTPUT_ARCH(i386)
ENTRY(child_window_block)
SECTIONS
{
  . = 0;
  .text : { KEEP(*(.text.head)) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  .init_array : { __init_start = .; *(.init_array .init_array.* .ctors .ctors.*) __init_end = .; }
  .bss (NOLOAD) : {
    *(.bss .bss.*) *(COMMON)
    . = ALIGN(16);
    /* Room for the BIOS and the handlers it may chain to. */
    . += 512;
    child_window_stack_top = .;
  }
  child_window_end = .;
  /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.fini_array*) *(.dtors*) }
}
ASSERT(__init_end == __init_start, "the hooks run no static constructors")
