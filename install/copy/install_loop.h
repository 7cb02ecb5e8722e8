// The install loop: every selected FILE row installed in script order.
#pragma once

void install_files();
