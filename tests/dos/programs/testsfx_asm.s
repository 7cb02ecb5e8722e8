# The key read of TESTSFX.COM (8086 code).
        .include "model.inc"

# unsigned testsfx_read_key(void): INT 16h 00h, the BIOS key word.
FUNC testsfx_read_key
        xorb    %ah, %ah
        int     $0x16
        FRET
