# The real-mode interrupt handlers of the 16-bit programs (8086 code):
# Ctrl-Break (INT 23h, INT 1Bh) and critical errors (INT 24h) are counted
# for the C++ side, which acts on them once the DOS call is back; the
# console window of a child program catches its output (INT 10h, INT 21h)
# and hands it to the shared window rules in child_hooks.cpp. The words
# the handlers reach through CS are in their one section, so that the
# packer puts them in the handlers' segment. See interrupts.h.
        .include "model.inc"

# --- Ctrl-Break, critical errors and the start of a child -------------------

        .section .text.rm86_interrupts,"ax",@progbits

# void rm86_breaks_set(void): INT 23h, 24h and 1Bh to ours. DOS puts 23h
# and 24h back from our PSP when we end; 1Bh is for rm86_breaks_clear,
# or, should DOS end us another way (an abort), for our terminate address.
        .globl  rm86_breaks_set
rm86_breaks_set:
        movw    %ds, %cs:dgroup
        cmpw    $0, %cs:old1b + 2
        jne     1f
        pushw   %es
        movw    $0x351B, %ax
        int     $0x21
        movw    %bx, %cs:old1b
        movw    %es, %cs:old1b + 2
        movw    __cc86_psp, %es
        movw    %es:0x0A, %ax
        movw    %ax, %cs:old22
        movw    %es:0x0C, %ax
        movw    %ax, %cs:old22 + 2
        movw    $int22_handler, %es:0x0A
        movw    %cs, %es:0x0C
        popw    %es
1:      pushw   %ds
        pushw   %cs
        popw    %ds
        movw    $0x2523, %ax
        movw    $int23_handler, %dx
        int     $0x21
        movw    $0x2524, %ax
        movw    $int24_handler, %dx
        int     $0x21
        movw    $0x251B, %ax
        movw    $int1b_handler, %dx
        int     $0x21
        popw    %ds
        FRET

# void rm86_breaks_clear(void): the BIOS's Ctrl-Break vector as it was.
        .globl  rm86_breaks_clear
rm86_breaks_clear:
        cmpw    $0, %cs:old1b + 2
        je      1f
        pushw   %ds
        movw    $0x251B, %ax
        ldsw    %cs:old1b, %dx
        int     $0x21
        popw    %ds
        movw    $0, %cs:old1b + 2
1:      FRET

# int rm86_exec_program(const char* path, void* block): INT 21h 4B00h with
# DS:DX path and ES:BX block in our data; 0 or the DOS error. While the
# child runs a Ctrl-Break ends the child. Some DOS versions lose SS:SP
# over the call: they are kept here.
        .globl  rm86_exec_program
rm86_exec_program:
        pushw   %bp
        pushw   %si
        pushw   %di
        pushw   %ds
        pushw   %es
        movw    %ss, %cs:exec_ss
        movw    %sp, %cs:exec_sp
        movb    $1, %cs:child_running
        movw    %dx, %bx
        movw    %ax, %dx
        pushw   %ds
        popw    %es
        movw    $0x4B00, %ax
        int     $0x21
        cli
        movw    %cs:exec_ss, %ss
        movw    %cs:exec_sp, %sp
        sti
        # A Ctrl-Break DOS still holds from the child comes out now, at a
        # console status check, and is dropped: it was the child's.
        pushf
        pushw   %ax
        movb    $2, %cs:child_running
        movb    $0x0B, %ah
        int     $0x21
        movb    $0, %cs:child_running
        popw    %ax
        popf
        popw    %es
        popw    %ds
        popw    %di
        popw    %si
        popw    %bp
        jc      1f
        xorw    %ax, %ax
1:      FRET

# Ours: counted, and the DOS call goes on. A child's: the child ends, as
# DOS's own handler would end it, and we go on; one left over from the
# child once it has ended is dropped.
int23_handler:
        cmpb    $0, %cs:child_running
        jne     1f
        pushw   %ds
        movw    %cs:dgroup, %ds
        incw    rm86_break_count
        popw    %ds
        iret
1:      cmpb    $1, %cs:child_running
        je      2f
        iret
2:      movw    $0x4C00, %ax
        int     $0x21

# The BIOS's Ctrl-Break, from the keyboard interrupt: ours is counted (DOS
# would see it only at its next console call); a child's goes on to DOS.
int1b_handler:
        cmpb    $0, %cs:child_running
        jne     1f
        pushw   %ds
        movw    %cs:dgroup, %ds
        incw    rm86_break_count
        popw    %ds
        iret
1:      ljmp    *%cs:old1b

