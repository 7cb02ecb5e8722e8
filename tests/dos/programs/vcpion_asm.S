// vcpi_enter_v86(): DOSBox's own VCPI server answers only a processor in
// virtual-8086 mode, but it takes the switch to protected mode (DE0Ch) from
// real mode too. Through it into protected mode without paging, and back
// through the server's protected-mode entry, which returns to virtual-8086
// mode under its monitor: from then on DOS and every program run there.
// Returns 0, or the VCPI error in AH (1 when the check fails).
        .code16gcc
        .text
        .globl vcpi_enter_v86
vcpi_enter_v86:
        pushal
        pushw   %ds
        pushw   %es
        pushw   %fs
        pushw   %gs
        // The check DOSBox accepts from real mode.
        mov     $0xDE00, %ax
        xor     %cx, %cx
        mov     $0x0012, %di
        int     $0x67
        test    %ah, %ah
        jnz     9f
        mov     $0xDE01, %ax
        mov     $page_table, %di
        mov     $gdt + 0x18, %si
        int     $0x67
        test    %ah, %ah
        jnz     9f
        mov     %ebx, vcpi_entry
        // Our segment's descriptors: 32-bit code, data and a TSS.
        xor     %eax, %eax
        mov     %cs, %ax
        mov     %ax, our_seg
        shl     $4, %eax
        mov     %eax, %ebx
        mov     $gdt + 0x08, %di
        mov     $0x409A, %dx
        call    set_desc
        mov     %ebx, %eax
        mov     $gdt + 0x10, %di
        mov     $0x4092, %dx
        call    set_desc
        mov     %ebx, %eax
        add     $tss, %eax
        mov     $gdt + 0x30, %di
        mov     $0x0089, %dx
        call    set_desc
        // Linear addresses of the tables and of the switch block.
        mov     %ebx, %eax
        add     $gdt, %eax
        mov     %eax, gdtr + 2
        mov     %ebx, %eax
        add     $gdtr, %eax
        mov     %eax, switch_block + 4
        mov     %ebx, %eax
        add     $idtr, %eax
        mov     %eax, switch_block + 8
        mov     %ebx, %esi
        add     $switch_block, %esi
        mov     %sp, saved_sp
        cli
        mov     $0xDE0C, %ax
        int     $0x67
        // Not reached when the switch works.
        sti
        mov     $2, %ah
        jmp     9f

        .code32
pm_entry:
        mov     $0x10, %ax
        mov     %ax, %ds
        mov     %ax, %ss
        mov     $pm_stack_top, %esp
        movzwl  our_seg, %eax
        push    %eax            // GS
        push    %eax            // FS
        push    %eax            // DS
        push    %eax            // ES
        push    %eax            // SS
        movzwl  saved_sp, %ecx
        push    %ecx            // ESP
        pushl   $0x23002        // EFLAGS (the server sets its own)
        push    %eax            // CS
        pushl   $back_in_v86    // EIP
        mov     $0xDE0C, %eax
        lcall   *vcpi_entry
        .code16gcc
back_in_v86:
        sti
        xor     %ah, %ah
9:      movzbl  %ah, %eax
        mov     %eax, ret_value
        popw    %gs
        popw    %fs
        popw    %es
        popw    %ds
        popal
        mov     ret_value, %eax
        retl

// Descriptor at DI: base EAX, limit FFFFh, access DL, flags DH.
set_desc:
        movw    $0xFFFF, (%di)
        mov     %ax, 2(%di)
        shr     $16, %eax
        mov     %al, 4(%di)
        mov     %dl, 5(%di)
        mov     %dh, 6(%di)
        mov     %ah, 7(%di)
        ret

        .data
        .balign 8
gdt:            .fill 0x38, 1, 0
gdtr:           .word 0x37
                .long 0
idtr:           .word 0
                .long 0
switch_block:   .long 0         // CR3: no paging
                .long 0         // GDTR, IDTR (linear)
                .long 0
                .word 0         // LDT
                .word 0x30      // TR
                .long pm_entry
                .word 0x08
vcpi_entry:     .long 0
                .word 0x18
our_seg:        .word 0
saved_sp:       .word 0
ret_value:      .long 0
        .balign 4
tss:            .fill 104, 1, 0
        .bss
        .balign 4096
page_table:     .fill 4096, 1, 0
pm_stack:       .fill 512, 1, 0
pm_stack_top:

        .section .note.GNU-stack,"",@progbits
