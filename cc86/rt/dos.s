# DOS and far memory for the C library.
        .include "model.inc"

# int __cc86_int21(struct cc86_regs* r): INT 21h with AX BX CX DX SI DI ES
# from *r, all of them and the flags written back; returns the carry.
FUNC __cc86_int21
        pushw   %bp
        pushw   %si
        pushw   %di
        pushw   %ax
        movw    %ax, %bx
        movw    12(%bx), %es
        movw    0(%bx), %ax
        movw    4(%bx), %cx
        movw    6(%bx), %dx
        movw    8(%bx), %si
        movw    10(%bx), %di
        movw    2(%bx), %bx
        int     $0x21
        pushf
        pushw   %bx
        movw    %sp, %bp
        movw    4(%bp), %bx
        movw    %ax, 0(%bx)
        popw    2(%bx)
        movw    %cx, 4(%bx)
        movw    %dx, 6(%bx)
        movw    %si, 8(%bx)
        movw    %di, 10(%bx)
        movw    %es, 12(%bx)
        popw    %ax
        movw    %ax, 14(%bx)
        andw    $1, %ax
        popw    %bx
        popw    %di
        popw    %si
        popw    %bp
        FRET

# void _exit(int status)
FUNC _exit
        movb    $0x4C, %ah
        int     $0x21

# void far_read(void* to, unsigned segment, unsigned offset, unsigned n)
FUNC far_read
        pushw   %bp
        movw    %sp, %bp
        pushw   %si
        pushw   %di
        movw    %ax, %di
        movw    %cx, %si
        movw    ARG0(%bp), %cx
        pushw   %ds
        popw    %es
        pushw   %ds
        movw    %dx, %ds
        MOVE_BYTES
        popw    %ds
        popw    %di
        popw    %si
        popw    %bp
        FRET

# void far_write(unsigned segment, unsigned offset, const void* from, unsigned n)
FUNC far_write
        pushw   %bp
        movw    %sp, %bp
        pushw   %si
        pushw   %di
        movw    %ax, %es
        movw    %dx, %di
        movw    %cx, %si
        movw    ARG0(%bp), %cx
        MOVE_BYTES
        popw    %di
        popw    %si
        popw    %bp
        FRET

# unsigned char far_peek(unsigned segment, unsigned offset)
FUNC far_peek
        movw    %ax, %es
        movw    %dx, %bx
        movb    %es:(%bx), %al
        xorb    %ah, %ah
        FRET

# void far_poke(unsigned segment, unsigned offset, unsigned char value)
FUNC far_poke
        movw    %ax, %es
        movw    %dx, %bx
        movb    %cl, %es:(%bx)
        FRET

# unsigned __cc86_ds(void): the data segment, for DOS calls that take a
# segment of our own data.
FUNC __cc86_ds
        movw    %ds, %ax
        FRET
