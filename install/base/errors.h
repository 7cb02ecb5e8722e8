// The exits of install: script errors, fatal errors and the user's quit.
// None of them returns.
#pragma once

// "Script error, line %d:\n" with the current line number and line.
[[noreturn]] void script_error();
// The error box fatal_exit shows once the script is loaded (quitting:
// the box says the program ends). The dialogs install it at the start of
// a run; without one the message is printed.
using ErrorBox = void (*)(const char* message, bool quitting);
void set_error_box(ErrorBox show);
// Shows or prints the message, restores the screen, exit status 1.
[[noreturn]] void fatal_exit(const char* message);
// The quiet exit after a quit, Abort or an exit message: status 1.
[[noreturn]] void quit_program();
// fatal_exit with "\n\nOUT OF MEMORY!\n\n": a script table cannot grow.
[[noreturn]] void table_out_of_memory();
// From now on Ctrl-Break ends the run as quit_program does: the exit hooks
// take away a partial copy and the temporary files, the screen is put back.
void take_ctrl_break();
// Prints "\n\nOUT OF MEMORY!\n\n" on standard output and ends with status 1,
// without touching the screen (list appends).
[[noreturn]] void out_of_memory_exit();
