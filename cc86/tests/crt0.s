# Start-up of the test programs as .COM files. In the medium model all
# code is still in the one segment: the .farseg table is linked into the
# image and each segment word it names is set to CS here.
	.code16
	.arch i8086
	.section .text.crt0,"ax",@progbits
	.globl _start
_start:
	cld
.ifdef MEDIUM
	movw $__farseg_start, %si
1:	cmpw $__farseg_end, %si
	jae 2f
	movw (%si), %bx
	movw %cs, (%bx)
	addw $8, %si
	jmp 1b
2:
.endif
	movw $__bss_start, %di
	movw $__bss_end, %cx
	subw %di, %cx
	xorw %ax, %ax
	pushw %ds
	popw %es
	rep stosb
.ifdef MEDIUM
	pushw %cs
.endif
	call main
	movb $0x4c, %ah
	int $0x21

	.globl putch
putch:
	movb %al, %dl
	movb $2, %ah
	int $0x21
.ifdef MEDIUM
	lret
.else
	ret
.endif
	.section .note.GNU-stack,"",@progbits
