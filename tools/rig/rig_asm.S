// The INT 16h and INT 21h hooks of RIG.COM and its EXEC. The hooks run the
// C++ side on the rig's own stack, with DS = ES = SS = the rig's segment;
// while it runs (and while MOUNT runs from it) INT 21h goes straight to DOS.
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
        // Only the program reads keys: a program ended inside one of the
        // hooks (Ctrl-Break in a child) has left rig_inside raised.
1:      movw    $0, %cs:rig_inside
        movw    $rig_take_key, %cs:rig_target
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

// The caller's registers in the order DOS leaves them above an INT 24h
// frame: AX at the lowest address, ES at the highest.
.macro PUSH_CALLER
        pushw   %es
        pushw   %ds
        push    %bp
        push    %di
        push    %si
        push    %dx
        push    %cx
        push    %bx
        push    %ax
.endm
.macro POP_CALLER
        pop     %ax
        pop     %bx
        pop     %cx
        pop     %dx
        pop     %si
        pop     %di
        pop     %bp
        popw    %ds
        popw    %es
.endm

// The INT 21h hook. The functions that may reach a drive go to
// rig_dos_before() first, with the caller's registers pushed on its own
// stack as DOS leaves them for an INT 24h handler (AX BX CX DX SI DI BP DS
// ES above the INT 21h frame): 0 passes the call on, anything else fails it
// with that error. A passed call's result goes to rig_dos_after().
        .globl rig_int21
rig_int21:
        cmpw    $0, %cs:rig_inside
        jne     8f
        // Counted by function under /T:.
        cmpb    $0, %cs:rig_tally_on
        je      0f
        push    %bx
        movzbw  %ah, %bx
        shl     $2, %bx
        incl    %cs:rig_tally_calls(%bx)
        pop     %bx
0:      cmp     $0x36, %ah
        je      1f
        cmp     $0x39, %ah
        jb      8f
        cmp     $0x43, %ah
        jbe     1f
        cmp     $0x4C, %ah
        je      1f
        cmp     $0x4E, %ah
        je      1f
        cmp     $0x56, %ah
        je      1f
        cmp     $0x57, %ah
        je      1f
        cmp     $0x5B, %ah
        je      1f
        cmp     $0x68, %ah
        je      1f
        cmp     $0x6C, %ah
        je      1f
8:      ljmpw   *%cs:rig_old_int21
1:      sti
        PUSH_CALLER
        movw    %ss, %cs:rig_frame_ss
        movw    %sp, %cs:rig_frame_sp
        movw    $rig_dos_before, %cs:rig_target
        call    rig_on_own_stack
        test    %ax, %ax
        jnz     3f
        // Passed on: DOS gets the caller's registers, the frame stays.
        POP_CALLER
        PUSH_CALLER
        pushfw
        lcallw  *%cs:rig_old_int21
        pushfw
        popw    %cs:rig_dos_flags
        movw    %ax, %cs:rig_dos_ax
        movw    $rig_dos_after, %cs:rig_target
        call    rig_on_own_stack
        movw    %cs:rig_dos_ax, %ax
        add     $18, %sp
        // DOS's status flags into the caller's, its IF and TF kept.
        push    %bp
        mov     %sp, %bp
        push    %ax
        movw    %cs:rig_dos_flags, %ax
        and     $0x08D5, %ax
        andw    $0xF72A, 6(%bp)
        or      %ax, 6(%bp)
        pop     %ax
        pop     %bp
        iretw
        // Failed as DOS fails a call after a critical error.
3:      movw    %ax, %cs:rig_dos_ax
        POP_CALLER
        movw    %cs:rig_dos_ax, %ax
        push    %bp
        mov     %sp, %bp
        orw     $1, 6(%bp)
        pop     %bp
        iretw

// int rig_int24(int ax, int di): the program's INT 24h, called as DOS calls
// it: on the program's stack below the registers rig_int21 pushed, BP:SI
// the rig's block device header. Returns the handler's AL.
        .globl rig_int24
rig_int24:
        pushal
        push    %ds
        push    %es
        mov     44(%esp), %eax
        mov     48(%esp), %edi
        movw    %ss, %cs:rig_int24_ss
        mov     %esp, %cs:rig_int24_esp
        movw    %cs:rig_frame_ss, %ss
        movzwl  %cs:rig_frame_sp, %esp
        mov     %cs, %bp
        mov     $rig_device, %si
        int     $0x24
        movw    %cs:rig_int24_ss, %ss
        mov     %cs:rig_int24_esp, %esp
        pop     %es
        pop     %ds
        movzbl  %al, %eax
        mov     %eax, 28(%esp)
        popal
        retl

rig_device_entry:
        lretw

// Calls rig_target (a C++ function returning its value in AX) with all
// other registers kept. Its return address does not stay on the caller's
// stack: rig_int24 puts the INT 24h frame right below the registers
// rig_int21 pushed there.
rig_on_own_stack:
        popl    %cs:rig_return
        mov     %ss, %cs:rig_saved_ss
        mov     %esp, %cs:rig_saved_esp
        push    %cs
        pop     %ss
        mov     $rig_stack_top, %esp
        incw    %cs:rig_inside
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
        decw    %cs:rig_inside
        mov     %cs:rig_saved_ss, %ss
        mov     %cs:rig_saved_esp, %esp
        mov     %cs:rig_result, %ax
        jmpw    *%cs:rig_return

// int rig_exec(const char* path, void* block): INT 21h 4B00h; the child's
// status (INT 21h 4Dh) or -1. Re-entered from the hook (a disk change runs
// MOUNT while the program runs), so the saved stack pointer of the outer
// call is kept on the stack, and so is rig_inside: a program ended from
// inside a hook (Abort, keys run out) leaves it raised.
        .globl rig_exec
rig_exec:
        pushal
        push    %ds
        push    %es
        pushl   %cs:rig_exec_esp
        mov     48(%esp), %edx
        mov     52(%esp), %ebx
        pushw   %cs:rig_inside
        mov     %esp, %cs:rig_exec_esp
        push    %cs
        pop     %es
        mov     $0x4B00, %ax
        int     $0x21
        push    %cs
        pop     %ss
        mov     %cs:rig_exec_esp, %esp
        popw    %cs:rig_inside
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
        .globl rig_old_int16, rig_old_int21, rig_frame_ss, rig_frame_sp, rig_dos_ax, rig_dos_flags
rig_old_int16:  .long 0
rig_old_int21:  .long 0
rig_int24_esp:  .long 0
rig_frame_ss:   .word 0
rig_frame_sp:   .word 0
rig_dos_ax:     .word 0
rig_dos_flags:  .word 0
rig_int24_ss:   .word 0
rig_inside:     .word 0
// A block device (attribute bit 15 clear) for BP:SI at INT 24h.
rig_device:     .long 0xFFFFFFFF
                .word 0x0000, rig_device_entry, rig_device_entry
                .byte 1
                .fill 7, 1, 0
rig_saved_esp:  .long 0
rig_return:     .long 0
rig_exec_esp:   .long 0
rig_saved_ss:   .word 0
rig_target:     .word 0
rig_result:     .word 0
        .balign 16
rig_stack:      .fill 4096, 1, 0
rig_stack_top:

        .section .note.GNU-stack,"",@progbits
