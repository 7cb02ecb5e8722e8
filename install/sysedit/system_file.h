// The rewrite of a system file (CONFIG.SYS, AUTOEXEC.BAT): the old file is
// set aside as its backup, the new one is written from it, and the old one
// comes back when the new one is not whole or the user turns it down.
#pragma once
#include "install/sysedit/line_file.h"

struct SystemFile {
  const char* path;    // "C:\\CONFIG.SYS"
  const char* backup;  // "C:\\CONFIG.BAK"
  // Asked after a change in ask mode; nullptr: the change is kept unasked.
  const char* question;
};

// edit reads the old lines from `in` (no file when there was none) and
// writes the new file to `out`; it returns true when it changed anything.
// A file that cannot be set aside is left as it is, unread.
using SystemFileEditor = bool (*)(LineReader& in, LineWriter& out, void* context);
void rewrite_system_file(const SystemFile& file, SystemFileEditor edit, void* context);

