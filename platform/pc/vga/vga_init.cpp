/*
 * Sets up nothing and answers every video BIOS call with false.
 */
#include "platform/pc/vga/vga_card.h"
#include "platform/pc/machine.h"
namespace pc {
void init_vga(Machine&) {}
}
namespace pc {
bool vga_bios(Machine&, Regs&) { return false; }
}
