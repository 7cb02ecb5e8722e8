// What instkit check finds wrong between a script and its diskettes, and
// in the figures a script adds up: each finding with its line (0 for the
// script as a whole) and its reason.
#pragma once
#include <string>
#include <vector>

#include "tools/kit/diskette.h"

namespace kit {

struct CheckDisk {
  std::string path;   // a directory (an image is read into one first)
  std::string label;  // upper case
  DisketteSize size;  // what the diskette holds
  std::string given;  // as the user named it, for the messages
};

struct DiskFinding {
  bool error;
  int line;
  std::string text, reason;
};

// Rows, sizes and parts against the diskettes, in their order.
void check_disk_set(const std::vector<std::string>& lines, const std::vector<CheckDisk>& disks,
                    std::vector<DiskFinding>& out);

// What needs no diskettes: the table's size, MINDISKSPACE as it adds up.
void check_script_figures(const std::vector<std::string>& lines, std::vector<DiskFinding>& out);

// The most FILE and INSERTDISK rows the installer's table holds.
int file_table_rows();

}  // namespace kit
