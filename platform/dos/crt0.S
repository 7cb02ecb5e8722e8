// Startup of a .COM program and the INT 10h trampoline. The C++ code is
// compiled by g++ -m16: 32-bit instructions in real mode, so ESP and the
// other registers used for addressing must have a clear high half.
#include "platform/dos/cpu386.inc"

        .section .text.entry,"ax",@progbits
        .globl _start
_start:
        // Nothing before the check may need a 386.
        .code16
        REQUIRE_386
        .code16gcc
        cld
        movzwl  %sp, %esp
        xorl    %ebp, %ebp
        // DOS does not clear the memory behind the file image.
        movl    $__bss_start, %edi
        movl    $__bss_end, %ecx
        subl    %edi, %ecx
        xorb    %al, %al
        rep stosb
        calll   dos_start
        movb    $0x4C, %ah
        int     $0x21

// void dos_int10(void): INT 10h with the registers in dos_int10_block
// (AX BX CX DX SI DI ES BP, then FLAGS out), all results written back.
        .text
        .globl dos_int10
dos_int10:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        pushw   %es
        movw    dos_int10_block+12, %ax
        movw    %ax, %es
        movw    dos_int10_block+0, %ax
        movw    dos_int10_block+2, %bx
        movw    dos_int10_block+4, %cx
        movw    dos_int10_block+6, %dx
        movw    dos_int10_block+8, %si
        movw    dos_int10_block+10, %di
        movw    dos_int10_block+14, %bp
        int     $0x10
        movw    %ax, dos_int10_block+0
        movw    %bx, dos_int10_block+2
        movw    %cx, dos_int10_block+4
        movw    %dx, dos_int10_block+6
        movw    %si, dos_int10_block+8
        movw    %di, dos_int10_block+10
        movw    %bp, dos_int10_block+14
        movw    %es, %ax
        movw    %ax, dos_int10_block+12
        pushfw
        popw    %ax
        movw    %ax, dos_int10_block+16
        popw    %es
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        retl

        .section .note.GNU-stack,"",@progbits
