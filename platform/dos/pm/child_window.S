// The console window for child programs on DOS: INT 21h and INT 10h hooks
// that run in real mode, as the child does. The same rules as the emulated
// PC's hooks (install/base/child_console.cpp): character output through
// INT 21h 02h, 06h, 09h and 40h (handles 1 and 2) and INT 10h 09h and 0Eh
// is drawn inside the window with its own cursor, line breaks, tab stops
// and scrolling; with cursor mode on, INT 10h 02h to column 0 is a line
// break and to any other place is dropped. The console's own BIOS calls go
// to the saved INT 10h.
//
// The block is copied to offset 0 of a conventional-memory segment; the
// 32-bit image fills in the record (CW_* offsets in child_window.h).
        .section .rodata.childwin,"a",@progbits
        .code16
        .globl child_window_code, child_window_end
#define AT(x) (x - child_window_code)
child_window_code:
saved10:        .long 0                 // CW_SAVED10
saved21:        .long 0                 // CW_SAVED21
col:            .byte 0                 // CW_COL
row:            .byte 0                 // CW_ROW
left:           .byte 0                 // CW_LEFT
top:            .byte 0                 // CW_TOP
right:          .byte 79                // CW_RIGHT
bottom:         .byte 24                // CW_BOTTOM
attr:           .byte 7                 // CW_ATTR
busy:           .byte 0                 // CW_BUSY
cursormode:     .byte 0                 // CW_CURSOR_MODE
                .byte 0
        .word AT(int10_entry)           // CW_INT10_ENTRY
        .word AT(int21_entry)           // CW_INT21_ENTRY

// ---- INT 10h
int10_entry:
        cmpb    $0, %cs:AT(busy)
        jne     pass10
        cmp     $0x0E, %ah
        je      1f
        cmp     $0x09, %ah
        je      1f
        cmp     $0x02, %ah
        jne     pass10
        cmpb    $0, %cs:AT(cursormode)
        je      pass10
        test    %dl, %dl
        jnz     done10                  // placed elsewhere: dropped
        pusha
        mov     $0x0A, %al
        call    put
        mov     $0x0D, %al
        call    put
        popa
        iret
1:      pusha
        call    put
        popa
done10: iret
pass10: ljmp    *%cs:AT(saved10)

// ---- INT 21h
int21_entry:
        cmp     $0x06, %ah
        jne     1f
        cmp     $0xFF, %dl
        je      pass21                  // input, not output
        jmp     2f
1:      cmp     $0x02, %ah
        jne     3f
2:      pusha
        mov     %dl, %al
        call    put
        popa
        jmp     ok21
3:      cmp     $0x09, %ah
        jne     4f
        pusha
        mov     %dx, %si
        mov     $0xFFFF, %cx            // no '$': the end of the segment
5:      lodsb
        cmp     $'$', %al
        je      6f
        call    put
        loop    5b
6:      popa
        jmp     ok21
4:      cmp     $0x40, %ah
        jne     pass21
        cmp     $1, %bx
        je      7f
        cmp     $2, %bx
        jne     pass21
7:      pusha
        mov     %dx, %si
        jcxz    9f
8:      lodsb
        call    put
        loop    8b
9:      popa
        mov     %cx, %ax
ok21:   push    %bp
        mov     %sp, %bp
        andw    $0xFFFE, 6(%bp)         // carry clear in the flags iret takes
        pop     %bp
        iret
pass21: ljmp    *%cs:AT(saved21)

// ---- the console: AL = character; keeps every register but AX, BX, CX, DX
put:
        push    %cx
        movb    $1, %cs:AT(busy)
        cmp     $0x07, %al
        je      put_done
        cmp     $0x08, %al
        jne     1f
        mov     %cs:AT(col), %ah
        cmp     %cs:AT(left), %ah
        jbe     put_done
        decb    %cs:AT(col)
        call    follow
        mov     $' ', %al
        call    bios_write
        jmp     put_done
1:      cmp     $0x09, %al
        jne     2f
        // ((col - left + 8) & F8h) + left - col spaces
        mov     %cs:AT(col), %cl
        sub     %cs:AT(left), %cl
        add     $8, %cl
        and     $0xF8, %cl
        add     %cs:AT(left), %cl
        sub     %cs:AT(col), %cl
        xor     %ch, %ch
        jcxz    put_done
3:      mov     $' ', %al
        call    draw
        loop    3b
        jmp     put_done
2:      cmp     $0x0A, %al
        jne     4f
        call    line_feed
        jmp     put_done
4:      cmp     $0x0D, %al
        jne     5f
        mov     %cs:AT(left), %ah
        mov     %ah, %cs:AT(col)
        call    follow
        jmp     put_done
5:      call    draw
put_done:
        movb    $0, %cs:AT(busy)
        pop     %cx
        ret

// Drawn at the output position even when something else moved the
// hardware cursor, so nothing lands outside the window.
draw:
        push    %ax
        call    follow
        pop     %ax
        call    bios_write
        mov     %cs:AT(col), %ah
        cmp     %cs:AT(right), %ah
        jae     1f
        incb    %cs:AT(col)
        jmp     2f
1:      mov     %cs:AT(left), %ah
        mov     %ah, %cs:AT(col)
        mov     %cs:AT(row), %ah
        cmp     %cs:AT(bottom), %ah
        jae     3f
        incb    %cs:AT(row)
        jmp     2f
3:      call    scroll
2:      jmp     follow

line_feed:
        mov     %cs:AT(row), %ah
        cmp     %cs:AT(bottom), %ah
        jae     scroll
        incb    %cs:AT(row)
        jmp     follow

follow:
        push    %bx
        push    %dx
        mov     $0x02, %ah
        xor     %bh, %bh
        mov     %cs:AT(col), %dx        // DL column, DH row
        pushf
        lcall   *%cs:AT(saved10)
        pop     %dx
        pop     %bx
        ret

bios_write:
        push    %bx
        push    %cx
        mov     $0x09, %ah
        xor     %bh, %bh
        mov     %cs:AT(attr), %bl
        mov     $1, %cx
        pushf
        lcall   *%cs:AT(saved10)
        pop     %cx
        pop     %bx
        ret

scroll:
        push    %ax
        push    %bx
        push    %cx
        push    %dx
        mov     $0x0601, %ax
        mov     %cs:AT(attr), %bh
        mov     %cs:AT(top), %ch
        mov     %cs:AT(left), %cl
        mov     %cs:AT(bottom), %dh
        mov     %cs:AT(right), %dl
        pushf
        lcall   *%cs:AT(saved10)
        pop     %dx
        pop     %cx
        pop     %bx
        pop     %ax
        ret
child_window_end:

        .section .note.GNU-stack,"",@progbits
