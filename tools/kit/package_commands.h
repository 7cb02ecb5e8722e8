// instkit's package commands: pack, list and extract. Each takes the words
// after its own name and returns the exit status (0 done, 1 failed, 2 usage).
#pragma once

namespace kit {

int pack_command(int argc, char** argv);
int list_command(int argc, char** argv);
int extract_command(int argc, char** argv);

extern const char* const kPackageUsage;

}  // namespace kit
