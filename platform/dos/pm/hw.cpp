// Ports, real-mode memory, the video BIOS and the interrupt table of the
// 32-bit image.
#include "platform/hw.h"

#include <string.h>

#include "platform/dos/pm/real.h"
#include "platform/interrupts.h"

#include "platform/dos/port_io.inc"

// Gives access to real-mode memory by segment and offset, and to interrupts through Regs. Each
// call is copied into a DxRegs, issued through the extender and copied back, with data behind
// regs.buffer carried through the transfer buffer. g_vectors holds the program's own handlers:
// call_interrupt() asks get_vector() for one and otherwise falls back to real_call().
uint8_t mem_read8(uint16_t segment, uint16_t offset) {
  return *static_cast<volatile uint8_t*>(dx_real_ptr(segment, offset));
}

uint16_t mem_read16(uint16_t segment, uint16_t offset) {
  // The offset wraps within its segment, so a word at FFFFh takes its high byte from offset 0.
  return uint16_t(mem_read8(segment, offset) | (mem_read8(segment, uint16_t(offset + 1)) << 8));
}

void mem_write8(uint16_t segment, uint16_t offset, uint8_t value) {
  *static_cast<volatile uint8_t*>(dx_real_ptr(segment, offset)) = value;
}

namespace {

// Bytes at ES:DX / ES:DI that the video BIOS reads (in) or fills (out).
void buffer_size(const Regs& regs, uint16_t* in, uint16_t* out) {
  *in = *out = 0;
  // 17 bytes are the 16 palette registers and the border colour. DAC blocks take 3 bytes per
  // register, so a CX of 256 means 768.
  switch (regs.ax) {
    case 0x1002: *in = 17; break;
    case 0x1009: *out = 17; break;
    case 0x1012: *in = uint16_t(regs.cx * 3); break;
    case 0x1017: *out = uint16_t(regs.cx * 3); break;
    case 0x1B00: *out = 64; break;
  }
  if (*in > dosx::data_room()) *in = dosx::data_room();
  if (*out > dosx::data_room()) *out = dosx::data_room();
}

void to_dx(const Regs& regs, DxRegs& r) {
  r.eax = regs.ax, r.ebx = regs.bx, r.ecx = regs.cx, r.edx = regs.dx;
  r.esi = regs.si, r.edi = regs.di, r.ebp = regs.bp;
  r.ds = regs.ds, r.es = regs.es;
}

void from_dx(const DxRegs& r, Regs& regs) {
  regs.ax = uint16_t(r.eax), regs.bx = uint16_t(r.ebx), regs.cx = uint16_t(r.ecx), regs.dx = uint16_t(r.edx);
  regs.si = uint16_t(r.esi), regs.di = uint16_t(r.edi), regs.bp = uint16_t(r.ebp);
  regs.ds = r.ds, regs.es = r.es;
  regs.flags = r.flags;
}

InterruptHandler g_vectors[256];

}  // namespace

void video_bios(Regs& regs) {
  DxRegs r{};
  to_dx(regs, r);
  uint16_t in = 0, out = 0;
  if (regs.buffer) {
    buffer_size(regs, &in, &out);
    memcpy(dosx::xfer(dosx::kData), regs.buffer, in);
    r.es = __dx_header.xferSeg;
    // The palette calls read ES:DX and the state call 1B00h fills ES:DI, so both are pointed at
    // the buffer. For functions outside the list DX is an ordinary operand and gets its value
    // back.
    r.edx = r.edi = dosx::kData;
    if (regs.ax != 0x1B00 && regs.ax != 0x1017 && regs.ax != 0x1009 && regs.ax != 0x1002 && regs.ax != 0x1012)
      r.edx = regs.dx;
  }
  dx_int(0x10, &r);
  void* buffer = regs.buffer;
  from_dx(r, regs);
  regs.buffer = buffer;
  if (buffer) memcpy(buffer, dosx::xfer(dosx::kData), out);
}

// The memory clobber keeps the compiler from moving memory accesses across the switch. Nothing
// counts nesting, so one enable ends any number of disables.
void interrupts_disable() { asm volatile("cli" : : : "memory"); }
void interrupts_enable() { asm volatile("sti" : : : "memory"); }

namespace {

void real_call(uint8_t number, Regs& regs) {
  DxRegs r{};
  to_dx(regs, r);
  void* buffer = regs.buffer;
  if (buffer && number == 0x21 && (regs.ah() == 0x40 || regs.ah() == 0x09)) {
    // Function 40h has its length in CX; the text for 09h is measured up to its NUL.
    size_t n = regs.ah() == 0x40 ? regs.cx : strnlen(static_cast<const char*>(buffer), dosx::data_room() - 1) + 1;
    if (n > dosx::data_room()) n = dosx::data_room();
    memcpy(dosx::xfer(dosx::kData), buffer, n);
    r.ds = __dx_header.xferSeg;
    r.edx = dosx::kData;
  }
  if (number == 0x21)
    dosx::dos_call(r);
  else
    dx_int(number, &r);
  from_dx(r, regs);
  regs.buffer = buffer;
}

void real_video(Regs& regs) { real_call(0x10, regs); }
void real_keyboard(Regs& regs) { real_call(0x16, regs); }
void real_dos(Regs& regs) { real_call(0x21, regs); }

}  // namespace

// The program's own handlers: INT 24h runs for each critical error the
// stub's real-mode handler recorded; others are reached through
// call_interrupt. An unset vector of the video BIOS, the keyboard BIOS or
// DOS passes the call on to real mode.
InterruptHandler get_vector(uint8_t number) {
  // A handler set by the program wins. For the three interrupts below the result is never null, so
  // a new handler can keep the previous one and call it.
  if (g_vectors[number]) return g_vectors[number];
  switch (number) {
    case 0x10: return real_video;
    case 0x16: return real_keyboard;
    case 0x21: return real_dos;
    default: return nullptr;
  }
}

// Setting a null handler brings back the pass to real mode.
void set_vector(uint8_t number, InterruptHandler handler) { g_vectors[number] = handler; }

void call_interrupt(uint8_t number, Regs& regs) {
  InterruptHandler handler = get_vector(number);
  // INT 24h goes to real mode from here even when a handler is set.
  if (handler && number != 0x24)
    handler(regs);
  else
    real_call(number, regs);
}
