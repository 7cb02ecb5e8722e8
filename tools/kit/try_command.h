// instkit try: the installer on the diskette images as they ship, under
// DOSBox, typed into by a key script; optionally the same under dosrun,
// with what differs. Takes the words after "try"; returns the exit status.
#pragma once

namespace kit {

int try_command(int argc, char** argv);

extern const char* const kTryUsage;

}  // namespace kit
