// The three-line report of vgaprobe.
#pragma once

// Runs the detection once and prints the chipset, the video memory and the
// version of the SVGA support on standard output. Arguments are ignored.
int vgaprobe_main(int argc, char** argv);
