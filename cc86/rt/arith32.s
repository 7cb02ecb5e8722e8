# 32-bit multiply, divide and shifts: a in DX:AX, a 32-bit b on the stack,
# a shift count in CL; the result in DX:AX.
        .include "model.inc"

FUNC __mulsi3
        pushw   %bp
        movw    %sp, %bp
        movw    %ax, %bx
        movw    %dx, %cx
        mulw    ARG0+2(%bp)             # a.lo * b.hi
        xchgw   %ax, %cx
        mulw    ARG0(%bp)               # a.hi * b.lo
        addw    %ax, %cx
        movw    %bx, %ax
        mulw    ARG0(%bp)               # a.lo * b.lo
        addw    %cx, %dx
        popw    %bp
        FRET

# Division: all four in one section, around one near routine.
        .section .text.__cc86_div32,"ax",@progbits

# DX:AX / CX:BX -> quotient DX:AX, remainder CX:BX; SI, DI destroyed.
udivmod32:
        testw   %cx, %cx
        jnz     2f
        movw    %ax, %si                # a divisor under 64 K: two DIVs
        movw    %dx, %ax
        xorw    %dx, %dx
        divw    %bx
        movw    %ax, %di
        movw    %si, %ax
        divw    %bx
        movw    %dx, %bx
        xorw    %cx, %cx
        movw    %di, %dx
        ret
2:      pushw   %bp                     # else bit by bit
        xorw    %si, %si
        xorw    %di, %di
        movw    $32, %bp
3:      shlw    $1, %ax
        rclw    $1, %dx
        rclw    $1, %di
        rclw    $1, %si
        jc      5f
        cmpw    %cx, %si
        jb      4f
        ja      5f
        cmpw    %bx, %di
        jb      4f
5:      subw    %bx, %di
        sbbw    %cx, %si
        incw    %ax
4:      decw    %bp
        jnz     3b
        movw    %di, %bx
        movw    %si, %cx
        popw    %bp
        ret

.macro DIVENTRY name
        .globl  \name
        .type   \name, @function
\name:
        pushw   %bp
        movw    %sp, %bp
        pushw   %si
        pushw   %di
        movw    ARG0(%bp), %bx
        movw    ARG0+2(%bp), %cx
.endm
.macro DIVEXIT
        popw    %di
        popw    %si
        popw    %bp
        FRET
.endm
.macro NEG32 hi, lo
        negw    \hi
        negw    \lo
        sbbw    $0, \hi
.endm

DIVENTRY __udivsi3
        call    udivmod32
        DIVEXIT

DIVENTRY __umodsi3
        call    udivmod32
        movw    %bx, %ax
        movw    %cx, %dx
        DIVEXIT

DIVENTRY __divsi3
        movw    %dx, %si
        xorw    %cx, %si
        pushw   %si                     # sign of the quotient
        call    abs32
        call    udivmod32
        popw    %si
        testw   %si, %si
        jns     1f
        NEG32   %dx, %ax
1:      DIVEXIT

DIVENTRY __modsi3
        pushw   %dx                     # the remainder takes the sign of a
        call    abs32
        call    udivmod32
        movw    %bx, %ax
        movw    %cx, %dx
        popw    %si
        testw   %si, %si
        jns     1f
        NEG32   %dx, %ax
1:      DIVEXIT

# |DX:AX| and |CX:BX|
abs32:
        testw   %dx, %dx
        jns     1f
        NEG32   %dx, %ax
1:      testw   %cx, %cx
        jns     2f
        NEG32   %cx, %bx
2:      ret

FUNC __ashlsi3
        andb    $31, %cl
        cmpb    $16, %cl
        jb      1f
        movw    %ax, %dx
        xorw    %ax, %ax
        subb    $16, %cl
1:      xorb    %ch, %ch
        jcxz    3f
2:      shlw    $1, %ax
        rclw    $1, %dx
        loop    2b
3:      FRET

FUNC __lshrsi3
        andb    $31, %cl
        cmpb    $16, %cl
        jb      1f
        movw    %dx, %ax
        xorw    %dx, %dx
        subb    $16, %cl
1:      xorb    %ch, %ch
        jcxz    3f
2:      shrw    $1, %dx
        rcrw    $1, %ax
        loop    2b
3:      FRET

FUNC __ashrsi3
        andb    $31, %cl
        cmpb    $16, %cl
        jb      1f
        movw    %dx, %ax
        cwtd
        subb    $16, %cl
1:      xorb    %ch, %ch
        jcxz    3f
2:      sarw    $1, %dx
        rcrw    $1, %ax
        loop    2b
3:      FRET
