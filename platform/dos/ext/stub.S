// The real-mode stub of a 32-bit DOS program: checks for a 386, enters
// protected mode (raw, or through a VCPI server when an expanded-memory
// manager holds the processor in virtual-8086 mode), finds the image's heap
// in extended memory and starts the image behind it. While the image runs,
// this stub reflects hardware interrupts to their real-mode handlers, runs
// real-mode interrupts for it, and on every way out puts back what it
// changed: A20, the INT 15h vector, XMS blocks, VCPI pages, DOS blocks,
// and the real-mode vectors the image has listed in restore_record.
// The 8259s keep their vectors: a vector that may be both an exception and
// an IRQ of the master is told apart by the master's in-service register.
#include "platform/dos/cpu386.inc"
#include "platform/dos/ext/layout.h"

#define ICODE 0x08
#define IDATA 0x10
#define KCODE 0x18
#define KDATA 0x20
#define FLAT 0x28
#define CODE16 0x30
#define DATA16 0x38
#define TSS_SEL 0x40
#define VCPI_SEL 0x48
#define GDT_SIZE 0x60

#define XFER_PARAS 0x400        // 16 KB transfer buffer
#define HEAP_MAX_KB 8192        // what the heap may grow to in extended memory
#define HEAP_MIN_KB 128         // the image's stack comes out of it
// Of XMS and VCPI memory the image, its stack and this much are taken at
// the start; more as the image asks for it, XMS at least a step at a time.
#define HEAP_START_KB 256
#define HEAP_STEP_KB 256
#define XMS_BLOCKS 8
// Page directory and three tables on a 4 KB boundary: the first megabyte
// and HEAP_MAX_KB of heap at 4 MB.
#define PT_PARAS 0x500
#define PT_HEAP_ENTRIES (HEAP_MAX_KB / 4)
#define STACK_BYTES 0x10000
#define CONV_HEAP_PARAS 0x4000  // 256 KB when only conventional memory is left
#define A20_XMS 1
#define A20_PORT92 2
#define A20_KBC 3

        .code16
        .section .text.entry,"ax",@progbits
        .globl stub_start
stub_start:
        push    %cs
        pop     %ds
        REQUIRE_386
        jmp     main16

        .text
// ---------------------------------------------------------------- setup
main16:
        cld
        mov     %cs, %ax
        mov     %ax, %ss
        mov     $rm_stack_top, %esp
        mov     %ax, stub_seg
        mov     %es, psp_seg
        movzwl  %ax, %eax
        shl     $4, %eax
        mov     %eax, stub_linear
        mov     $__image_start, %ebx
        add     %eax, %ebx
        mov     %ebx, image_linear
        mov     %es:0x2C, %ax
        mov     %ax, env_seg
        cmpl    $0x32335844, __image_start + DXH_MAGIC
        je      1f
        mov     $msg_damaged, %dx
        jmp     fail
        // Keep of our block only the stub and the image with its data (at
        // least the size of the transfer buffer, which may take its place).
1:      mov     __image_start + DXH_MEM_END, %eax
        cmp     $XFER_PARAS * 16, %eax
        jae     2f
        mov     $XFER_PARAS * 16, %eax
2:      add     $__image_start + 0x100 + 15, %eax
        shr     $4, %eax
        cmp     $0xFFFF, %eax
        ja      no_memory
        mov     %ax, %bx
        mov     $0x4A, %ah
        int     $0x21
        jc      no_memory
        mov     __image_start + DXH_MEM_END, %eax
        add     $0xFFF, %eax
        and     $0xFFFFF000, %eax
        add     $STACK_BYTES + HEAP_START_KB * 1024, %eax
        shr     $10, %eax
        mov     %eax, start_kb

        // Ctrl-Break and critical errors come to us, not to DOS's defaults.
        mov     $0x2523, %ax
        mov     $int23_handler, %dx
        int     $0x21
        mov     $0x2524, %ax
        mov     $int24_handler, %dx
        int     $0x21

        // What the machine has before we take any, for the image to report.
        call    xms_detect
        cmpl    $0, xms_entry
        je      1f
        mov     $0x08, %ah
        lcallw  *xms_entry
        movzwl  %dx, %edx
        mov     %edx, xms_before
1:      mov     $0x88, %ah
        clc
        int     $0x15
        jc      2f
        mov     %ax, bios_before
2:      push    %es
        xor     %ax, %ax
        mov     %ax, %es
        cmpl    $0, %es:0x67*4
        pop     %es
        je      3f
        mov     $0x4200, %ax
        int     $0x67
        test    %ah, %ah
        jnz     3f
        mov     %bx, ems_before
3:
        // Which way into protected mode.
        smsw    %ax
#ifdef DX_PRETEND_V86
        // A test build: the virtual-8086 path on a real-mode DOS.
        or      $1, %al
#endif
        test    $1, %al
        jnz     v86_mode
        movb    $DX_MODE_RAW, mode
        call    a20_enable
        jc      no_a20
        call    heap_raw
        jmp     have_mode

v86_mode:
        push    %es
        xor     %ax, %ax
        mov     %ax, %es
        mov     %es:0x67*4, %eax
        pop     %es
        test    %eax, %eax
        jz      no_vcpi
        mov     $0xDE00, %ax
        int     $0x67
        test    %ah, %ah
        jnz     no_vcpi
        movb    $DX_MODE_VCPI, mode
        call    vcpi_setup
        jc      no_memory
        jmp     have_mode
no_vcpi:
        mov     $0x1687, %ax
        int     $0x2F
        test    %ax, %ax
        mov     $msg_v86, %dx
        jnz     fail
        mov     $msg_dpmi, %dx
        jmp     fail

have_mode:
        cmpl    $0, heap_size
        je      no_memory
        // With the heap in extended memory the image moves to its start, and
        // only the stub and the transfer buffer (in the image's old place)
        // stay below 640 KB.
        cmpb    $DX_MEM_CONVENTIONAL, mem_kind
        je      1f
        mov     __image_start + DXH_MEM_END, %eax
        add     $0xFFF, %eax
        and     $0xFFFFF000, %eax
        mov     heap_size, %ecx
        sub     %eax, %ecx
        jb      1f
        cmp     $HEAP_MIN_KB * 1024, %ecx
        jb      1f
        mov     %ecx, heap_size
        mov     image_linear, %ebx
        mov     %ebx, old_image_linear
        shr     $4, %ebx
        mov     %bx, xfer_seg
        mov     heap_linear, %ebx
        mov     %ebx, image_linear
        add     %eax, heap_linear
        movb    $1, image_moved
        jmp     2f
