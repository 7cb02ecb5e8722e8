// SVGA chipset detection and video memory sizing. Freestanding: this is
// built both for the emulated PC and as a real DOS program.
#pragma once
#include <stdint.h>

#include "platform/svga_chips.h"

constexpr int kChipsetCount = svga::kChipCount;

// Chipset names by detection code; entry 25 is never returned.
extern const char* const chipsetNames[kChipsetCount];

// Kilobytes of video memory found by the last detect_svga; 0 at start.
extern uint16_t videoMemoryKB;
// Index port of the ATI extended registers (data port is the next one).
extern uint16_t atiExtendedPort;

// Probes the adapter and returns the chipset code (0 = not determined),
// setting videoMemoryKB. Leaves some extended registers unlocked.
int detect_svga();
