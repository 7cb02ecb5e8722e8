#include "platform/dos/pm/real.h"

#include <stdlib.h>
#include <string.h>

#include "platform/interrupts.h"

namespace dosx {

namespace {
// The stub's record: count, AX and DI of the last critical error.
uint16_t seenCriticalErrors = 0;
constexpr int kThunkVector = 0x66;

const uint16_t* critical_record() {
  return static_cast<const uint16_t*>(dx_linear_ptr(__dx_header.stubLinear + __dx_header.critRecord));
}
}  // namespace

void drop_critical_errors() { seenCriticalErrors = critical_record()[DXC_COUNT / 2]; }

void deliver_critical_errors() {
  const uint16_t* record = critical_record();
  uint16_t count = record[DXC_COUNT / 2];
  if (count == seenCriticalErrors) return;
  // Noted before the handler runs, so that a DOS call made by the handler does not deliver the
  // same error again.
  seenCriticalErrors = count;
  InterruptHandler handler = get_vector(0x24);
  if (!handler) return;
  Regs regs;
  regs.ax = record[DXC_AX / 2];
  regs.di = record[DXC_DI / 2];
  handler(regs);
}

namespace {
uint8_t* restore_entry(uint16_t tag) {
  uint8_t* table = static_cast<uint8_t*>(dx_linear_ptr(__dx_header.stubLinear + __dx_header.restoreRecord));
  for (int i = 0; i < DXV_SLOTS; ++i) {
    uint8_t* entry = table + i * DXV_ENTRY_SIZE;
    uint16_t held;
    memcpy(&held, entry, 2);
    if (held == tag) return entry;
  }
  return nullptr;
}
}  // namespace

bool restore_vector_at_end(uint8_t vector, uint32_t before) {
  // Tag 0 marks a free slot, so vector 0x24 is held as 0x25 and vector 0 as 1.
  uint16_t tag = uint16_t(vector + 1);
  uint8_t* entry = restore_entry(tag);
  if (!entry) entry = restore_entry(0);
  if (!entry) return false;
  // The value goes in before the tag, so a new slot never counts as taken while its value is
  // missing.
  memcpy(entry + 2, &before, 4);
  memcpy(entry, &tag, 2);
  return true;
}

void forget_vector(uint8_t vector) {
  if (uint8_t* entry = restore_entry(uint16_t(vector + 1))) memset(entry, 0, 2);
}

namespace {
uint16_t seenBreaks = 0;
bool inBreakHandler = false;
}  // namespace

// The stub counts each Ctrl-Break that comes while we run and lets the call
// go on; here the program's INT 23h handler hears of it, once, or without
// one the program ends with status 1.
void deliver_break() {
  uint16_t count = *static_cast<const uint16_t*>(dx_linear_ptr(__dx_header.stubLinear + __dx_header.breakRecord));
  if (count == seenBreaks || inBreakHandler) return;
  seenBreaks = count;
  InterruptHandler handler = get_vector(0x23);
  if (!handler) exit(1);
  inBreakHandler = true;
  Regs regs;
  handler(regs);
  inBreakHandler = false;
}

int dos_call(DxRegs& r) {
  dx_int(0x21, &r);
  deliver_critical_errors();
  deliver_break();
  return (r.flags & kCarry) ? int(r.eax & 0xFFFF) : 0;
}

bool put_path(const char* path, uint16_t at) {
  size_t n = strlen(path);
  // 127 characters and the NUL just fill the 0x80 bytes of a path slot.
  if (n >= 0x80) return false;
  memcpy(xfer(at), path, n + 1);
  return true;
}

void far_call(uint16_t segment, uint16_t offset, DxRegs& r) {
  uint8_t* code = xfer(kThunk);
  code[0] = 0x9A;  // call far segment:offset
  memcpy(code + 1, &offset, 2);
  memcpy(code + 3, &segment, 2);
  code[5] = 0xCF;  // iret
  uint32_t* ivt = static_cast<uint32_t*>(dx_real_ptr(0, 0));
  uint32_t saved = ivt[kThunkVector];
  ivt[kThunkVector] = uint32_t(__dx_header.xferSeg) << 16 | kThunk;
  dx_int(kThunkVector, &r);
  ivt[kThunkVector] = saved;
}

}  // namespace dosx
