// The script's ADDTEXT, RENAME and DELETE items and its RUNATEXIT commands.
#pragma once

void apply_renames();
void apply_addtext();
void apply_deletes();
void run_exit_commands();