1:      mov     $XFER_PARAS, %bx
        mov     $0x48, %ah
        int     $0x21
        jc      no_memory
        mov     %ax, xfer_seg
2:      call    build_tables
        call    fill_header

        // Into the image: IF on, its stack, its selectors.
        cli
        movl    $enter_image, pm_cont
        cmpb    $0, image_moved
        je      3f
        movl    $move_image, pm_cont
3:      cmpb    $DX_MODE_VCPI, mode
        jne     4f
        mov     pm_cont, %eax
        mov     %eax, pt_next
        movl    $move_tables, pm_cont
4:      jmp     rm_to_pm

        .code32
// The page tables move into four VCPI pages, seen at linear 2 MB through
// the first table, so that none of them stays in conventional memory;
// without the pages they stay where they are.
#define PT_WINDOW 0x200000
move_tables:
        mov     $FLAT, %ax
        mov     %ax, %es
        xor     %esi, %esi
1:      mov     $0xDE04, %eax
        call    vcpi_call
        test    %ah, %ah
        jnz     3f
        and     $0xFFFFF000, %edx
        mov     %edx, pt_pages(,%esi,4)
        or      $7, %edx
        mov     pd_linear, %edi
        mov     %edx, %es:0x1000 + (PT_WINDOW >> 10)(%edi,%esi,4)
        inc     %esi
        cmp     $4, %esi
        jb      1b
        mov     %cr3, %eax
        mov     %eax, %cr3
        mov     pd_linear, %esi
        mov     $PT_WINDOW, %edi
        mov     $0x1000, %ecx
        push    %ds
        mov     $FLAT, %ax
        mov     %ax, %ds
        cld
        rep movsl
        pop     %ds
        mov     $1, %esi
2:      mov     pt_pages(,%esi,4), %eax
        or      $7, %eax
        mov     %eax, %es:PT_WINDOW - 4(,%esi,4)
        inc     %esi
        cmp     $4, %esi
        jb      2b
        mov     pt_pages, %eax
        mov     %eax, vcpi_cr3
        mov     %eax, vcpi_switch
        mov     %eax, %cr3
        movl    $PT_WINDOW, pd_linear
        movb    $1, tables_moved
        jmp     *pt_next
        // Short of pages: back what was taken.
3:      test    %esi, %esi
        jz      4f
        dec     %esi
        mov     pt_pages(,%esi,4), %edx
        mov     $0xDE05, %eax
        call    vcpi_call
        movl    $0, pt_pages(,%esi,4)
        jmp     3b
4:      jmp     *pt_next

// The server's protected-mode entry with AX, EDX; DOSBox's returns with
// IRETD, others with RETF: the flags pushed first and the stack pointer
// put back serve both.
vcpi_call:
        mov     %esp, vcpi_esp
        pushfl
        lcall   *vcpi_entry
        mov     vcpi_esp, %esp
        ret

// At the end, with the tables out of reach of virtual-8086 mode: the heap's
// pages and the tables' own go back to the server, on our own stack.
vcpi_release:
        cmpb    $0, tables_moved
        je      5f
        popl    %ecx
        mov     $KDATA, %ax
        mov     %ax, %ss
        mov     $rm_stack_top, %esp
        pushl   %ecx
        mov     $FLAT, %ax
        mov     %ax, %es
1:      cmpl    $0, vcpi_pages
        je      2f
        decl    vcpi_pages
        mov     vcpi_pages, %ebx
        mov     pd_linear, %edi
        mov     %es:0x2000(%edi,%ebx,4), %edx
        and     $0xFFFFF000, %edx
        mov     $0xDE05, %eax
        call    vcpi_call
        jmp     1b
2:      mov     $4, %esi
4:      dec     %esi
        mov     pt_pages(,%esi,4), %edx
        mov     $0xDE05, %eax
        call    vcpi_call
        test    %esi, %esi
        jnz     4b
        movb    $0, tables_moved
5:      ret
        .code16

        .code32
move_image:
        mov     old_image_linear, %esi
        mov     image_linear, %edi
        mov     __image_start + DXH_FILE_END, %ecx
        mov     $FLAT, %ax
        mov     %ax, %ds
        mov     %ax, %es
        cld
        rep movsb
        mov     $KDATA, %ax
        mov     %ax, %ds
        mov     %ax, %es
        movl    $give_back_image, rm_cont
        jmp     pm_to_rm
        .code16
give_back_image:
        push    %es
        mov     psp_seg, %es
        mov     $__image_start + 0x100 + XFER_PARAS * 16 + 15, %ebx
        shr     $4, %ebx
        mov     $0x4A, %ah
        int     $0x21
        cmpb    $0, tables_moved
        je      1f
        mov     pt_block_seg, %ax
        call    free_block
        movw    $0, pt_block_seg
1:      pop     %es
        cli
        movl    $enter_image, pm_cont
        jmp     rm_to_pm
enter_image:
        .code32
        mov     image_entry, %ecx
        mov     image_stack, %ebx
        mov     $IDATA, %ax
        mov     %ax, %ds
        mov     %ax, %es
        mov     %ax, %fs
        mov     %ax, %gs
        mov     %ax, %ss
        mov     %ebx, %esp
        pushl   $0x202
        pushl   $ICODE
        pushl   %ecx
        iretl
        .code16

no_a20: mov     $msg_a20, %dx
        jmp     fail
no_memory:
        mov     $msg_memory, %dx
// Prints the $-terminated line at DX and leaves with status 1.
fail:   push    %cs
        pop     %ds
        mov     $0x09, %ah
        int     $0x21
        movb    $1, exit_status
        jmp     rm_cleanup_exit

// ---------------------------------------------------------------- A20
// ZF set when the address wraps at 1 MB (A20 off).
a20_wraps:
        push    %ds
        push    %es
        xor     %ax, %ax
        mov     %ax, %ds
        dec     %ax
        mov     %ax, %es
        mov     0x500, %cl
        mov     %es:0x510, %ch
        movb    $0x00, 0x500
        movb    $0xFF, %es:0x510
        cmpb    $0xFF, 0x500
        mov     %ch, %es:0x510
        mov     %cl, 0x500
        pop     %es
        pop     %ds
        ret

