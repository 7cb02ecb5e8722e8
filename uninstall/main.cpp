/*
 * Hands the command line to uninstall_main through platform_main and returns its result.
 */
#include "platform/process.h"
#include "uninstall/uninstall_main.h"

int main(int argc, char** argv) { return platform_main(argc, argv, uninstall_main); }
