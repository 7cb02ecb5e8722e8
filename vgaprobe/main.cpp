// vgaprobe on the emulated PC.
#include "platform/process.h"
#include "vgaprobe/report.h"

int main(int argc, char** argv) { return platform_main(argc, argv, vgaprobe_main); }
