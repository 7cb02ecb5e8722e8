// vgaprobe as a real DOS program (VGAPROBE.COM).
#include "platform/dos/entry.h"
#include "vgaprobe/report.h"

int dos_program_main(int argc, char** argv) { return vgaprobe_main(argc, argv); }
