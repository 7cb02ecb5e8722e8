// The entry point of install and the stages it is made of, apart so that
// tests can run them one by one.
#pragma once

#include "install/base/processor.h"

// The whole run; its result is the exit status.
int install_main(int argc, char** argv);
// Every module's run state back to its start: the script reader, LOCATE's
// cache, the state record, the keyword handler, the UI, the install loop,
// package expansion, the child console, the critical-error record and the
// store (closed, detached, switched on).
void reset_run_state();
// Start-up: the command line, the script and the default destination.
void install_start_up(int argc, char** argv);
// Everything after the script is read, up to the final "cls".
int install_run_sequence();

// Monochrome monitors and bright backgrounds.
void adjust_colour_scheme();
