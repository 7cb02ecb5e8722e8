// libstdc++'s configuration for Linux names glibc's <features.h>; newlib
// has none. Nothing from glibc is wanted here.
#pragma once
#define __GLIBC_PREREQ(major, minor) 0