// Waits until A20 is on; CF when it never comes.
a20_settle:
        mov     $0x8000, %si
1:      call    a20_wraps
        jnz     2f
        dec     %si
        jnz     1b
        stc
        ret
2:      clc
        ret

kbc_wait:
        mov     $0xFFFF, %cx
1:      in      $0x64, %al
        test    $2, %al
        jz      2f
        loop    1b
2:      ret

a20_enable:
        cmpl    $0, xms_entry
        je      1f
        mov     $0x05, %ah
        lcallw  *xms_entry
        cmp     $1, %ax
        jne     4f
        movb    $A20_XMS, a20_by
        clc
        ret
1:      call    a20_wraps
        jnz     3f
        in      $0x92, %al
        or      $0x02, %al
        and     $0xFE, %al
        out     %al, $0x92
        call    a20_settle
        jc      2f
        movb    $A20_PORT92, a20_by
        ret
2:      call    kbc_wait
        mov     $0xD1, %al
        out     %al, $0x64
        call    kbc_wait
        mov     $0xDF, %al
        out     %al, $0x60
        call    kbc_wait
        call    a20_settle
        jc      4f
        movb    $A20_KBC, a20_by
3:      clc
        ret
4:      stc
        ret

a20_restore:
        mov     a20_by, %al
        movb    $0, a20_by
        cmp     $A20_XMS, %al
        jne     1f
        mov     $0x06, %ah
        lcallw  *xms_entry
        ret
1:      cmp     $A20_PORT92, %al
        jne     2f
        in      $0x92, %al
        and     $0xFC, %al
        out     %al, $0x92
        ret
2:      cmp     $A20_KBC, %al
        jne     3f
        call    kbc_wait
        mov     $0xD1, %al
        out     %al, $0x64
        call    kbc_wait
        mov     $0xDD, %al
        out     %al, $0x60
        call    kbc_wait
3:      ret

// ---------------------------------------------------------------- memory
xms_detect:
        mov     $0x4300, %ax
        int     $0x2F
        cmp     $0x80, %al
        jne     1f
        push    %es
        mov     $0x4310, %ax
        int     $0x2F
        mov     %bx, xms_entry
        mov     %es, xms_entry+2
        pop     %es
1:      ret

// Raw mode: an XMS block, else the top of the BIOS's extended memory, else
// conventional memory.
heap_raw:
        cmpl    $0, xms_entry
        je      2f
        mov     $0x08, %ah
        lcallw  *xms_entry
        cmp     $HEAP_MIN_KB, %ax
        jb      2f
        cmp     start_kb, %ax
        jbe     1f
        mov     start_kb, %ax
1:      mov     %ax, %dx
        movzwl  %ax, %eax
        mov     %eax, held_kb
        shl     $10, %eax
        mov     %eax, heap_size
        mov     $0x09, %ah
        lcallw  *xms_entry
        cmp     $1, %ax
        jne     5f
        mov     %dx, xms_handle
        mov     $0x0C, %ah
        lcallw  *xms_entry
        cmp     $1, %ax
        jne     5f
        mov     %dx, heap_linear+2
        mov     %bx, heap_linear
        movb    $DX_MEM_XMS, mem_kind
        ret
2:      cmpl    $0, xms_entry
        jne     conv_heap
        mov     $0x88, %ah
        clc
        int     $0x15
        jc      conv_heap
        cmp     $HEAP_MIN_KB, %ax
        jb      conv_heap
        mov     %ax, bios_ext_kb
        mov     %ax, %cx
        cmp     $HEAP_MAX_KB, %cx
        jbe     3f
        mov     $HEAP_MAX_KB, %cx
3:      sub     %cx, %ax
        mov     %ax, bios_ext_left
        movzwl  %ax, %eax
        shl     $10, %eax
        add     $0x100000, %eax
        mov     %eax, heap_linear
        movzwl  %cx, %ecx
        mov     %ecx, held_kb
        shl     $10, %ecx
        mov     %ecx, heap_size
        movb    $DX_MEM_BIOS, mem_kind
        // Others asking INT 15h see only what is left below our part.
        push    %es
        mov     $0x3515, %ax
        int     $0x21
        mov     %bx, old_int15
        mov     %es, old_int15+2
        pop     %es
        mov     $0x2515, %ax
        mov     $int15_handler, %dx
        int     $0x21
        ret
5:      movl    $0, heap_size
        movl    $0, held_kb
conv_heap:
        mov     $CONV_HEAP_PARAS, %bx
        mov     $0x48, %ah
        int     $0x21
        jnc     1f
        cmp     $(HEAP_MIN_KB * 64), %bx
        jb      2f
        mov     $0x48, %ah
        int     $0x21
        jc      2f
1:      mov     %ax, conv_heap_seg
        movzwl  %ax, %eax
        shl     $4, %eax
        mov     %eax, heap_linear
        movzwl  %bx, %ebx
        shl     $4, %ebx
        mov     %ebx, heap_size
        movb    $DX_MEM_CONVENTIONAL, mem_kind
        ret
2:      movl    $0, heap_size
        ret

int15_handler:
        cmp     $0x88, %ah
        je      1f
        ljmpw   *%cs:old_int15
1:      mov     %cs:bios_ext_left, %ax
        sti
        clc
        lretw   $2

