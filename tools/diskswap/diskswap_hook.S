// The resident hooks of DISKSWAP.COM. INT 16h: F12 never reaches the old
// handler's plain read or peek: DOSBox's BIOS drops such an enhanced key
// there. So the hook looks at the buffer through the extended peek first,
// takes F12 off it itself and changes the disk, and then hands the program
// F12 as the key it was waiting for. INT 21h: DOSBox 0.74 reports no
// volume label for an image, so a find-first for the label alone that DOS
// fails gets the label we read from the image's root directory.
        .code16gcc
        .text

        .set    HOTKEY, 0x8600          // F12: scan code 86h, no character

// The mark in front of the hook tells a second DISKSWAP that one is loaded.
        .ascii  "DSWP"
        .globl  diskswap_int16
diskswap_int16:
        cmpb    $0, %cs:busy
        jne     chain
        cmp     $0x00, %ah
        je      read
        cmp     $0x10, %ah
        je      read
        cmp     $0x01, %ah
        je      peek
        cmp     $0x11, %ah
        je      peek
chain:  ljmpw   *%cs:diskswap_old_int16

// A read waits here rather than in the old handler, which would drop F12.
read:   push    %ax
1:      cmpb    $0, %cs:pending
        jne     3f
        call    poll
        jc      2f
        cmpb    $0, %cs:pending
        jne     3f
        sti
        hlt
        jmp     1b
2:      pop     %ax                     // another key waits: the old read takes it
        jmp     chain
3:      pop     %ax
        movb    $0, %cs:pending
        mov     $HOTKEY, %ax
        iretw

peek:   cmpb    $0, %cs:pending
        jne     1f
        push    %ax
        call    poll
        pop     %ax
        cmpb    $0, %cs:pending
        je      chain
1:      mov     $HOTKEY, %ax
        push    %bp
        mov     %sp, %bp
        andw    $0xFFBF, 6(%bp)         // ZF clear in the caller's flags: a key
        pop     %bp
        iretw

// Carry set when a key other than F12 waits; F12 is taken, the disk
// changed and the key left pending. Clobbers AX.
poll:   mov     $0x1100, %ax
        pushfw
        lcallw  *%cs:diskswap_old_int16
        jz      2f
        cmp     $HOTKEY, %ax
        je      1f
        stc
        ret
1:      mov     $0x1000, %ax
        pushfw
        lcallw  *%cs:diskswap_old_int16
        movw    $diskswap_next, %cs:target
        call    on_own_stack
        movb    $1, %cs:pending
2:      clc
        ret

        .globl  diskswap_int21
diskswap_int21:
        cmp     $0x4E, %ah
        je      1f
        ljmpw   *%cs:diskswap_old_int21
1:      cmpb    $0, %cs:busy
        jne     3f
        mov     %cx, %cs:diskswap_find_attributes
        mov     %dx, %cs:diskswap_find_offset
        mov     %ds, %cs:diskswap_find_segment
        pushfw
        lcallw  *%cs:diskswap_old_int21
        jnc     2f
        push    %ax
        movw    $diskswap_label, %cs:target
        call    on_own_stack
        test    %ax, %ax
        pop     %ax
        jz      4f
        xor     %ax, %ax
2:      clc
        lretw   $2
3:      ljmpw   *%cs:diskswap_old_int21
4:      stc
        lretw   $2

// Calls target (a C++ function, its result in AX) on our stack with DS =
// ES = SS = our segment and every other register of the interrupted
// program kept.
on_own_stack:
        movb    $1, %cs:busy
        mov     %ss, %cs:saved_ss
        mov     %esp, %cs:saved_esp
        pushw   %cs
        popw    %ss
        mov     $diskswap_stack_top, %esp
        pushal
        pushl   %ds
        pushl   %es
        pushl   %fs
        pushl   %gs
        pushw   %cs
        popw    %ds
        pushw   %cs
        popw    %es
        cld
        movzwl  %cs:target, %eax
        calll   *%eax
        mov     %ax, %cs:result
        popl    %gs
        popl    %fs
        popl    %es
        popl    %ds
        popal
        mov     %cs:saved_ss, %ss
        mov     %cs:saved_esp, %esp
        movb    $0, %cs:busy
        mov     %cs:result, %ax
        ret

// int diskswap_exec(const char* path, void* block): INT 21h 4B00h, 0 or
// -1. DOS may not keep our registers across a program's run.
        .globl  diskswap_exec
diskswap_exec:
        pushal
        pushl   %ds
        pushl   %es
        mov     %esp, %cs:exec_esp
        mov     44(%esp), %edx
        mov     48(%esp), %ebx
        pushw   %cs
        popw    %es
        mov     $0x4B00, %ax
        int     $0x21
        pushw   %cs
        popw    %ss
        mov     %cs:exec_esp, %esp
        sbb     %eax, %eax              // -1 on carry, else 0
        popl    %es
        popl    %ds
        mov     %eax, 28(%esp)
        popal
        retl

        .data
        .globl  diskswap_old_int16
diskswap_old_int16:     .long 0
        .globl  diskswap_old_int21
diskswap_old_int21:     .long 0
        .globl  diskswap_find_attributes, diskswap_find_offset, diskswap_find_segment
diskswap_find_attributes: .word 0
diskswap_find_offset:   .word 0
diskswap_find_segment:  .word 0
target:                 .word 0
result:                 .word 0
saved_esp:              .long 0
exec_esp:               .long 0
saved_ss:               .word 0
busy:                   .byte 0
pending:                .byte 0

// Used by the loader until it stays resident, then by the hook.
        .bss
        .balign 16
        .globl  diskswap_stack_top
diskswap_stack:         .skip 2048
diskswap_stack_top:

        .section .note.GNU-stack,"",@progbits
