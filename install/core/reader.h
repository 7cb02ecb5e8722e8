// The script reader: two passes over the script, the IF state and the
// deferred IF blocks.
#pragma once

// 0, or -1 when the script cannot be opened. Script errors do not return.
int read_script(const char* path);
void replay_deferred_blocks();
// The script closed, as before the first read.
void reset_reader();
