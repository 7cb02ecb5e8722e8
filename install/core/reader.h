// The script reader: two passes over the script, the IF state and the
// deferred IF blocks.
#pragma once

// 0, or -1 when the script cannot be opened. Script errors do not return.
int read_script(const char* path);
void replay_deferred_blocks();
// The IF state's part in a line of either pass or of a replay: true when
// the line is skipped (in a deferred block: stored) instead of handled.
// ELSE and ENDIF end a false part; ENDIF ends a skipped or stored one.
bool skipped_by_if(const char* keyword);
// The script closed, as before the first read.
void reset_reader();
// The new ifState (0 true, 1 false, 3 deferred) or -1 for an unknown name;
// *kind gets the deferred kind (0 GROUP, 1..5 $ASK1$..$ASK5$).
int evaluate_condition(const char* value, int* kind);
// GROUP and $ASKn$ conditions at replay: the new ifState (0 or 1).
int evaluate_deferred_condition(char* value, int kind);
