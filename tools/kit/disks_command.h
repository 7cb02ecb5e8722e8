// instkit disks: a script's files laid out over diskettes, and their images.
// Takes the words after "disks"; returns the exit status (0 done, 1 does not
// fit or failed, 2 usage).
#pragma once

namespace kit {

int disks_command(int argc, char** argv);

// Its --help text; %SIZES% stands for kSizeHelp.
extern const char kDisksHelp[];

}  // namespace kit