// ---------------------------------------------------------------- VCPI
// Page directory and three page tables in one DOS block; the server fills
// the first table (the first megabyte), the others map our heap at 4 MB.
// They move into VCPI pages once in protected mode (move_tables); till then
// the block stays at the top of conventional memory, out of the way of the
// image's move.
vcpi_setup:
        mov     $0x5800, %ax
        int     $0x21
        push    %ax
        mov     $0x5801, %ax
        mov     $2, %bx                 // last fit
        int     $0x21
        mov     $PT_PARAS, %bx
        mov     $0x48, %ah
        int     $0x21
        pop     %bx
        pushf
        push    %ax
        mov     $0x5801, %ax
        int     $0x21
        pop     %ax
        popf
        jc      9f
        mov     %ax, pt_block_seg
        movzwl  %ax, %eax
        shl     $4, %eax
        add     $0xFFF, %eax
        and     $0xFFFFF000, %eax
        mov     %eax, pd_linear
        push    %es
        shr     $4, %eax
        mov     %ax, %es
        xor     %di, %di
        xor     %ax, %ax
        mov     $0x2000, %cx
        rep stosw
        // Page table 0 and the server's three descriptors.
        mov     pd_linear, %eax
        add     $0x1000, %eax
        shr     $4, %eax
        mov     %ax, %es
        xor     %di, %di
        mov     $gdt + VCPI_SEL, %si
        mov     $0xDE01, %ax
        int     $0x67
        test    %ah, %ah
        jnz     8f
        mov     %ebx, vcpi_entry
        movw    $VCPI_SEL, vcpi_entry+4
        // Physical addresses of the three pages.
        mov     pd_linear, %eax
        call    vcpi_phys
        jc      8f
        mov     %edx, vcpi_cr3
        mov     pd_linear, %eax
        add     $0x1000, %eax
        call    vcpi_phys
        jc      8f
        or      $7, %edx
        mov     pd_linear, %eax
        shr     $4, %eax
        mov     %ax, %es
        mov     %edx, %es:0
        mov     pd_linear, %eax
        add     $0x2000, %eax
        call    vcpi_phys
        jc      8f
        or      $7, %edx
        mov     %edx, %es:4
        mov     pd_linear, %eax
        add     $0x3000, %eax
        call    vcpi_phys
        jc      8f
        or      $7, %edx
        mov     %edx, %es:8
        // Where the server put the 8259s.
        mov     $0xDE0A, %ax
        int     $0x67
        test    %ah, %ah
        jnz     1f
        mov     %bl, pic_master
        mov     %cl, pic_slave
        // Heap: the pages of the start at linear 4 MB.
1:      mov     pd_linear, %eax
        add     $0x2000, %eax
        shr     $4, %eax
        mov     %ax, %es
        mov     $0xDE03, %ax
        int     $0x67
        test    %ah, %ah
        jnz     8f
        mov     start_kb, %eax
        shr     $2, %eax
        cmp     %eax, %edx
        jbe     2f
        mov     %eax, %edx
2:      cmp     $(HEAP_MIN_KB / 4), %edx
        jb      8f
        mov     %edx, %ecx
        xor     %di, %di
3:      push    %ecx
        mov     $0xDE04, %ax
        int     $0x67
        pop     %ecx
        test    %ah, %ah
        jnz     4f
        and     $0xFFFFF000, %edx
        or      $7, %edx
        mov     %edx, %es:(%di)
        add     $4, %di
        incl    vcpi_pages
        dec     %ecx
        jnz     3b
4:      mov     vcpi_pages, %eax
        cmp     $(HEAP_MIN_KB / 4), %eax
        jb      8f
        shl     $2, %eax
        mov     %eax, held_kb
        shl     $10, %eax
        mov     %eax, heap_size
        movl    $0x400000, heap_linear
        movb    $DX_MEM_VCPI, mem_kind
        pop     %es
        clc
        ret
8:      pop     %es
9:      stc
        ret

// EAX linear (first megabyte) -> EDX physical; CF on failure.
vcpi_phys:
        shr     $12, %eax
        mov     %ax, %cx
        mov     $0xDE06, %ax
        int     $0x67
        and     $0xFFFFF000, %edx
        test    %ah, %ah
        jz      1f
        stc
        ret
1:      clc
        ret

// ---------------------------------------------------------------- tables
// 32-bit descriptor at DI: base EAX, limit EBX (bytes, or pages when the
// granularity flag is in DH), access DL, flags DH (high nibble: G, D).
set_desc:
        mov     %bx, (%di)
        mov     %ax, 2(%di)
        shr     $16, %eax
        mov     %al, 4(%di)
        mov     %dl, 5(%di)
        shr     $16, %ebx
        and     $0x0F, %bl
        or      %dh, %bl
        mov     %bl, 6(%di)
        mov     %ah, 7(%di)
        ret

build_tables:
        mov     $desc_table, %si
1:      mov     (%si), %di
        add     $gdt, %di
        xor     %eax, %eax
        mov     2(%si), %cx
        cmp     $1, %cx
        jne     2f
        mov     image_linear, %eax
2:      cmp     $2, %cx
        jb      3f
        mov     stub_linear, %eax
        cmp     $3, %cx
        jne     3f
        add     $tss, %eax
3:      mov     4(%si), %ebx
        mov     8(%si), %dx
        push    %si
        call    set_desc
        pop     %si
        add     $10, %si
        cmp     $desc_table_end, %si
        jb      1b
        mov     $GDT_SIZE - 1, %ax
        mov     %ax, gdtr
        mov     $gdt, %eax
        add     stub_linear, %eax
        mov     %eax, gdtr+2
        movw    $0x7FF, pm_idtr
        mov     $idt, %eax
        add     stub_linear, %eax
        mov     %eax, pm_idtr+2
        // Every vector goes to its own small entry in vector_entries.
        mov     $idt, %di
        mov     $vector_entries, %ax
        mov     $256, %cx
1:      mov     %ax, (%di)
        movw    $KCODE, 2(%di)
        movw    $0x8E00, 4(%di)
        movw    $0, 6(%di)
        add     $8, %di
        add     $10, %ax
        loop    1b
        // The VCPI switch block.
        mov     vcpi_cr3, %eax
        mov     %eax, vcpi_switch
        mov     $gdtr, %eax
        add     stub_linear, %eax
        mov     %eax, vcpi_switch+4
        mov     $pm_idtr, %eax
        add     stub_linear, %eax
        mov     %eax, vcpi_switch+8
        movw    $0, vcpi_switch+12
        movw    $TSS_SEL, vcpi_switch+14
        movl    $vcpi_pm_entry, vcpi_switch+16
        movw    $KCODE, vcpi_switch+20
        ret

