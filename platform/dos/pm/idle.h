// Giving the processor back while the program only waits, so that a
// multitasking host (a DOS box under a windowing system) runs the others.
#pragma once

namespace dosx {

// One short step of idling: INT 2Fh 1680h where the host offers it, else
// a BIOS wait of a millisecond (INT 15h 86h) where the BIOS has one, else
// nothing. The caller keeps its own clock: the wait lasts as long as before.
void give_time_back();

}  // namespace dosx
