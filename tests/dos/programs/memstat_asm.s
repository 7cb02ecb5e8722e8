# The BIOS and driver calls of MEMSTAT.COM (8086 code).
        .include "model.inc"

# int memstat_int2f(struct cc86_regs* r), memstat_int67(...): INT 2Fh (the
# XMS driver's) and INT 67h (EMS) with the registers of *r, all written back.
FUNC memstat_int2f
        INTERRUPT_BLOCK 0x2F

FUNC memstat_int67
        INTERRUPT_BLOCK 0x67

# unsigned memstat_xms_free(unsigned offset, unsigned segment): the free
# XMS in KB (function 08h of the driver at segment:offset).
FUNC memstat_xms_free
        pushw   %bp
        movw    %sp, %bp
        pushw   %dx
        pushw   %ax
        movw    $0x0800, %ax
        lcall   *-4(%bp)
        movw    %dx, %ax
        movw    %bp, %sp
        popw    %bp
        FRET

# unsigned memstat_extended(void): INT 15h 88h, the BIOS's extended memory
# in KB, 0 when it does not answer.
FUNC memstat_extended
        movw    $0x8800, %ax
        clc
        int     $0x15
        jnc     1f
        xorw    %ax, %ax
1:      FRET