// The header of the image tells it what we found.
fill_header:
        mov     image_linear, %eax
        mov     %eax, __image_start + DXH_IMAGE_BASE
        // The stack first, then the heap, which may grow up.
        mov     heap_linear, %ebx
        sub     %eax, %ebx
        add     $STACK_BYTES, %ebx
        mov     %ebx, __image_start + DXH_STACK_TOP
        mov     %ebx, image_stack
        mov     %ebx, __image_start + DXH_HEAP_START
        mov     heap_linear, %ebx
        add     heap_size, %ebx
        sub     %eax, %ebx
        mov     %ebx, __image_start + DXH_HEAP_END
        mov     xms_before, %eax
        mov     %eax, __image_start + DXH_XMS_KB
        mov     bios_before, %ax
        mov     %ax, __image_start + DXH_BIOS_KB
        mov     ems_before, %ax
        mov     %ax, __image_start + DXH_EMS_PAGES
        movzwl  xfer_seg, %eax
        mov     %ax, __image_start + DXH_XFER_SEG
        shl     $4, %eax
        mov     %eax, __image_start + DXH_XFER_LINEAR
        movw    $XFER_PARAS * 16, __image_start + DXH_XFER_SIZE
        mov     psp_seg, %ax
        mov     %ax, __image_start + DXH_PSP_SEG
        mov     env_seg, %ax
        mov     %ax, __image_start + DXH_ENV_SEG
        movl    $pm_rmint, __image_start + DXH_RMINT
        movw    $KCODE, __image_start + DXH_RMINT + 4
        movl    $pm_exit, __image_start + DXH_EXIT
        movw    $KCODE, __image_start + DXH_EXIT + 4
        movl    $pm_grow, __image_start + DXH_GROW
        movw    $KCODE, __image_start + DXH_GROW + 4
        movw    $break_count, __image_start + DXH_BREAK
        mov     mode, %al
        mov     %al, __image_start + DXH_MODE
        mov     mem_kind, %al
        mov     %al, __image_start + DXH_MEM_KIND
        movw    $crit_record, __image_start + DXH_CRIT
        movw    $restore_record, __image_start + DXH_RESTORE
        mov     stub_linear, %eax
        mov     %eax, __image_start + DXH_STUB_LINEAR
        mov     __image_start + DXH_ENTRY, %eax
        mov     %eax, image_entry
        ret

// ---------------------------------------------------------------- switches
// rm_to_pm: from real (or virtual-8086) mode with IF off and DS = stub to
// protected mode with DS = ES = SS = KDATA on our stack, then on to the
// 32-bit address in pm_cont.
rm_to_pm:
        cmpb    $DX_MODE_VCPI, mode
        je      1f
        lgdtl   gdtr
        lidtl   pm_idtr
        mov     %cr0, %eax
        or      $1, %eax
        mov     %eax, %cr0
        ljmpl   $KCODE, $vcpi_pm_entry
        // The server loads TR, which needs a TSS marked free.
1:      andb    $0xFD, gdt + TSS_SEL + 5
        mov     stub_linear, %esi
        add     $vcpi_switch, %esi
        mov     $0xDE0C, %ax
        int     $0x67
        .code32
vcpi_pm_entry:
        // A nested-task flag left over from real mode would make IRET a
        // task return.
        pushl   $2
        popfl
        mov     $KDATA, %ax
        mov     %ax, %ds
        mov     %ax, %es
        mov     %ax, %fs
        mov     %ax, %gs
        mov     %ax, %ss
        mov     $rm_stack_top, %esp
        jmp     *pm_cont

// pm_to_rm: from protected mode, IF off, DS = KDATA, to real (or V86)
// mode with CS = DS = ES = SS = stub on our stack, then on to the 16-bit
// address in rm_cont.
pm_to_rm:
        cmpb    $DX_MODE_VCPI, mode
        je      1f
        ljmp    $CODE16, $2f
1:      mov     $KDATA, %ax
        mov     %ax, %ss
        mov     $rm_stack_top, %esp
        movzwl  stub_seg, %eax
        pushl   %eax            // GS
        pushl   %eax            // FS
        pushl   %eax            // DS
        pushl   %eax            // ES
        pushl   %eax            // SS
        pushl   $rm_stack_top   // ESP
        pushl   $0              // EFLAGS
        pushl   %eax            // CS
        pushl   $3f             // EIP
        mov     $FLAT, %ax
        mov     %ax, %ds
        mov     $0xDE0C, %eax
        lcall   *%cs:vcpi_entry
        .code16
2:      mov     $DATA16, %ax
        mov     %ax, %ds
        mov     %ax, %es
        mov     %ax, %fs
        mov     %ax, %gs
        mov     %ax, %ss
        mov     $rm_stack_top, %esp
        mov     %cr0, %eax
        and     $0xFFFFFFFE, %eax
        mov     %eax, %cr0
        pushw   %cs:stub_seg
        pushw   $4f
        lretw
4:      mov     %cs, %ax
        mov     %ax, %ds
        mov     %ax, %es
        mov     %ax, %fs
        mov     %ax, %gs
        mov     %ax, %ss
        lidt    rm_idtr
3:      jmp     *%cs:rm_cont

// ---------------------------------------------------------------- services
        .code32
// A service far-called by the image keeps the image's registers and flags
// on its stack (IF off meanwhile) and returns to it on that stack.
.macro SERVICE_ENTRY
        pushfl
        cli
        pushal
        push    %ds
        push    %es
        push    %fs
        push    %gs
        mov     $KDATA, %bx
        mov     %bx, %ds
        mov     %esp, image_esp
        mov     %ss, image_ss
.endm
.macro SERVICE_RETURN
        lss     image_esp, %esp
        pop     %gs
        pop     %fs
        pop     %es
        pop     %ds
        popal
        popfl
        lret
.endm

// The real-mode call, far-called by the image: EAX = vector, EDX = offset
// of its register block. Everything but the block is kept.
pm_rmint:
        SERVICE_ENTRY
        mov     %eax, rm_vector
        mov     $FLAT, %bx
        mov     %bx, %es
        mov     %edx, %esi
        add     image_linear, %esi
        mov     %esi, regs_linear
        xor     %ebx, %ebx
1:      mov     %es:(%esi,%ebx,4), %eax
        mov     %eax, rm_regs(,%ebx,4)
        inc     %ebx
        cmp     $DXR_SIZE / 4, %ebx
        jb      1b
        movl    $rmint_real, rm_cont
        jmp     pm_to_rm
        .code16
rmint_real:
        call    rm_call_regs
        cli
        movl    $rmint_back, pm_cont
        jmp     rm_to_pm
        .code32
rmint_back:
        mov     $FLAT, %bx
        mov     %bx, %es
        mov     regs_linear, %esi
        xor     %ebx, %ebx
1:      mov     rm_regs(,%ebx,4), %eax
        mov     %eax, %es:(%esi,%ebx,4)
        inc     %ebx
        cmp     $DXR_SIZE / 4, %ebx
        jb      1b
        SERVICE_RETURN

