// Every chipset code with each memory size its reading can give: shared by
// the in-process detection tests and the runs through dosrun.
#pragma once
#include <vector>

#include "platform/pc/machine.h"
#include "platform/pc/vga/vga_card.h"

struct ChipSizes {
  int code;
  std::vector<int> sizesKB;
};

// From the chip list, which the emulated card builds its memory from: each
// size must come back from vgaprobe's reading.
inline std::vector<ChipSizes> every_chip_size() {
  std::vector<ChipSizes> chips;
  for (const pc::MachineChip& c : pc::machine_chips()) {
    int n = 0;
    const int* kb = pc::vga_memory_sizes(c.code, &n);
    chips.push_back({c.code, std::vector<int>(kb, kb + n)});
  }
  return chips;
}
inline const std::vector<ChipSizes> kChips = every_chip_size();
