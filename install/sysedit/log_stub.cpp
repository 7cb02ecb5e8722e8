// Stand-in until the install log exists: nothing is recorded.
#include "install/sysedit/log.h"

void start_log() {}
int append_log_entry(const char*) { return 0; }
