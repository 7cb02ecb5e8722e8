// One way to rewrite a system file, so that both keep the same promise:
// the file the machine boots with is never lost.
#include "install/sysedit/system_file.h"

#include "install/sysedit/config_sys.h"
#include "platform/dos.h"

namespace {

// Puts the previous file back (when there was one to back up) after an
// edit that could not be completed or was declined.
void put_back(const SystemFile& file, bool backedUp) {
  dos_delete(file.path);
  if (backedUp) dos_rename(file.backup, file.path);
}

}  // namespace

void rewrite_system_file(const SystemFile& file, SystemFileEditor edit, void* context) {
  dos_delete(file.backup);
  bool backedUp = dos_rename(file.path, file.backup) == 0;
  uint16_t attributes;
  // The old file could not be set aside: rewriting it would lose it.
  if (!backedUp && dos_get_attributes(file.path, &attributes) == 0) return;

  LineReader in{};
  // Without a fresh backup, a backup that could not be deleted is an older
  // file and not what the machine uses now.
  if (backedUp) line_open(in, file.backup);
  LineWriter out{};
  if (!line_create(out, file.path)) {
    line_close(in);
    put_back(file, backedUp);
    return;
  }

  bool changed = edit(in, out, context);
  bool readFailed = in.failed;
  line_close(in);
  if (!line_finish(out) || readFailed) {
    put_back(file, backedUp);
    return;
  }
  if (changed && file.question && !ask_modify_system_file(file.question)) put_back(file, backedUp);
}
