// Stand-in until the picture screen exists: shows nothing.
#include "install/ui/picture.h"

void show_intro_picture() {}
