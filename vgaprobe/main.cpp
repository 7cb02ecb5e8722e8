#include "platform/pc/machine.h"
static int vgaprobe_main(int, char**) { return 0; }
int main(int argc, char** argv) { return platform_main(argc, argv, vgaprobe_main); }
