// CPUTYPE.COM: which processor, by the FLAGS test: an 8086 keeps bits
// 12-15 set, a 286 in real mode keeps them clear, a 386 lets them change.
// 8086 code, so that it runs everywhere.
        .code16
        .arch i8086
        .globl _start
_start:
        pushf
        pop     %cx
        mov     %cx, %ax
        and     $0x0FFF, %ax
        push    %ax
        popf
        pushf
        pop     %ax
        and     $0xF000, %ax
        mov     $is8086, %dx
        cmp     $0xF000, %ax
        je      1f
        mov     %cx, %ax
        or      $0xF000, %ax
        push    %ax
        popf
        pushf
        pop     %ax
        and     $0xF000, %ax
        mov     $is286, %dx
        jz      1f
        mov     $is386, %dx
1:      push    %cx
        popf
        mov     $0x09, %ah
        int     $0x21
        mov     $0x4C00, %ax
        int     $0x21
is8086: .ascii  "cpu: 8086\r\n$"
is286:  .ascii  "cpu: 286\r\n$"
is386:  .ascii  "cpu: 386 or later\r\n$"
