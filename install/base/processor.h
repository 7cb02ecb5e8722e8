// The processor the program runs on, for MINCPUTYPE.
#pragma once

// 88, 286, 386 or 486, from what FLAGS and EFLAGS let through.
int processor_type();
