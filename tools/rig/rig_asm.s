# The INT 16h and INT 21h hooks of RIG.COM and its EXEC (8086 code). The
# hooks run the C++ side on the rig's own stack, with DS = ES = SS = the
# rig's segment; while it runs (and while MOUNT runs from it) INT 21h goes
# straight to DOS.
        .text

# The C++ side: rig_take_key() returns the next key (a snapshot first),
# rig_peek_key() the next key or -1, without taking it.
        .globl  rig_int16
rig_int16:
        cmpb    $0x00, %ah
        je      1f
        cmpb    $0x10, %ah
        je      1f
        cmpb    $0x01, %ah
        je      2f
        cmpb    $0x11, %ah
        je      2f
        ljmp    *%cs:rig_old_int16
        # Only the program reads keys: a program ended inside one of the
        # hooks (Ctrl-Break in a child) has left rig_inside raised.
1:      movw    $0, %cs:rig_inside
        movw    $rig_take_key, %cs:rig_target
        call    rig_on_own_stack
        iret
2:      movw    $rig_peek_key, %cs:rig_target
        call    rig_on_own_stack
        cmpw    $0xFFFF, %ax
        je      3f
        # A key is there: ZF clear in the caller's flags.
        pushw   %bp
        movw    %sp, %bp
        andw    $0xFFBF, 6(%bp)
        popw    %bp
        iret
3:      pushw   %bp
        movw    %sp, %bp
        orw     $0x0040, 6(%bp)
        popw    %bp
        xorw    %ax, %ax
        iret

# Every register a C++ function may change but AX, and DS and ES.
.macro SAVE_REGS
        pushw   %bp
        pushw   %si
        pushw   %di
        pushw   %bx
        pushw   %cx
        pushw   %dx
        pushw   %ds
        pushw   %es
.endm
.macro RESTORE_REGS
        popw    %es
        popw    %ds
        popw    %dx
        popw    %cx
        popw    %bx
        popw    %di
        popw    %si
        popw    %bp
.endm

# The caller's registers in the order DOS leaves them above an INT 24h
# frame: AX at the lowest address, ES at the highest.
.macro PUSH_CALLER
        pushw   %es
        pushw   %ds
        pushw   %bp
        pushw   %di
        pushw   %si
        pushw   %dx
        pushw   %cx
        pushw   %bx
        pushw   %ax
.endm
.macro POP_CALLER
        popw    %ax
        popw    %bx
        popw    %cx
        popw    %dx
        popw    %si
        popw    %di
        popw    %bp
        popw    %ds
        popw    %es
.endm

# The INT 21h hook. The functions that may reach a drive go to
# rig_dos_before() first, with the caller's registers pushed on its own
# stack as DOS leaves them for an INT 24h handler (AX BX CX DX SI DI BP DS
# ES above the INT 21h frame): 0 passes the call on, anything else fails it
# with that error. A passed call's result goes to rig_dos_after().
        .globl  rig_int21
rig_int21:
        cmpw    $0, %cs:rig_inside
        jne     8f
        # Counted by function under /T: (a 32-bit count per function).
        cmpb    $0, %cs:rig_tally_on
        je      0f
        pushw   %bx
        movb    %ah, %bl
        xorb    %bh, %bh
        shlw    $1, %bx
        shlw    $1, %bx
        addw    $1, %cs:rig_tally_calls(%bx)
        adcw    $0, %cs:rig_tally_calls+2(%bx)
        popw    %bx
0:      cmpb    $0x36, %ah
        je      1f
        cmpb    $0x39, %ah
        jb      8f
        cmpb    $0x43, %ah
        jbe     1f
        cmpb    $0x4C, %ah
        je      1f
        cmpb    $0x4E, %ah
        je      1f
        cmpb    $0x56, %ah
        je      1f
        cmpb    $0x57, %ah
        je      1f
        cmpb    $0x5B, %ah
        je      1f
        cmpb    $0x68, %ah
        je      1f
        cmpb    $0x6C, %ah
        je      1f
8:      ljmp    *%cs:rig_old_int21
1:      sti
        PUSH_CALLER
        movw    %ss, %cs:rig_frame_ss
        movw    %sp, %cs:rig_frame_sp
        movw    $rig_dos_before, %cs:rig_target
        call    rig_on_own_stack
        testw   %ax, %ax
        jnz     3f
        # Passed on: DOS gets the caller's registers, the frame stays.
        POP_CALLER
        PUSH_CALLER
        pushf
        lcall   *%cs:rig_old_int21
        pushf
        popw    %cs:rig_dos_flags
        movw    %ax, %cs:rig_dos_ax
        movw    $rig_dos_after, %cs:rig_target
        call    rig_on_own_stack
        movw    %cs:rig_dos_ax, %ax
        addw    $18, %sp
        # DOS's status flags into the caller's, its IF and TF kept.
        pushw   %bp
        movw    %sp, %bp
        pushw   %ax
        movw    %cs:rig_dos_flags, %ax
        andw    $0x08D5, %ax
        andw    $0xF72A, 6(%bp)
        orw     %ax, 6(%bp)
        popw    %ax
        popw    %bp
        iret
        # Failed as DOS fails a call after a critical error.
