# Ports, interrupt flag and the video BIOS for the real-mode back end
# (built by the 16-bit toolchain, 8086 instructions only).
        .include "model.inc"

# uint8_t rm86_inb(uint16_t port)
FUNC rm86_inb
        movw    %ax, %dx
        inb     %dx, %al
        FRET

# void rm86_outb(uint16_t port, uint8_t value)
FUNC rm86_outb
        xchgw   %ax, %dx
        outb    %al, %dx
        FRET

# uint16_t rm86_inw(uint16_t port)
FUNC rm86_inw
        movw    %ax, %dx
        inw     %dx, %ax
        FRET

# void rm86_outw(uint16_t port, uint16_t value)
FUNC rm86_outw
        xchgw   %ax, %dx
        outw    %ax, %dx
        FRET

FUNC rm86_cli
        cli
        FRET

FUNC rm86_sti
        sti
        FRET

# int rm86_int10(struct cc86_regs* r): INT 10h with the registers of *r,
# all of them and the flags written back.
FUNC rm86_int10
        INTERRUPT_BLOCK 0x10
