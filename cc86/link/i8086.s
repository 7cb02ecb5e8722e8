# Opens every assembly source of the 16-bit toolchain: 8086 instructions
# only, so that a 186 or later one is an assembler error.
        .code16
        .arch i8086
