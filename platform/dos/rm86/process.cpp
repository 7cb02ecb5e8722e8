// Process services of a small real-mode program (VGAPROBE.COM): exit and
// the entry from its C library's start-up.
#include "platform/process.h"

#include <stdlib.h>

#include "platform/dos/entry.h"

[[noreturn]] void end_process(int status) { exit(status); }

// No exit hooks here: the table is always full.
int register_exit_hook(void (*)()) { return -1; }

extern "C" int main(int argc, char** argv) { return dos_program_main(argc, argv); }
