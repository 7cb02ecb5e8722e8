// CONFIG.SYS editing, with its backup and the optional question.
#pragma once

void edit_config_sys();
// The yes/no window of both system-file edits: 1 for the yes key, 0 for
// the no key. Esc offers to quit the installation.
int ask_modify_system_file(const char* question);
