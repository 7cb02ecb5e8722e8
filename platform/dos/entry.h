// The program entry of the real-DOS back end: the startup code calls this
// once with the DOS command line and ends the process with its result.
#pragma once

int dos_program_main(int argc, char** argv);
