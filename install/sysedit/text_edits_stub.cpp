// Stand-in until the text-file edits exist: no item is carried out.
#include "install/sysedit/text_edits.h"

void apply_renames() {}
void apply_addtext() {}
void apply_deletes() {}
void run_exit_commands() {}
