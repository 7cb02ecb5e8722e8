/*
 * Starts the program by handing install_main to the platform layer.
 */
#include "platform/process.h"

int install_main(int argc, char** argv);

int main(int argc, char** argv) { return platform_main(argc, argv, install_main); }