// The exit, far-called by the image: EAX = status.
pm_exit:
        cli
        mov     $KDATA, %bx
        mov     %bx, %ds
        mov     %al, exit_status
        call    vcpi_release
        movl    $rm_cleanup_exit, rm_cont
        jmp     pm_to_rm

// The heap's growth, far-called by the image: EAX = bytes wanted past the
// heap's end; EAX back = the heap's end then (image offset), also in the
// image's header. VCPI pages are mapped behind the heap; an XMS block is
// taken when it lies right behind it.
pm_grow:
        SERVICE_ENTRY
        add     $0xFFF, %eax
        jc      grow_done
        shr     $12, %eax
        mov     %eax, grow_pages
        cmpb    $DX_MEM_VCPI, mem_kind
        je      vcpi_grow
        cmpb    $DX_MEM_XMS, mem_kind
        jne     grow_done
        movl    $xms_grow, rm_cont
        jmp     pm_to_rm

vcpi_grow:
        mov     $FLAT, %bx
        mov     %bx, %es
1:      cmpl    $0, grow_pages
        je      grow_done
        cmpl    $PT_HEAP_ENTRIES, vcpi_pages
        jae     grow_done
        mov     $0xDE04, %eax
        call    vcpi_call
        test    %ah, %ah
        jnz     grow_done
        and     $0xFFFFF000, %edx
        or      $7, %edx
        mov     vcpi_pages, %ebx
        mov     pd_linear, %edi
        mov     %edx, %es:0x2000(%edi,%ebx,4)
        incl    vcpi_pages
        addl    $4, held_kb
        addl    $0x1000, heap_size
        decl    grow_pages
        jmp     1b

grow_done:
        lss     image_esp, %esp
        mov     $FLAT, %bx
        mov     %bx, %es
        mov     image_linear, %edi
        mov     heap_linear, %eax
        add     heap_size, %eax
        sub     %edi, %eax
        mov     %eax, %es:DXH_HEAP_END(%edi)
        mov     %eax, 44(%esp)          // the EAX popal restores
        SERVICE_RETURN

        .code16
// In real mode: a block of at least HEAP_STEP_KB, kept when it lies right
// behind the heap.
xms_grow:
        mov     grow_pages, %eax
        shl     $2, %eax
        cmp     $HEAP_STEP_KB, %eax
        jae     1f
        mov     $HEAP_STEP_KB, %eax
1:      mov     held_kb, %ecx
        add     %eax, %ecx
        cmp     $HEAP_MAX_KB, %ecx
        ja      9f
        movzwl  xms_blocks, %ebx
        cmp     $XMS_BLOCKS, %ebx
        jae     9f
        mov     %ax, %dx
        mov     %eax, grow_pages        // now the KB asked for
        mov     $0x09, %ah
        lcallw  *xms_entry
        cmp     $1, %ax
        jne     9f
        mov     %dx, %si
        mov     $0x0C, %ah
        lcallw  *xms_entry
        cmp     $1, %ax
        jne     8f
        shl     $16, %edx
        mov     %bx, %dx
        mov     heap_linear, %eax
        add     heap_size, %eax
        cmp     %eax, %edx
        jne     7f
        movzwl  xms_blocks, %ebx
        shl     $1, %bx
        mov     %si, xms_extra(%bx)
        incw    xms_blocks
        mov     grow_pages, %eax
        add     %eax, held_kb
        shl     $10, %eax
        add     %eax, heap_size
        jmp     9f
7:      mov     %si, %dx
        mov     $0x0D, %ah
        lcallw  *xms_entry
8:      mov     %si, %dx
        mov     $0x0A, %ah
        lcallw  *xms_entry
9:      cli
        movl    $grow_done, pm_cont
        jmp     rm_to_pm
        .code32

// Every vector: push its number, then the common entry.
vector_entries:
        .set    vec, 0
        .rept   256
        .byte   0x68
        .long   vec
        .byte   0xE9
        .long   vector_common - (. + 4)
        .set    vec, vec + 1
        .endr

vector_common:
        pushal
        push    %ds
        push    %es
        push    %fs
        push    %gs
        mov     $KDATA, %ax
        mov     %ax, %ds
        mov     48(%esp), %esi          // the vector
        // NMI belongs to the real-mode handler (parity errors and the like).
        mov     $2, %edx
        cmp     %edx, %esi
        je      reflect
        movzbl  pic_master, %ecx
        mov     %esi, %edx
        sub     %ecx, %edx
        cmp     $8, %edx
        jb      1f
        movzbl  pic_slave, %ecx
        mov     %esi, %edx
        sub     %ecx, %edx
        cmp     $8, %edx
        jae     exception
        add     $0x70, %edx
        jmp     reflect
        // A master vector below 32 is an IRQ only while the master has it
        // in service (IRQ 7 also when spurious: exception 15 never comes).
1:      cmp     $32, %esi
        jae     2f
        cmp     $7, %edx
        je      2f
        mov     $0x0B, %al
        out     %al, $0x20
        in      $0x20, %al
        mov     %al, %bl
        mov     $0x0A, %al
        out     %al, $0x20
        movzbl  %bl, %ebx
        bt      %edx, %ebx
        jnc     exception
2:      add     $8, %edx
reflect:
        mov     %edx, rm_vector
        mov     %esp, image_esp
        mov     %ss, image_ss
        movl    $reflect_real, rm_cont
        jmp     pm_to_rm
        .code16
reflect_real:
        call    rm_call_vector
        cli
        movl    $reflect_back, pm_cont
        jmp     rm_to_pm
        .code32
reflect_back:
        lss     image_esp, %esp
        pop     %gs
        pop     %fs
        pop     %es
        pop     %ds
        popal
        add     $4, %esp
        iretl

// A processor exception: a short dump, then out with status 255.
exception:
        mov     $KDATA, %ax
        mov     %ax, %es
        mov     %esp, %ebp
        mov     $dump_text, %edi
        mov     $txt_exc, %esi
        call    put_str
        mov     48(%ebp), %eax
        mov     $2, %ecx
        call    put_hex
        // Exceptions 8, 10-14 and 17 push an error code.
        xor     %ebx, %ebx
        mov     48(%ebp), %eax
        cmp     $8, %eax
        je      1f
        cmp     $17, %eax
        je      1f
        cmp     $10, %eax
        jb      2f
        cmp     $14, %eax
        ja      2f
