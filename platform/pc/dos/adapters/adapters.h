// The PC's built-in archivers: `pkunzip` and `lha` carry out their DOS
// command lines with the host's unzip and lhasa, and a self-extracting
// archive run as a command (a DOS program with a .zip or .lzh archive
// behind it) is expanded the same way. The host tool only ever unpacks
// into a private scratch directory; the files reach the target directory
// through the PC's DOS, so drive letters, 8.3 names, write protection and
// free space apply as for any DOS program, and nothing lands outside the
// target directory.
#pragma once
#include <string>

namespace pc {

struct Machine;

namespace dos {

// "pkunzip ARCHIVE[.ZIP] [-d] [-o|-n] [TARGET\]": -d keeps the stored
// directories, -o replaces existing files, -n only those older than the
// archived copy; without either each existing file is asked about.
int pkunzip_command(Machine& m, const std::string& arguments);
// "lha x|e [/c1] ARCHIVE[.LZH] [TARGET\]": x keeps the stored directories;
// existing files are replaced only by newer archived copies unless /c1
// (skip the time-stamp check) is given.
int lha_command(Machine& m, const std::string& arguments);
// A program file that holds an archive: expands it with the arguments of
// the matching archiver (without the archive). false when hostProgram
// holds no archive; *status is the result otherwise.
bool self_extract_command(Machine& m, const std::string& hostProgram, const std::string& dosProgram,
                          const std::string& arguments, int* status);

}  // namespace dos
}  // namespace pc
