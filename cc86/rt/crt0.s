# Start-up of both models. DOS enters a tiny program with CS = DS = ES =
# SS = its PSP; a medium one with DS = ES = PSP and SS:SP from the header
# (DGROUP, its top). Both clear the bss (DOS does not), keep the PSP and
# the top of the stack for the C library, and go on in __cc86_start.
        .include "model.inc"

        .section .text.entry,"ax",@progbits
        .globl  _start
_start:
        cld
        movw    %es, %bx
.ifdef MEDIUM
        movw    %ss, %ax
        movw    %ax, %ds
        movw    %ax, %es
.else
        # Give back the memory past our 64 KB, for DOS allocations.
        movw    $0x4A00, %ax
        movw    %bx, %cx
        movw    $0x1000, %bx
        int     $0x21
        movw    %cx, %bx
.endif
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        shrw    $1, %cx
        xorw    %ax, %ax
        rep stosw
        movw    %bx, __cc86_psp
        movw    %sp, __cc86_stack_top
        FCALL   __cc86_start
        # not reached: __cc86_start ends the process
        movw    $0x4CFF, %ax
        int     $0x21

        .section .bss.__cc86_psp,"aw",@nobits
        .balign 2
        .globl  __cc86_psp
__cc86_psp:
        .skip   2
        .globl  __cc86_stack_top
__cc86_stack_top:
        .skip   2
