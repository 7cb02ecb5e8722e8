// The tests behind IF conditions. Each receives the text after the
// condition name (blanks and tabs removed, except for test_answer).
#pragma once

bool test_isfile(const char* text);
bool test_locate(const char* text);
bool test_memory(const char* text);
bool test_option(const char* text, const char* option);
bool test_video(const char* text);
bool test_search(const char* text);
bool test_dosver(const char* text);
// 0 (true) or 1 (false), at replay time.
int test_answer(const char* answer, const char* text);
bool search_drive(const char* root, const char* name);

// The IF state, shared by the reader's counting pass and the keyword
// handler, both above this module.

// The new ifState (0 true, 1 false, 3 deferred) or -1 for an unknown name;
// *kind gets the deferred kind (0 GROUP, 1..5 $ASK1$..$ASK5$).
int evaluate_condition(const char* value, int* kind);
// GROUP and $ASKn$ conditions at replay: the new ifState (0 or 1).
int evaluate_deferred_condition(char* value, int kind);
// A new deferred block, its first line "IF value".
void create_deferred_block(const char* value);
// The IF state's part in a line of either pass or of a replay: true when
// the line is skipped (in a deferred block: stored) instead of handled.
// ELSE and ENDIF end a false part; ENDIF ends a skipped or stored one.
bool skipped_by_if(const char* keyword);
// LOCATE's remembered answers and search queue emptied.
void reset_conditions();
