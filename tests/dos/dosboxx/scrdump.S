// SCRDUMP.COM: writes Y:\SCREEN.BIN, the BIOS video mode, the cursor
// (column, row) of page 0 and the 4000 bytes of the text page, for
// run.mjs, which runs it last. 8086 code: it runs on every machine.
        .code16
        .arch i8086
        .globl _start
_start:
        mov     $0x3C00, %ax
        xor     %cx, %cx
        mov     $name, %dx
        int     $0x21
        jc      1f
        mov     %ax, %bx
        mov     $0x40, %ax
        mov     %ax, %ds
        mov     $0x49, %dx
        mov     $1, %cx
        mov     $0x40, %ah
        int     $0x21
        mov     $0x50, %dx
        mov     $2, %cx
        mov     $0x40, %ah
        int     $0x21
        mov     $0xB800, %ax
        cmpb    $7, 0x49
        jne     2f
        mov     $0xB000, %ax
2:      mov     %ax, %ds
        xor     %dx, %dx
        mov     $4000, %cx
        mov     $0x40, %ah
        int     $0x21
        mov     $0x3E, %ah
        int     $0x21
1:      mov     $0x4C00, %ax
        int     $0x21
name:   .asciz  "Y:\\SCREEN.BIN"
