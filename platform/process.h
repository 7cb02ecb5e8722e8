// Process-level services shared by both programs: ending the process and
// the exit hooks that run when it ends.
#pragma once

// Ends the program with the given status. On the emulated PC this throws a
// ProcessExit that platform_main catches; on DOS it is INT 21h function 4Ch.
[[noreturn]] void end_process(int status);

// Registers a function that runs when the program ends (normal return from
// the DOS main, or end_process). Hooks run in reverse order of registration.
// Returns 0, or -1 when the table is full.
int register_exit_hook(void (*hook)());

// Writes text to standard output of the DOS program (handle 1), as a DOS
// program's printf would: "\n" becomes CR LF on DOS; on the emulated PC the
// host standard output gets the text with plain LF.
void write_stdout(const char* text);

// The C main of every program hands its DOS main to this. On the emulated
// PC it builds the machine from DOSPC (or the default machine), runs
// dos_main with the DOS command line (argv[0] is the program's DOS path),
// runs the exit hooks and returns the exit status.
int platform_main(int argc, char** argv, int (*dos_main)(int argc, char** argv));
