// The behaviour of each SVGA chip family on the emulated card, one
// VgaFamilyModel per family of platform/svga_chips.h, and the card built
// as the machine description asks (init_vga). The card (vga_card.cpp)
// does the rest, the same for every family.
#pragma once
#include <cstdint>

#include "platform/pc/vga/vga_card.h"

namespace pc {

// The model of the chip's family (an empty one for a code that names no chip).
const VgaFamilyModel& vga_family_model(int chip);

// log2(kb / 256) for the power-of-two sizes.
uint8_t vga_size_shift(int kb);

}  // namespace pc
