// Helpers of the 32-bit DOS back end: real-mode calls with the critical-
// error check, paths and data through the transfer buffer, and far calls
// into real-mode code (the XMS driver, the restart entry).
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "platform/dos/ext/dx.h"

namespace dosx {

// Offsets inside the transfer buffer: two paths, then the data area.
constexpr uint16_t kPath1 = 0x000;
constexpr uint16_t kPath2 = 0x080;
constexpr uint16_t kDta = 0x100;
constexpr uint16_t kThunk = 0x180;
constexpr uint16_t kData = 0x200;

inline uint16_t data_room() { return uint16_t(__dx_header.xferSize - kData); }
inline uint8_t* xfer(uint16_t at) { return dx_xfer() + at; }

// INT 21h: 0, or the DOS error code when the carry comes back set. A
// critical error during the call reaches the program's INT 24h handler.
int dos_call(DxRegs& r);
// Any real-mode interrupt (no error check).
inline void real_int(int vector, DxRegs& r) { dx_int(vector, &r); }
// A DOS path into the transfer buffer at the offset; false when too long.
bool put_path(const char* path, uint16_t at);
// Calls a real-mode far entry with the registers (a thunk in the transfer
// buffer behind a spare interrupt vector).
void far_call(uint16_t segment, uint16_t offset, DxRegs& r);
// Runs the INT 24h handler the program set, once per critical error the
// stub recorded.
void deliver_critical_errors();
// Forgets the critical errors recorded so far (a child program's own).
void drop_critical_errors();
// Runs the INT 23h handler the program set when Ctrl-Break came since the
// last call (without one the program ends with status 1). dos_call does
// it; so must the other calls that may meet Ctrl-Break (key reads).
void deliver_break();
// Has the extender put real-mode vector `vector` back to `before` should
// the program end while it is taken over, by a processor exception too;
// false when its table is full. forget_vector: it is back in place.
bool restore_vector_at_end(uint8_t vector, uint32_t before);
void forget_vector(uint8_t vector);

}  // namespace dosx
