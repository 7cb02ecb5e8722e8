# The BIOS, DOS and driver calls of the real-mode back end that the C
# library has no routine for (8086 instructions only).
        .include "model.inc"

# int rm86_intNN(struct cc86_regs* r): INT NNh with the registers of *r,
# all of them and the flags written back; returns the carry.
FUNC rm86_int12
        INTERRUPT_BLOCK 0x12
FUNC rm86_int15
        INTERRUPT_BLOCK 0x15
FUNC rm86_int16
        INTERRUPT_BLOCK 0x16
FUNC rm86_int1a
        INTERRUPT_BLOCK 0x1A
FUNC rm86_int2f
        INTERRUPT_BLOCK 0x2F
FUNC rm86_int67
        INTERRUPT_BLOCK 0x67

# AX BX CX DX SI DI ES of the block at BX (BX last).
.macro LOAD_REGISTERS
        movw    12(%bx), %es
        movw    0(%bx), %ax
        movw    4(%bx), %cx
        movw    6(%bx), %dx
        movw    8(%bx), %si
        movw    10(%bx), %di
        movw    2(%bx), %bx
.endm

# AX CX DX SI DI ES into the block at BX; AX the carry of its flags word.
.macro STORE_REGISTERS
        movw    %ax, 0(%bx)
        movw    %cx, 4(%bx)
        movw    %dx, 6(%bx)
        movw    %si, 8(%bx)
        movw    %di, 10(%bx)
        movw    %es, 12(%bx)
        movw    14(%bx), %ax
        andw    $1, %ax
.endm

# int rm86_int21_ds(struct cc86_regs* r, unsigned ds): INT 21h as
# __cc86_int21, with DS = ds during the call (a buffer in far memory).
FUNC rm86_int21_ds
        pushw   %bp
        pushw   %si
        pushw   %di
        pushw   %ds
        pushw   %ax
        pushw   %dx
        movw    %ax, %bx
        movw    16(%bx), %bp
        LOAD_REGISTERS
        popw    %ds
        int     $0x21
        pushf
        pushw   %bp
        pushw   %bx
        movw    %sp, %bp
        movw    8(%bp), %ds             # ours, under BX, BP, the flags and the block
        movw    6(%bp), %bx
        popw    2(%bx)
        popw    16(%bx)
        popw    14(%bx)
        STORE_REGISTERS
        popw    %bx
        popw    %ds
        popw    %di
        popw    %si
        popw    %bp
        FRET

# void rm86_far_call(unsigned segment, unsigned offset, struct cc86_regs* r):
# a far call to segment:offset (a driver's entry) with AX BX CX DX SI DI
# ES of *r; those and the flags written back.
FUNC rm86_far_call
        pushw   %bp
        pushw   %si
        pushw   %di
        pushw   %cx
        pushw   %ax
        pushw   %dx
        movw    %sp, %bp
        movw    %cx, %bx
        LOAD_REGISTERS
        pushw   %bp
        lcall   *(%bp)
        popw    %bp
        pushf
        pushw   %bx
        movw    4(%bp), %bx             # the block, above the entry's offset and segment
        popw    2(%bx)
        popw    14(%bx)
        STORE_REGISTERS
        addw    $6, %sp
        popw    %di
        popw    %si
        popw    %bp
        FRET
