#include "platform/pc/dos/dos_state.h"
#include "platform/pc/machine.h"
namespace pc {
void init_dos(Machine& m) { m.dos = std::make_unique<DosState>(); }
}
