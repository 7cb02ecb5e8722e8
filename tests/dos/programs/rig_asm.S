// The INT 16h hook of RIG.COM and its EXEC. The hook runs the C++ side on
// the rig's own stack, with DS = ES = SS = the rig's segment.
        .code16gcc
        .text

// The C++ side: rig_take_key() returns the next key (a snapshot first),
// rig_peek_key() the next key or -1, without taking it.
        .globl rig_int16
rig_int16:
        cmp     $0x00, %ah
        je      1f
        cmp     $0x10, %ah
        je      1f
        cmp     $0x01, %ah
        je      2f
        cmp     $0x11, %ah
        je      2f
        ljmpw   *%cs:rig_old_int16
1:      movw    $rig_take_key, %cs:rig_target
        call    rig_on_own_stack
        iretw
2:      movw    $rig_peek_key, %cs:rig_target
        call    rig_on_own_stack
        cmp     $0xFFFF, %ax
        je      3f
        // A key is there: ZF clear in the caller's flags.
        push    %bp
        mov     %sp, %bp
        andw    $0xFFBF, 6(%bp)
        pop     %bp
        iretw
3:      push    %bp
        mov     %sp, %bp
        orw     $0x0040, 6(%bp)
        pop     %bp
        xor     %ax, %ax
        iretw

// Calls rig_target (a C++ function returning its value in AX) with all
// other registers kept.
rig_on_own_stack:
        mov     %ss, %cs:rig_saved_ss
        mov     %esp, %cs:rig_saved_esp
        push    %cs
        pop     %ss
        mov     $rig_stack_top, %esp
        pushal
        push    %ds
        push    %es
        push    %cs
        pop     %ds
        push    %cs
        pop     %es
        cld
        movzwl  %cs:rig_target, %eax
        calll   *%eax
        mov     %ax, %cs:rig_result
        pop     %es
        pop     %ds
        popal
        mov     %cs:rig_saved_ss, %ss
        mov     %cs:rig_saved_esp, %esp
        mov     %cs:rig_result, %ax
        ret

// int rig_exec(const char* path, void* block): INT 21h 4B00h; the child's
// status (INT 21h 4Dh) or -1. Re-entered from the hook (a disk change runs
// MOUNT while the program runs), so the saved stack pointer of the outer
// call is kept on the stack.
        .globl rig_exec
rig_exec:
        pushal
        push    %ds
        push    %es
        pushl   %cs:rig_exec_esp
        mov     %esp, %cs:rig_exec_esp
        mov     48(%esp), %edx
        mov     52(%esp), %ebx
        push    %cs
        pop     %es
        mov     $0x4B00, %ax
        int     $0x21
        push    %cs
        pop     %ss
        mov     %cs:rig_exec_esp, %esp
        popl    %cs:rig_exec_esp
        pop     %es
        pop     %ds
        jc      1f
        mov     $0x4D00, %ax
        int     $0x21
        movzbl  %al, %eax
        jmp     2f
1:      mov     $-1, %eax
2:      mov     %eax, 28(%esp)
        popal
        retl

        .data
        .globl rig_old_int16
rig_old_int16:  .long 0
rig_saved_esp:  .long 0
rig_exec_esp:   .long 0
rig_saved_ss:   .word 0
rig_target:     .word 0
rig_result:     .word 0
        .balign 16
rig_stack:      .fill 4096, 1, 0
rig_stack_top:

        .section .note.GNU-stack,"",@progbits
