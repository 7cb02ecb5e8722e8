// The rewrite of a system file (CONFIG.SYS, AUTOEXEC.BAT): the new one is
// written beside the old one and put in its place only when it is whole,
// the old one staying as the backup; the old one comes back when the user
// turns the new one down.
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
// A new file that cannot be written is reported, the old one left as it
// is, and nothing of the edit is logged.
using SystemFileEditor = bool (*)(LineReader& in, LineWriter& out, void* context);
void rewrite_system_file(const SystemFile& file, SystemFileEditor edit, void* context);

// The yes/no window of both system-file edits: 1 for the yes key, 0 for
// the no key. Esc offers to quit the installation.
int ask_modify_system_file(const char* question);

// A file rewritten through a temporary file (TEMP, written through OUT),
// the old one set aside under ASIDE before the new one takes its name:
// should the run end before end_rewrite (Ctrl-Break), the temporary file
// goes and the old file is back under its name if it was set aside.
void begin_rewrite(const char* path, const char* temp, const char* aside, LineWriter* out);
void end_rewrite();

// Tells the user that a file could not be written (a full or write-
// protected disk), naming it.
void report_unwritten_file(const char* path);
