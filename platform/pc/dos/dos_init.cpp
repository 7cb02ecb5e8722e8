#include "platform/pc/dos/dos_state.h"
#include "platform/pc/machine.h"
namespace pc {
void init_dos(Machine& m) { m.dos = std::make_unique<DosState>(); }
}
namespace pc {
void disk_swap(Machine&, char) {}
void disk_eject(Machine&, char) {}
void disk_insert(Machine&, char, int) {}
}
