# Until the interrupt pieces land: FLAGS as the processor keeps them.
        .include "model.inc"

# uint16_t cpu_read_flags()
FUNC _Z14cpu_read_flagsv
        pushf
        popw    %ax
        FRET

# uint16_t cpu_write_read_flags(uint16_t)
FUNC _Z20cpu_write_read_flagst
        pushf
        cli
        pushw   %ax
        popf
        pushf
        popw    %ax
        popf
        FRET
