// memcpy, memmove and memset of the 32-bit DOS image, in doublewords: the
// C library's, built for size, move one byte per step. The direction flag
// stays clear throughout (an interrupt may come at any point).
        .text

// void* memmove(void* dest, const void* src, size_t n), and memcpy, the
// same: forward unless the destination starts inside the source; then from
// the end, without the direction flag.
        .globl memmove
        .type memmove, @function
        .globl memcpy
        .type memcpy, @function
memmove:
memcpy:
        push    %esi
        push    %edi
        mov     12(%esp), %edi
        mov     16(%esp), %esi
        mov     20(%esp), %ecx
        cmp     %esi, %edi
        jbe     forward
        lea     (%esi,%ecx), %edx
        cmp     %edx, %edi
        jb      backward
forward:
        cld
        cmp     $16, %ecx
        jb      1f
        // Bytes up to a doubleword boundary of the destination first.
        mov     %edi, %edx
        neg     %edx
        and     $3, %edx
        sub     %edx, %ecx
        xchg    %edx, %ecx
        rep movsb
        mov     %edx, %ecx
        shr     $2, %ecx
        rep movsl
        mov     %edx, %ecx
        and     $3, %ecx
1:      rep movsb
        jmp     5f
backward:
        add     %ecx, %esi
        add     %ecx, %edi
        mov     %ecx, %edx
        and     $3, %edx
        jz      3f
2:      dec     %esi
        dec     %edi
        movb    (%esi), %al
        movb    %al, (%edi)
        dec     %edx
        jnz     2b
3:      shr     $2, %ecx
        jz      5f
4:      sub     $4, %esi
        sub     $4, %edi
        mov     (%esi), %edx
        mov     %edx, (%edi)
        dec     %ecx
        jnz     4b
5:      mov     12(%esp), %eax
        pop     %edi
        pop     %esi
        ret
        .size memmove, . - memmove
        .size memcpy, . - memcpy

// void* memset(void* dest, int c, size_t n)
        .globl memset
        .type memset, @function
memset:
        push    %edi
        mov     8(%esp), %edi
        movzbl  12(%esp), %eax
        mov     16(%esp), %ecx
        imul    $0x01010101, %eax, %eax
        cld
        cmp     $16, %ecx
        jb      1f
        mov     %edi, %edx
        neg     %edx
        and     $3, %edx
        sub     %edx, %ecx
        xchg    %edx, %ecx
        rep stosb
        mov     %edx, %ecx
        shr     $2, %ecx
        rep stosl
        mov     %edx, %ecx
        and     $3, %ecx
1:      rep stosb
        mov     8(%esp), %eax
        pop     %edi
        ret
        .size memset, . - memset

        .section .note.GNU-stack,"",@progbits
