// What the extender stub and the 32-bit image agree on: the image header
// the stub fills in before the first instruction of the image runs, the
// register block of a real-mode interrupt and the selectors. Included by
// the assembler (offsets only) and by C++.
#pragma once

// Image header, at offset 0 of the image.
#define DXH_MAGIC 0          // "DX32"
#define DXH_ENTRY 4          // offset of the entry point
#define DXH_FILE_END 8       // bytes of the image in the file
#define DXH_MEM_END 12       // end of the zeroed data
#define DXH_IMAGE_BASE 16    // linear address of offset 0
#define DXH_HEAP_START 20    // heap, image offsets; the stack lies below it
#define DXH_HEAP_END 24      // moves up as the heap grows
#define DXH_STACK_TOP 28     // initial ESP
#define DXH_XFER_LINEAR 32   // transfer buffer below 1 MB
#define DXH_XFER_SEG 36      // its segment (word) and size in bytes (word)
#define DXH_XFER_SIZE 38
#define DXH_PSP_SEG 40       // word
#define DXH_ENV_SEG 42       // word
#define DXH_RMINT 44         // far entry (offset dword, selector word) of the real-mode call
#define DXH_EXIT 52          // far entry of the exit
#define DXH_MODE 60          // byte: 1 raw, 2 VCPI
#define DXH_MEM_KIND 61      // byte: 1 XMS, 2 VCPI pages, 3 BIOS extended, 4 conventional
#define DXH_CRIT 62          // word: real-mode offset in the stub of the critical-error record
#define DXH_STUB_LINEAR 64   // linear address of the stub's segment
#define DXH_RESTORE 68       // word: real-mode offset in the stub of the vectors to put back at the end
#define DXH_BREAK 70         // word: real-mode offset in the stub of the Ctrl-Break count (word)
#define DXH_GROW 72          // far entry of the heap's growth: EAX bytes wanted past the heap's end
// The machine's memory before the extender took any: free XMS in KB
// (dword), the BIOS's extended memory in KB and free EMS pages (words).
#define DXH_XMS_KB 80
#define DXH_BIOS_KB 84
#define DXH_EMS_PAGES 86
#define DXH_SIZE 88

#define DX_MODE_RAW 1
#define DX_MODE_VCPI 2
#define DX_MEM_XMS 1
#define DX_MEM_VCPI 2
#define DX_MEM_BIOS 3
#define DX_MEM_CONVENTIONAL 4

// Register block of a real-mode interrupt (DxRegs).
#define DXR_EAX 0
#define DXR_EBX 4
#define DXR_ECX 8
#define DXR_EDX 12
#define DXR_ESI 16
#define DXR_EDI 20
#define DXR_EBP 24
#define DXR_DS 28
#define DXR_ES 30
#define DXR_FLAGS 32
#define DXR_SIZE 36

// Real-mode vectors the image took over, put back by every way out (the
// exit, a processor exception, Ctrl-Break) before DOS frees the image's
// blocks: DXV_SLOTS entries of the vector number plus one (word, 0 for a
// free entry) and the vector's value before (segment:offset).
#define DXV_SLOTS 4
#define DXV_ENTRY_SIZE 6

// Critical-error record in the stub (INT 24h): count (word), AX, DI.
#define DXC_COUNT 0
#define DXC_AX 2
#define DXC_DI 4