# Recorded for the program's own handler, and the call fails (AL 3): the
# program offers Abort or Retry itself. Where DOS allows no failure it
# aborts us, and our terminate address still puts the vectors back.
int24_handler:
        pushw   %ds
        movw    %cs:dgroup, %ds
        incw    rm86_crit_count
        movw    %ax, rm86_crit_ax
        movw    %di, rm86_crit_di
        popw    %ds
        movb    $3, %al
        iret

# DOS comes here once we have ended, whichever way, on our parent's stack,
# with the INT 22h vector pointing here: what is still ours in the vector
# table goes back before anything else is loaded over our code.
int22_handler:
        pushw   %ax
        pushw   %es
        xorw    %ax, %ax
        movw    %ax, %es
        cli
        cmpw    $0, %cs:old1b + 2
        je      1f
        movw    %cs:old1b, %ax
        movw    %ax, %es:0x6C
        movw    %cs:old1b + 2, %ax
        movw    %ax, %es:0x6E
1:      cmpw    $0, %cs:saved21 + 2
        je      2f
        movw    %cs:saved10, %ax
        movw    %ax, %es:0x40
        movw    %cs:saved10 + 2, %ax
        movw    %ax, %es:0x42
        movw    %cs:saved21, %ax
        movw    %ax, %es:0x84
        movw    %cs:saved21 + 2, %ax
        movw    %ax, %es:0x86
2:      movw    %cs:old22, %ax
        movw    %ax, %es:0x88
        movw    %cs:old22 + 2, %ax
        movw    %ax, %es:0x8A
        sti
        popw    %es
        popw    %ax
        ljmp    *%cs:old22

dgroup:         .word 0
old1b:          .word 0, 0
old22:          .word 0, 0
exec_ss:        .word 0
exec_sp:        .word 0
child_running:  .byte 0         # 1 while a child runs, 2 just after

        .section .bss.rm86_break_count,"aw",@nobits
        .balign 2
        .globl  rm86_break_count, rm86_crit_count, rm86_crit_ax, rm86_crit_di
rm86_break_count: .skip 2
rm86_crit_count:  .skip 2
rm86_crit_ax:     .skip 2
rm86_crit_di:     .skip 2

# --- The child window's INT 10h and INT 21h hooks ----------------------------

        .section .text.rm86_interrupts,"ax",@progbits

# void rm86_hooks_set(void): INT 10h and 21h to the hooks, the vectors in
# place kept for the calls the window does not take. Hooking twice would
# keep our own hooks as the vectors before.
        .globl  rm86_hooks_set
rm86_hooks_set:
        movw    %ds, %cs:dgroup
        cmpw    $0, %cs:saved21 + 2
        jne     1f
        pushw   %es
        movw    $0x3510, %ax
        int     $0x21
        movw    %bx, %cs:saved10
        movw    %es, %cs:saved10 + 2
        movw    $0x3521, %ax
        int     $0x21
        movw    %bx, %cs:saved21
        movw    %es, %cs:saved21 + 2
        popw    %es
        pushw   %ds
        pushw   %cs
        popw    %ds
        movw    $0x2510, %ax
        movw    $int10_entry, %dx
        int     $0x21
        movw    $0x2521, %ax
        movw    $int21_entry, %dx
        int     $0x21
        popw    %ds
1:      FRET

# void rm86_hooks_clear(void): the vectors as they were before the hooks.
        .globl  rm86_hooks_clear
rm86_hooks_clear:
        cmpw    $0, %cs:saved21 + 2
        je      1f
        pushw   %ds
        movw    $0x2510, %ax
        ldsw    %cs:saved10, %dx
        int     $0x21
        movw    $0x2521, %ax
        ldsw    %cs:saved21, %dx
        int     $0x21
        popw    %ds
        movw    $0, %cs:saved21 + 2
1:      FRET

# void rm86_hook_video(unsigned ax, unsigned bx, unsigned cx, unsigned dx):
# straight to the video BIOS before the hooks, so that a child that hooked
# INT 10h after us does not see the window's own calls. Some BIOSes do not
# keep BP.
        .globl  rm86_hook_video
rm86_hook_video:
        pushw   %bp
        movw    %sp, %bp
        pushw   %si
        pushw   %di
        movw    %dx, %bx
        movw    ARG0(%bp), %dx
        pushw   %bp
        pushf
        lcall   *%cs:saved10
        popw    %bp
        popw    %di
        popw    %si
        popw    %bp
        FRET

