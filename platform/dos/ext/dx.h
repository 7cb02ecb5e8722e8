// The 32-bit image's view of the extender: real-mode interrupts with given
// registers, the transfer buffer below 1 MB, real-mode memory, the exit.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "platform/dos/ext/layout.h"

struct DxRegs {
  uint32_t eax, ebx, ecx, edx, esi, edi, ebp;
  uint16_t ds, es, flags, pad;
};
static_assert(sizeof(DxRegs) == DXR_SIZE);

struct DxHeader {
  char magic[4];
  uint32_t entry, fileEnd, memEnd;
  uint32_t imageBase, heapStart, heapEnd, stackTop;
  uint32_t xferLinear;
  uint16_t xferSeg, xferSize, pspSeg, envSeg;
  uint32_t rmIntOff;
  uint16_t rmIntSel, pad1;
  uint32_t exitOff;
  uint16_t exitSel, pad2;
  uint8_t mode, memKind;
  uint16_t critRecord;
  uint32_t stubLinear;
  uint16_t restoreRecord;
  uint16_t breakRecord;
  uint32_t growOff;
  uint16_t growSel, pad3;
  uint32_t xmsKB;
  uint16_t biosKB, emsPages;
};
static_assert(sizeof(DxHeader) == DXH_SIZE);
static_assert(offsetof(DxHeader, xferSeg) == DXH_XFER_SEG);
static_assert(offsetof(DxHeader, rmIntOff) == DXH_RMINT);
static_assert(offsetof(DxHeader, exitOff) == DXH_EXIT);
static_assert(offsetof(DxHeader, mode) == DXH_MODE);
static_assert(offsetof(DxHeader, stubLinear) == DXH_STUB_LINEAR);
static_assert(offsetof(DxHeader, restoreRecord) == DXH_RESTORE);
static_assert(offsetof(DxHeader, breakRecord) == DXH_BREAK);
static_assert(offsetof(DxHeader, growOff) == DXH_GROW);
static_assert(offsetof(DxHeader, xmsKB) == DXH_XMS_KB);
static_assert(offsetof(DxHeader, emsPages) == DXH_EMS_PAGES);

extern "C" {
extern DxHeader __dx_header;
// Runs real-mode INT vector with regs (in and out); IF is on meanwhile.
void dx_int(int vector, DxRegs* regs);
[[noreturn]] void dx_exit(int status);
// Asks for BYTES more heap past __dx_header.heapEnd; returns the heap's end
// then (the same when no more memory comes).
uint32_t dx_grow(uint32_t bytes);
// The C++ entry, called once by the startup code.
void dx_start();
}

constexpr uint16_t kCarry = 0x0001;

// Real-mode memory seen from the image (the data selector wraps at 4 GB).
inline void* dx_linear_ptr(uint32_t linear) {
  return reinterpret_cast<void*>(uintptr_t(linear - __dx_header.imageBase));
}
inline void* dx_real_ptr(uint16_t segment, uint16_t offset) {
  return dx_linear_ptr(uint32_t(segment) * 16 + offset);
}
inline uint8_t* dx_xfer() { return static_cast<uint8_t*>(dx_linear_ptr(__dx_header.xferLinear)); }
