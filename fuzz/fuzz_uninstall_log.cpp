// install.log reader fuzzer: any bytes must give a sound log or a refusal
// with a message, never a read outside the input (the sanitizers watch),
// and a sound log must hold only paths the uninstall may touch.
#include <stdlib.h>
#include <string.h>

#include "uninstall/log_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  UninstallLog log;
  if (parse_install_log(data, size, log) != 0) {
    if (log.error.empty() || log.count != 0) abort();
    free_install_log(log);
    return 0;
  }
  char drive = log.defaultDir[0];
  if (!sound_log_path(log.defaultDir.c_str(), log.defaultDir.size(), drive, true)) abort();
  LogEntry e;
  for (int i = 0; i < log.count; ++i) {
    log_entry(log, i, e);
    if ((e.kind == LOG_FILE || e.kind == LOG_DIRECTORY || e.kind == LOG_RENAME) &&
        !sound_log_path(e.path.c_str(), e.path.size(), drive, false))
      abort();
    TextEdit edit;
    for (int r = 0; text_edit_reading(e, &drive, r, edit); ++r) {
      if (e.kind == LOG_ADDTEXT && !sound_log_path(edit.file, edit.fileLength, drive, false)) abort();
      if (edit.old + edit.oldLength > edit.text) abort();
    }
  }
  free_install_log(log);
  return 0;
}
