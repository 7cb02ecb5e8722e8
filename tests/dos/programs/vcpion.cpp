// VCPION.COM: puts DOSBox (with ems=true) into virtual-8086 mode under its
// own VCPI server, the setting of a memory manager such as a DOS user has:
// programs started afterwards find the processor in virtual-8086 mode and
// VCPI answering. Status 1 when DOSBox has no VCPI server.
#include "platform/dos/entry.h"
#include "platform/process.h"

extern "C" int vcpi_enter_v86();

int dos_program_main(int, char**) {
  if (vcpi_enter_v86() != 0) {
    write_stdout("VCPION: no VCPI server\n");
    return 1;
  }
  return 0;
}
