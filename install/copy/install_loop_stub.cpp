// Stand-in until the install loop exists: installs nothing.
#include "install/copy/install_loop.h"

void install_files() {}
