// instkit's package commands: pack, list and extract. Each takes the words
// after its own name and returns the exit status (0 done, 1 failed, 2 usage).
#pragma once
#include <string>
#include <vector>

#include "tools/kit/package_tool.h"

namespace kit {

// One PATH[=DOSNAME] of pack: a file, or a directory's files by their
// paths below it. False with the reason in err.
bool add_pack_path(const std::string& arg, std::vector<PackInput>& inputs, std::string& err);

int pack_command(int argc, char** argv);
int list_command(int argc, char** argv);
int extract_command(int argc, char** argv);

extern const char* const kPackageUsage;

}  // namespace kit