# The hooks. DOS and the child call them on their own stack, which is not
# our data segment, while the C++ rules want SS = DS = our data: so a taken
# call keeps the caller's registers, moves to a stack of ours and asks
# rm86_hook_dispatch; what the window does not take goes on to the vector
# before, registers untouched. No interrupt may come between the test of
# `inside` and the claim of the stack (INT left them off).
int10_entry:
        cmpb    $0, %cs:inside
        jne     1f
        movb    $0, %cs:which
        jmp     enter
1:      ljmp    *%cs:saved10

int21_entry:
        cmpb    $0, %cs:inside
        jne     1f
        movb    $1, %cs:which
        jmp     enter
1:      ljmp    *%cs:saved21

enter:
        movb    $1, %cs:inside
        pushw   %es
        pushw   %ds
        pushw   %bp
        pushw   %si
        pushw   %di
        movw    %cs:dgroup, %es
        movw    %ax, %es:rm86_hook_regs
        movw    %bx, %es:rm86_hook_regs + 2
        movw    %cx, %es:rm86_hook_regs + 4
        movw    %dx, %es:rm86_hook_regs + 6
        movw    %ds, %es:rm86_hook_regs + 10
        # The flags the caller's INT pushed, under the five words above.
        movw    %sp, %bp
        movw    14(%bp), %ax
        movw    %ax, %es:rm86_hook_regs + 8
        movw    %ax, %cs:caller_flags
        movw    %ss, %cs:caller_ss
        movw    %sp, %cs:caller_sp
        movw    %es, %ax
        movw    %ax, %ds
        movw    %ax, %ss
        movw    $rm86_hook_stack_top, %sp
        cld
        sti
        movb    %cs:which, %al
        xorb    %ah, %ah
        FCALL   rm86_hook_dispatch
        cli
        movw    %cs:caller_ss, %ss
        movw    %cs:caller_sp, %sp
        testw   %ax, %ax
        jz      pass
        # Taken: the flags as the rules left them (carry) go back with IRET.
        movw    %sp, %bp
        movw    rm86_hook_regs + 8, %ax
        movw    %ax, 14(%bp)
        call    restore
        iret
pass:
        call    restore
        # The direction flag as the caller had it (the rules cleared it).
        testw   $0x0400, %cs:caller_flags
        jz      1f
        std
1:      cmpb    $0, %cs:which
        jne     2f
        ljmp    *%cs:saved10
2:      ljmp    *%cs:saved21

# The caller's registers, AX as the rules left it, from our data (DS) and
# the caller's stack, under the return address; leaves the hooks free for
# the next call.
restore:
        popw    %cs:restore_to
        movw    rm86_hook_regs, %ax
        movw    rm86_hook_regs + 2, %bx
        movw    rm86_hook_regs + 4, %cx
        movw    rm86_hook_regs + 6, %dx
        popw    %di
        popw    %si
        popw    %bp
        popw    %ds
        popw    %es
        movb    $0, %cs:inside
        jmp     *%cs:restore_to

restore_to:     .word 0
saved10:        .word 0, 0
saved21:        .word 0, 0
caller_ss:      .word 0
caller_sp:      .word 0
caller_flags:   .word 0
inside:         .byte 0
which:          .byte 0         # 0 INT 10h, 1 INT 21h

        .section .bss.rm86_hook_stack,"aw",@nobits
        .balign 2
        .globl  rm86_hook_regs
rm86_hook_regs: .skip 12        # AX BX CX DX FLAGS DS of the caller
# Room for the rules, the video BIOS and the interrupts that come on top.
rm86_hook_stack: .skip 1024
rm86_hook_stack_top:

# --- The processor's FLAGS --------------------------------------------------

# unsigned rm86_read_flags(void)
FUNC rm86_read_flags
        pushf
        popw    %ax
        FRET

# unsigned rm86_write_read_flags(unsigned value): writes FLAGS (without IF,
# so that nothing comes while NT or IOPL are as written), reads them back
# and puts them back as they were.
FUNC rm86_write_read_flags
        pushf
        andw    $0xFDFF, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax
        popf
        FRET

# The 32-bit forms, only ever called on a 386 or later (the 16-bit test
# says so first): PUSHFD and POPFD through the operand-size prefix, which
# this assembler does not write for an 8086.
# unsigned long rm86_read_eflags(void)
FUNC rm86_read_eflags
        .byte   0x66
        pushf
        popw    %ax
        popw    %dx
        FRET

# unsigned long rm86_write_read_eflags(unsigned long value): as
# rm86_write_read_flags.
FUNC rm86_write_read_eflags
        .byte   0x66
        pushf
        andw    $0xFDFF, %ax
        pushw   %dx
        pushw   %ax
        .byte   0x66
        popf
        .byte   0x66
        pushf
        popw    %ax
        popw    %dx
        .byte   0x66
        popf
        FRET
