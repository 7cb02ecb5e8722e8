// Entry of the 32-bit image. The stub has filled in the header, loaded our
// selectors and stack and switched interrupts on.
#include "platform/dos/ext/layout.h"

        .section .dxhead,"a",@progbits
        .globl __dx_header
__dx_header:
        .ascii  "DX32"
        .long   _start
        .long   __file_end
        .long   __bss_end
        .fill   DXH_SIZE - 16, 1, 0

        .section .text.entry,"ax",@progbits
        .globl _start
_start:
        cld
        mov     $__bss_start, %edi
        mov     $__bss_end, %ecx
        sub     %edi, %ecx
        xor     %eax, %eax
        rep stosb
        call    dx_start
1:      jmp     1b

// void dx_int(int vector, DxRegs* regs)
        .text
        .globl dx_int
dx_int:
        push    %edx
        mov     8(%esp), %eax
        mov     12(%esp), %edx
        lcall   *__dx_header + DXH_RMINT
        pop     %edx
        ret

// uint32_t dx_grow(uint32_t bytes)
        .globl dx_grow
dx_grow:
        mov     4(%esp), %eax
        lcall   *__dx_header + DXH_GROW
        ret

// [[noreturn]] void dx_exit(int status)
        .globl dx_exit
dx_exit:
        mov     4(%esp), %eax
        lcall   *__dx_header + DXH_EXIT
1:      jmp     1b

        .section .note.GNU-stack,"",@progbits