1:      mov     $4, %ebx
        // EIP, CS, EFLAGS follow; the frame is on the stack segment.
2:      mov     $txt_at, %esi
        call    put_str
        mov     56(%ebp,%ebx), %eax
        mov     $4, %ecx
        call    put_hex
        mov     $':', %al
        stosb
        mov     52(%ebp,%ebx), %eax
        mov     $8, %ecx
        call    put_hex
        test    %ebx, %ebx
        jz      3f
        mov     $txt_err, %esi
        call    put_str
        mov     52(%ebp), %eax
        mov     $8, %ecx
        call    put_hex
3:      mov     $txt_regs, %esi
        // pushal order from the top: EDI ESI EBP ESP EBX EDX ECX EAX
        mov     $regs_order, %ecx
4:      movzbl  (%ecx), %eax
        cmp     $0xFF, %al
        je      5f
        push    %ecx
        call    put_str
        mov     (%esp), %ecx
        movzbl  (%ecx), %eax
        mov     16(%ebp,%eax,4), %eax
        mov     $8, %ecx
        call    put_hex
        pop     %ecx
        inc     %ecx
        jmp     4b
5:      mov     $txt_flags, %esi
        call    put_str
        mov     60(%ebp,%ebx), %eax
        mov     $8, %ecx
        call    put_hex
        mov     $txt_end, %esi
        call    put_str
        sub     $dump_text, %edi
        mov     %di, dump_length
        movb    $255, exit_status
        call    vcpi_release
        movl    $rm_dump_exit, rm_cont
        jmp     pm_to_rm

// Copies the NUL-terminated text at ESI to EDI; ESI ends past the NUL.
put_str:
        lodsb
        test    %al, %al
        jz      1f
        stosb
        jmp     put_str
1:      ret

// ECX hex digits of EAX to EDI.
put_hex:
        push    %edx
        mov     %eax, %edx
        mov     %ecx, %eax
        shl     $2, %eax
        push    %ecx
        mov     $32, %ecx
        sub     %eax, %ecx
        shl     %cl, %edx
        pop     %ecx
1:      rol     $4, %edx
        mov     %edx, %eax
        and     $15, %eax
        mov     hex_digits(%eax), %al
        stosb
        loop    1b
        pop     %edx
        ret

        .code16
// Runs the real-mode interrupt rm_vector with the registers of rm_regs,
// IF on, and stores what it returns.
rm_call_regs:
        call    rm_load_vector
        mov     rm_regs + DXR_ES, %ax
        mov     %ax, %es
        pushw   rm_regs + DXR_DS
        mov     rm_regs + DXR_EAX, %eax
        mov     rm_regs + DXR_EBX, %ebx
        mov     rm_regs + DXR_ECX, %ecx
        mov     rm_regs + DXR_EDX, %edx
        mov     rm_regs + DXR_ESI, %esi
        mov     rm_regs + DXR_EDI, %edi
        mov     rm_regs + DXR_EBP, %ebp
        pop     %ds
        sti
        pushfw
        lcallw  *%cs:rm_target
        cli
        mov     %eax, %cs:rm_regs + DXR_EAX
        mov     %ebx, %cs:rm_regs + DXR_EBX
        mov     %ecx, %cs:rm_regs + DXR_ECX
        mov     %edx, %cs:rm_regs + DXR_EDX
        mov     %esi, %cs:rm_regs + DXR_ESI
        mov     %edi, %cs:rm_regs + DXR_EDI
        mov     %ebp, %cs:rm_regs + DXR_EBP
        pushfw
        popw    %cs:rm_regs + DXR_FLAGS
        mov     %ds, %cs:rm_regs + DXR_DS
        mov     %es, %cs:rm_regs + DXR_ES
        push    %cs
        pop     %ds
        push    %cs
        pop     %es
        ret

// An interrupt as the hardware would raise it: IF off, registers kept.
rm_call_vector:
        call    rm_load_vector
        pushfw
        lcallw  *rm_target
        push    %cs
        pop     %ds
        push    %cs
        pop     %es
        ret

rm_load_vector:
        push    %ds
        mov     %cs:rm_vector, %bx
        shl     $2, %bx
        xor     %ax, %ax
        mov     %ax, %ds
        mov     (%bx), %eax
        pop     %ds
        mov     %eax, rm_target
        ret

// Ctrl-Break. For us it is counted and the call goes on: the image acts on
// it when the call is back, and ends the way it chooses. While a child runs
// (another program's PSP is current) it ends the child, as DOS's own
// handler would, and we go on.
int23_handler:
        push    %ax
        push    %bx
        mov     $0x62, %ah
        int     $0x21
        cmp     %cs:psp_seg, %bx
        pop     %bx
        pop     %ax
        jne     1f
        incw    %cs:break_count
        iretw
1:      mov     $0x4C00, %ax
        int     $0x21

int24_handler:
        incw    %cs:crit_record + DXC_COUNT
        mov     %ax, %cs:crit_record + DXC_AX
        mov     %di, %cs:crit_record + DXC_DI
        mov     $3, %al
        iretw

rm_dump_exit:
        // The image's real-mode hooks go first, so the dump reaches DOS.
        call    put_back_vectors
        sti
        mov     $0x4000, %ax
        mov     $2, %bx
        mov     dump_length, %cx
        mov     $dump_text, %dx
        int     $0x21
// Puts back everything, last taken first, and ends with exit_status.
rm_cleanup_exit:
        sti
        push    %cs
        pop     %ds
        call    put_back_vectors
        cmpl    $0, old_int15
        je      1f
        push    %ds
        mov     $0x2515, %ax
        lds     old_int15, %dx
        int     $0x21
        pop     %ds
        movl    $0, old_int15
1:      cmpw    $0, xms_blocks
        je      6f
        decw    xms_blocks
        movzwl  xms_blocks, %ebx
        shl     $1, %bx
        mov     xms_extra(%bx), %dx
        push    %dx
        mov     $0x0D, %ah
        lcallw  *xms_entry
        pop     %dx
        mov     $0x0A, %ah
        lcallw  *xms_entry
        jmp     1b
