// Stand-in until the console hooks for child programs exist: nothing is
// ever hooked, so there is nothing to undo.
#include "install/copy/child_console.h"

void console_unhook() {}
