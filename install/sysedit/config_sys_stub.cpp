// Stand-in until CONFIG.SYS editing exists: the file is left alone.
#include "install/sysedit/config_sys.h"

void edit_config_sys() {}
