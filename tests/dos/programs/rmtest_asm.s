# The interrupts RMTEST.EXE raises itself, as DOS or the BIOS would.
        .include "model.inc"

# void rmtest_int23(void): Ctrl-Break, as DOS issues it.
FUNC rmtest_int23
        int     $0x23
        FRET

# void rmtest_int1b(void): Ctrl-Break, as the keyboard BIOS issues it.
FUNC rmtest_int1b
        int     $0x1B
        FRET

# unsigned rmtest_int24(unsigned ax, unsigned di): a critical error with
# DOS's AX and DI; returns the handler's answer (AL).
FUNC rmtest_int24
        pushw   %bp
        pushw   %si
        pushw   %di
        movw    %dx, %di
        int     $0x24
        xorb    %ah, %ah
        popw    %di
        popw    %si
        popw    %bp
        FRET
