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
// LOCATE's remembered answers and search queue emptied.
void reset_conditions();
