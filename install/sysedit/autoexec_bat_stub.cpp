// Stand-in until AUTOEXEC.BAT editing exists: the file is left alone.
#include "install/sysedit/autoexec_bat.h"

void edit_autoexec_bat() {}
