// Diskette images through Debian's mtools: written with their volume label,
// files, dates and attributes; read back into a directory for the checks.
#pragma once
#include <string>
#include <vector>

#include "tools/kit/diskette.h"

namespace kit {

// Writes the image (aside, then renamed into place). Directories are made
// from the files' paths; each file keeps the date of its host file and gets
// its attributes. "" or what failed.
std::string write_image(const std::string& path, const DisketteFormat& format, const std::string& label,
                        const std::vector<DiskFile>& files);

// Copies an image's files into dir (which exists) and gives its volume
// label and format. "" or what failed.
std::string read_image(const std::string& path, const std::string& dir, std::string* label,
                       const DisketteFormat** format);

}  // namespace kit
