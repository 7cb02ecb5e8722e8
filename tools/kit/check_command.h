// instkit check: a script read as the installer reads it, its errors and
// its traps in plain words. Takes the words after "check"; returns the exit
// status (0 clean, 1 errors, 2 usage).
#pragma once

namespace kit {

int check_command(int argc, char** argv);

extern const char* const kCheckUsage;

}  // namespace kit
