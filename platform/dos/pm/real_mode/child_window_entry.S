// The real-mode entries of a child window's INT 10h and INT 21h hooks. DOS
// and the child call them with their own stack, which is not our data
// segment, while the C++ rules (child_window_hooks.cpp, g++ -m16) want
// SS = DS = CS and a clear high half of ESP. So each taken call saves the
// caller's registers in the block, moves to the block's own stack and asks
// child_window_dispatch; what the window does not take goes on to the
// vector in place before, registers untouched.
#include "platform/dos/pm/child_window.h"

        .code16
        .section .text.head,"ax",@progbits
        .globl child_window_block
child_window_block:
        .word   int10_entry             // CWB_INT10_ENTRY
        .word   int21_entry             // CWB_INT21_ENTRY
        .word   child_window_end        // CWB_SIZE
        .fill   CWB_HEAD_SIZE - 6, 1, 0 // filled in by the 32-bit image

        .text
// No interrupt may come between the tests and the claim of the stack.
int10_entry:
        cli
        cmpb    $0, %cs:inside
        jne     1f
        // The window's own calls, and the installer's while it draws.
        cmpb    $0, %cs:child_window_block + CWB_BUSY
        jne     1f
        movb    $0, %cs:which
        jmp     enter
1:      ljmp    *%cs:child_window_block + CWB_SAVED10

int21_entry:
        cli
        cmpb    $0, %cs:inside
        jne     1f
        movb    $1, %cs:which
        jmp     enter
1:      ljmp    *%cs:child_window_block + CWB_SAVED21

enter:
        movb    $1, %cs:inside
        movl    %eax, %cs:child_window_regs
        movl    %ebx, %cs:child_window_regs + 4
        movl    %ecx, %cs:child_window_regs + 8
        movl    %edx, %cs:child_window_regs + 12
        movl    %esi, %cs:saved_esi
        movl    %edi, %cs:saved_edi
        movl    %ebp, %cs:saved_ebp
        movw    %ds, %cs:saved_ds
        movw    %es, %cs:saved_es
        movw    %fs, %cs:saved_fs
        movl    %esp, %cs:caller_esp
        movw    %ss, %cs:caller_ss
        // The flags the caller's INT pushed: what it gets back.
        movw    %sp, %bp
        movw    4(%bp), %ax
        movw    %ax, %cs:child_window_regs + 16
        // FS: the caller's DS, for the strings of 09h and 40h.
        movw    %ds, %ax
        movw    %ax, %fs
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ax, %ss
        movl    $child_window_stack_top, %esp
        cld
        sti
        movzbl  which, %eax
        pushl   %eax
        calll   child_window_dispatch
        popl    %ecx
        cli
        lssl    caller_esp, %esp
        testl   %eax, %eax
        jz      pass
        // Taken: the flags as the rules left them (carry) go back with IRET.
        movw    %sp, %bp
        movw    child_window_regs + 16, %ax
        movw    %ax, 4(%bp)
        call    restore
        iret
pass:
        movl    child_window_block + CWB_SAVED10, %eax
        cmpb    $0, which
        je      1f
        movl    child_window_block + CWB_SAVED21, %eax
1:      movl    %eax, chain
        call    restore
        // The direction flag as the caller had it (the rules cleared it).
        testw   $0x0400, %cs:child_window_regs + 16
        jz      2f
        std
2:      ljmp    *%cs:chain

// The caller's registers, AX changed when the rules set it; leaves the
// hook free for the next call.
restore:
        movl    %cs:child_window_regs, %eax
        movl    %cs:child_window_regs + 4, %ebx
        movl    %cs:child_window_regs + 8, %ecx
        movl    %cs:child_window_regs + 12, %edx
        movl    %cs:saved_esi, %esi
        movl    %cs:saved_edi, %edi
        movl    %cs:saved_ebp, %ebp
        movw    %cs:saved_fs, %fs
        movw    %cs:saved_es, %es
        movw    %cs:saved_ds, %ds
        movb    $0, %cs:inside
        ret

        .bss
        .balign 4
caller_esp:     .long 0         // with caller_ss: the operand of LSS
caller_ss:      .word 0
saved_ds:       .word 0
saved_es:       .word 0
saved_fs:       .word 0
saved_esi:      .long 0
saved_edi:      .long 0
saved_ebp:      .long 0
chain:          .long 0
inside:         .byte 0
which:          .byte 0         // 0 INT 10h, 1 INT 21h

        .section .note.GNU-stack,"",@progbits
