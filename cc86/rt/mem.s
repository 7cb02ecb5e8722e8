# memcpy, memset, memmove and memcmp (AX, DX, CX: the first three
# arguments), a word at a time where the data allow it.
        .include "model.inc"

FUNC memcpy
        pushw   %si
        pushw   %di
        movw    %ax, %di
        movw    %dx, %si
        pushw   %ds
        popw    %es
        MOVE_BYTES
        popw    %di
        popw    %si
        FRET

FUNC memset
        pushw   %di
        movw    %ax, %di
        movw    %ax, %bx
        pushw   %ds
        popw    %es
        movb    %dl, %al
        movb    %al, %ah
        shrw    $1, %cx
        rep stosw
        jnc     1f
        stosb
1:      movw    %bx, %ax
        popw    %di
        FRET

FUNC memmove
        pushw   %si
        pushw   %di
        movw    %ax, %di
        movw    %dx, %si
        pushw   %ds
        popw    %es
        cmpw    %si, %di
        jbe     1f                      # the destination below: forwards
        movw    %si, %bx
        addw    %cx, %bx
        cmpw    %bx, %di
        jae     1f                      # no overlap
        addw    %cx, %si                # else from the end, backwards
        addw    %cx, %di
        decw    %si
        decw    %di
        std
        rep movsb
        cld
        jmp     2f
1:      MOVE_BYTES
2:      popw    %di
        popw    %si
        FRET

FUNC memcmp
        pushw   %si
        pushw   %di
        movw    %ax, %si
        movw    %dx, %di
        pushw   %ds
        popw    %es
        xorw    %ax, %ax
        jcxz    1f
        repe cmpsb
        je      1f
        movb    -1(%si), %al
        movb    -1(%di), %dl
        xorb    %dh, %dh
        subw    %dx, %ax
1:      popw    %di
        popw    %si
        FRET
