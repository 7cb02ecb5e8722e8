# The resident hooks of DISKSWAP.COM (8086 code). INT 16h: F12 never
# reaches the old handler's plain read or peek: DOSBox's BIOS drops such an
# enhanced key there. So the hook looks at the buffer through the extended
# peek first, takes F12 off it itself and changes the disk, and then hands
# the program F12 as the key it was waiting for. INT 21h: DOSBox 0.74
# reports no volume label for an image, so a find-first for the label
# alone that DOS fails gets the label we read from the image's root
# directory.
        .include "model.inc"
        .text

        .set    HOTKEY, 0x8600          # F12: scan code 86h, no character

# The mark in front of the hook tells a second DISKSWAP that one is loaded.
        .ascii  "DSWP"
        .globl  diskswap_int16
diskswap_int16:
        cmpb    $0, %cs:busy
        jne     chain
        cmpb    $0x00, %ah
        je      read
        cmpb    $0x10, %ah
        je      read
        cmpb    $0x01, %ah
        je      peek
        cmpb    $0x11, %ah
        je      peek
chain:  ljmp    *%cs:diskswap_old_int16

# A read waits here rather than in the old handler, which would drop F12.
read:   pushw   %ax
1:      cmpb    $0, %cs:pending
        jne     3f
        call    poll
        jc      2f
        cmpb    $0, %cs:pending
        jne     3f
        sti
        hlt
        jmp     1b
2:      popw    %ax                     # another key waits: the old read takes it
        jmp     chain
3:      popw    %ax
        movb    $0, %cs:pending
        movw    $HOTKEY, %ax
        iret

peek:   cmpb    $0, %cs:pending
        jne     1f
        pushw   %ax
        call    poll
        popw    %ax
        cmpb    $0, %cs:pending
        je      chain
1:      movw    $HOTKEY, %ax
        pushw   %bp
        movw    %sp, %bp
        andw    $0xFFBF, 6(%bp)         # ZF clear in the caller's flags: a key
        popw    %bp
        iret

# Carry set when a key other than F12 waits; F12 is taken, the disk
# changed and the key left pending. Clobbers AX.
poll:   movw    $0x1100, %ax
        pushf
        lcall   *%cs:diskswap_old_int16
        jz      2f
        cmpw    $HOTKEY, %ax
        je      1f
        stc
        ret
1:      movw    $0x1000, %ax
        pushf
        lcall   *%cs:diskswap_old_int16
        movw    $diskswap_next, %cs:target
        call    on_own_stack
        movb    $1, %cs:pending
2:      clc
        ret

        .globl  diskswap_int21
diskswap_int21:
        cmpb    $0x4E, %ah
        je      1f
        ljmp    *%cs:diskswap_old_int21
1:      cmpb    $0, %cs:busy
        jne     3f
        movw    %cx, %cs:diskswap_find_attributes
        movw    %dx, %cs:diskswap_find_offset
        movw    %ds, %cs:diskswap_find_segment
        pushf
        lcall   *%cs:diskswap_old_int21
        jnc     2f
        pushw   %ax
        movw    $diskswap_label, %cs:target
        call    on_own_stack
        testw   %ax, %ax
        popw    %ax
        jz      4f
        xorw    %ax, %ax
2:      clc
        lret    $2
3:      ljmp    *%cs:diskswap_old_int21
4:      stc
        lret    $2

# Calls target (a C++ function, its result in AX) on our stack with DS =
# ES = SS = our segment and every other register of the interrupted
# program kept.
on_own_stack:
        movb    $1, %cs:busy
        movw    %ss, %cs:saved_ss
        movw    %sp, %cs:saved_sp
        pushw   %cs
        popw    %ss
        movw    $diskswap_stack_top, %sp
        pushw   %bx
        pushw   %cx
        pushw   %dx
        pushw   %si
        pushw   %di
        pushw   %bp
        pushw   %ds
        pushw   %es
        pushw   %cs
        popw    %ds
        pushw   %cs
        popw    %es
        cld
        call    *%cs:target
        popw    %es
        popw    %ds
        popw    %bp
        popw    %di
        popw    %si
        popw    %dx
        popw    %cx
        popw    %bx
        movw    %cs:saved_ss, %ss
        movw    %cs:saved_sp, %sp
        movb    $0, %cs:busy
        ret

# int diskswap_exec(const char* path, void* block): INT 21h 4B00h, 0 or
# -1. DOS may not keep our registers across a program's run.
        .globl  diskswap_exec
diskswap_exec:
        pushw   %bp
        pushw   %si
        pushw   %di
        pushw   %ds
        movw    %sp, %cs:exec_sp
        movw    %dx, %bx
        movw    %ax, %dx
        pushw   %cs
        popw    %es
        movw    $0x4B00, %ax
        int     $0x21
        pushw   %cs
        popw    %ss
        movw    %cs:exec_sp, %sp
        sbbw    %ax, %ax                # -1 on carry, else 0
        cld
        popw    %ds
        popw    %di
        popw    %si
        popw    %bp
        ret

# void diskswap_set_dta(unsigned offset, unsigned segment): INT 21h 1Ah.
        .globl  diskswap_set_dta
diskswap_set_dta:
        pushw   %ds
        movw    %dx, %ds
        movw    %ax, %dx
        movb    $0x1A, %ah
        int     $0x21
        popw    %ds
        ret

# int diskswap_int13(struct cc86_regs* r): INT 13h with the registers of
# *r, all written back; the carry.
FUNC diskswap_int13
        INTERRUPT_BLOCK 0x13

# [[noreturn]] void diskswap_on_stack(void (*f)()): f on our own stack.
        .globl  diskswap_on_stack
diskswap_on_stack:
        movw    $diskswap_stack_top, %sp
        call    *%ax
1:      jmp     1b

        .data
        .balign 2
        .globl  diskswap_old_int16
diskswap_old_int16:     .word 0, 0
        .globl  diskswap_old_int21
diskswap_old_int21:     .word 0, 0
        .globl  diskswap_find_attributes, diskswap_find_offset, diskswap_find_segment
diskswap_find_attributes: .word 0
diskswap_find_offset:   .word 0
diskswap_find_segment:  .word 0
target:                 .word 0
saved_sp:               .word 0
exec_sp:                .word 0
saved_ss:               .word 0
busy:                   .byte 0
pending:                .byte 0

# Used by the loader until it stays resident, then by the hook.
        .bss
        .balign 2
        .globl  diskswap_stack_top
diskswap_stack:         .skip 2048
diskswap_stack_top:
