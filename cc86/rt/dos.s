# DOS and far memory for the C library.
        .include "model.inc"

# int __cc86_int21(struct cc86_regs* r): INT 21h with the registers of
# *r, all of them and the flags written back; returns the carry.
FUNC __cc86_int21
        INTERRUPT_BLOCK 0x21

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