6:      cmpw    $0, xms_handle
        je      2f
        mov     $0x0D, %ah
        mov     xms_handle, %dx
        lcallw  *xms_entry
        mov     $0x0A, %ah
        mov     xms_handle, %dx
        lcallw  *xms_entry
        movw    $0, xms_handle
2:      cmpl    $0, vcpi_pages
        je      4f
        push    %es
        mov     pd_linear, %eax
        add     $0x2000, %eax
        shr     $4, %eax
        mov     %ax, %es
        xor     %di, %di
3:      mov     %es:(%di), %edx
        and     $0xFFFFF000, %edx
        mov     $0xDE05, %ax
        int     $0x67
        add     $4, %di
        decl    vcpi_pages
        jnz     3b
        pop     %es
4:      push    %es
        mov     conv_heap_seg, %ax
        call    free_block
        movw    $0, conv_heap_seg
        // A transfer buffer in our own block is no block of its own.
        cmpb    $0, image_moved
        jne     5f
        mov     xfer_seg, %ax
        call    free_block
5:      movw    $0, xfer_seg
        mov     pt_block_seg, %ax
        call    free_block
        movw    $0, pt_block_seg
        pop     %es
        call    a20_restore
        mov     exit_status, %al
        mov     $0x4C, %ah
        int     $0x21

// The vectors of restore_record as they were before the image set them:
// the hooks they point at live in blocks that DOS frees at the end.
put_back_vectors:
        push    %es
        xor     %ax, %ax
        mov     %ax, %es
        mov     $restore_record, %si
        mov     $DXV_SLOTS, %cx
1:      mov     (%si), %bx
        test    %bx, %bx
        jz      2f
        dec     %bx
        shl     $2, %bx
        mov     2(%si), %eax
        cli
        mov     %eax, %es:(%bx)
        sti
        movw    $0, (%si)
2:      add     $DXV_ENTRY_SIZE, %si
        loop    1b
        pop     %es
        ret

free_block:
        test    %ax, %ax
        jz      1f
        mov     %ax, %es
        mov     $0x49, %ah
        int     $0x21
1:      ret

// ---------------------------------------------------------------- data
        .section .rodata
msg_damaged:    .ascii "This program's file is damaged.\r\n$"
msg_memory:     .ascii "Not enough memory to run this program.\r\n$"
msg_a20:        .ascii "The A20 line cannot be switched on.\r\n$"
msg_v86:        .ascii "This program needs real-mode DOS or a VCPI memory manager.\r\n$"
msg_dpmi:       .ascii "This program cannot run under a DPMI host; start it from plain DOS.\r\n$"
txt_exc:        .asciz "Processor exception "
txt_at:         .asciz " at "
txt_err:        .asciz " error "
txt_regs:       .asciz "\r\nEAX=\0 EBX=\0 ECX=\0 EDX=\0\r\nESI=\0 EDI=\0 EBP=\0 ESP="
txt_flags:      .asciz " EFLAGS="
txt_end:        .asciz "\r\n"
// pushal slots (from the lowest address) for EAX EBX ECX EDX ESI EDI EBP ESP
regs_order:     .byte 7, 4, 6, 5, 1, 0, 2, 3, 0xFF
hex_digits:     .ascii "0123456789ABCDEF"
// Descriptors: selector, base (0 zero, 1 image, 2 stub, 3 our TSS), limit,
// flags and access.
desc_table:
        .word ICODE, 1
        .long 0xFFFFF
        .word 0xC09A
        .word IDATA, 1
        .long 0xFFFFF
        .word 0xC092
        .word KCODE, 2
        .long 0xFFFF
        .word 0x409A
        .word KDATA, 2
        .long 0xFFFFF
        .word 0xC092
        .word FLAT, 0
        .long 0xFFFFF
        .word 0xC092
        .word CODE16, 2
        .long 0xFFFF
        .word 0x009A
        .word DATA16, 2
        .long 0xFFFF
        .word 0x0092
        .word TSS_SEL, 3
        .long 0x67
        .word 0x0089
desc_table_end:

        .data
        .balign 8
gdt:            .fill GDT_SIZE, 1, 0
idt:            .fill 2048, 1, 0
gdtr:           .word 0
                .long 0
                .word 0
pm_idtr:        .word 0
                .long 0
                .word 0
rm_idtr:        .word 0x3FF
                .long 0
                .word 0
vcpi_switch:    .fill 24, 1, 0
vcpi_entry:     .long 0
                .word 0
                .word 0
vcpi_cr3:       .long 0
vcpi_pages:     .long 0
start_kb:       .long 0
held_kb:        .long 0
grow_pages:     .long 0
vcpi_esp:       .long 0
pt_next:        .long 0
pt_pages:       .fill 4, 4, 0
xms_before:     .long 0
pd_linear:      .long 0
stub_linear:    .long 0
image_linear:   .long 0
old_image_linear: .long 0
image_entry:    .long 0
image_stack:    .long 0
heap_linear:    .long 0
heap_size:      .long 0
image_esp:      .long 0
image_ss:       .word 0
                .word 0
regs_linear:    .long 0
rm_vector:      .long 0
rm_target:      .long 0
pm_cont:        .long 0
rm_cont:        .long 0
xms_entry:      .long 0
old_int15:      .long 0
rm_regs:        .fill DXR_SIZE, 1, 0
crit_record:    .fill 6, 1, 0
restore_record: .fill DXV_SLOTS * DXV_ENTRY_SIZE, 1, 0
stub_seg:       .word 0
psp_seg:        .word 0
env_seg:        .word 0
xfer_seg:       .word 0
conv_heap_seg:  .word 0
pt_block_seg:   .word 0
xms_handle:     .word 0
xms_blocks:     .word 0
xms_extra:      .fill XMS_BLOCKS, 2, 0
break_count:    .word 0
bios_ext_kb:    .word 0
bios_ext_left:  .word 0
bios_before:    .word 0
ems_before:     .word 0
dump_length:    .word 0
mode:           .byte 0
mem_kind:       .byte 0
a20_by:         .byte 0
image_moved:    .byte 0
tables_moved:   .byte 0
exit_status:    .byte 0
pic_master:     .byte 0x08
pic_slave:      .byte 0x70
                .balign 4
tss:            .fill 104, 1, 0
dump_text:      .fill 200, 1, 0
                .balign 16
rm_stack:       .fill 4096, 1, 0
        .globl rm_stack_top
rm_stack_top:

        .section .note.GNU-stack,"",@progbits