3:      movw    %ax, %cs:rig_dos_ax
        POP_CALLER
        movw    %cs:rig_dos_ax, %ax
        pushw   %bp
        movw    %sp, %bp
        orw     $1, 6(%bp)
        popw    %bp
        iret

# int rig_int24(int ax, int di): the program's INT 24h, called as DOS calls
# it: on the program's stack below the registers rig_int21 pushed, BP:SI
# the rig's block device header. Returns the handler's AL.
        .globl  rig_int24
rig_int24:
        SAVE_REGS
        movw    %dx, %di
        movw    %ss, %cs:rig_int24_ss
        movw    %sp, %cs:rig_int24_sp
        movw    %cs:rig_frame_ss, %ss
        movw    %cs:rig_frame_sp, %sp
        movw    %cs, %bp
        movw    $rig_device, %si
        int     $0x24
        movw    %cs:rig_int24_ss, %ss
        movw    %cs:rig_int24_sp, %sp
        cld
        RESTORE_REGS
        xorb    %ah, %ah
        ret

rig_device_entry:
        lret

# Calls rig_target (a C++ function returning its value in AX) with all
# other registers kept. Its return address does not stay on the caller's
# stack: rig_int24 puts the INT 24h frame right below the registers
# rig_int21 pushed there.
rig_on_own_stack:
        popw    %cs:rig_return
        movw    %ss, %cs:rig_saved_ss
        movw    %sp, %cs:rig_saved_sp
        pushw   %cs
        popw    %ss
        movw    $rig_stack_top, %sp
        incw    %cs:rig_inside
        SAVE_REGS
        pushw   %cs
        popw    %ds
        pushw   %cs
        popw    %es
        cld
        call    *%cs:rig_target
        movw    %ax, %cs:rig_result
        RESTORE_REGS
        decw    %cs:rig_inside
        movw    %cs:rig_saved_ss, %ss
        movw    %cs:rig_saved_sp, %sp
        movw    %cs:rig_result, %ax
        jmp     *%cs:rig_return

# int rig_exec(const char* path, void* block): INT 21h 4B00h; the child's
# status (INT 21h 4Dh) or -1. Re-entered from the hook (a disk change runs
# MOUNT while the program runs), so the saved stack pointer of the outer
# call is kept on the stack, and so is rig_inside: a program ended from
# inside a hook (Abort, keys run out) leaves it raised.
        .globl  rig_exec
rig_exec:
        SAVE_REGS
        pushw   %cs:rig_exec_sp
        pushw   %cs:rig_inside
        movw    %sp, %cs:rig_exec_sp
        movw    %dx, %bx
        movw    %ax, %dx
        pushw   %cs
        popw    %es
        movw    $0x4B00, %ax
        int     $0x21
        # DOS keeps only CS:IP across the child's run.
        pushw   %cs
        popw    %ss
        movw    %cs:rig_exec_sp, %sp
        cld
        popw    %cs:rig_inside
        popw    %cs:rig_exec_sp
        jc      1f
        movw    $0x4D00, %ax
        int     $0x21
        xorb    %ah, %ah
        jmp     2f
1:      movw    $-1, %ax
2:      RESTORE_REGS
        ret

# void rig_int21_ds(unsigned ax, unsigned dx, unsigned ds): INT 21h with
# DS:DX another segment's (setting a vector or a DTA back).
        .globl  rig_int21_ds
rig_int21_ds:
        pushw   %ds
        movw    %cx, %ds
        int     $0x21
        popw    %ds
        ret

# void rig_break(void): INT 23h, as DOS issues it for Ctrl-Break.
        .globl  rig_break
rig_break:
        pushw   %bp
        pushw   %si
        pushw   %di
        pushw   %ds
        int     $0x23
        popw    %ds
        popw    %di
        popw    %si
        popw    %bp
        cld
        ret

# uint32_t rig_bios_ticks(void): the BIOS tick count, read in one piece.
        .globl  rig_bios_ticks
rig_bios_ticks:
        pushw   %ds
        movw    $0x40, %ax
        movw    %ax, %ds
        pushf
        cli
        movw    0x6C, %ax
        movw    0x6E, %dx
        popf
        popw    %ds
        ret

        .data
        .balign 2
        .globl  rig_old_int16, rig_old_int21, rig_frame_ss, rig_frame_sp, rig_dos_ax, rig_dos_flags
rig_old_int16:  .word 0, 0
rig_old_int21:  .word 0, 0
rig_frame_ss:   .word 0
rig_frame_sp:   .word 0
rig_dos_ax:     .word 0
rig_dos_flags:  .word 0
rig_int24_ss:   .word 0
rig_int24_sp:   .word 0
rig_inside:     .word 0
# A block device (attribute bit 15 clear) for BP:SI at INT 24h.
rig_device:     .word 0xFFFF, 0xFFFF
                .word 0x0000, rig_device_entry, rig_device_entry
                .byte 1
                .fill 7, 1, 0
                .balign 2
rig_saved_ss:   .word 0
rig_saved_sp:   .word 0
rig_return:     .word 0
rig_exec_sp:    .word 0
rig_target:     .word 0
rig_result:     .word 0

        .bss
        .balign 2
rig_stack:      .skip 4096
rig_stack_top:
