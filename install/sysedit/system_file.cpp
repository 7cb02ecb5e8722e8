// One way to rewrite a system file, so that both keep the same promise:
// the file the machine boots with is never lost.
#include "install/sysedit/system_file.h"

#include "install/base/log.h"
#include "install/ui/ui.h"
#include "platform/dos.h"
#include "platform/process.h"

namespace {

bool exists(const char* path) {
  uint16_t attributes;
  return dos_get_attributes(path, &attributes) == 0;
}

// The new file is written beside the old one under the same name with the
// extension "$$$" ("C:\CONFIG.$$$").
void temporary_name(const char* path, Text<PATH_SIZE>& temp) {
  temp = path;
  const char* dot = strrchr(temp.c_str(), '.');
  const char* slash = strrchr(temp.c_str(), '\\');
  if (dot && (!slash || dot > slash)) temp.truncate(size_t(dot - temp.c_str()));
  temp.append(".$$$");
}

// The rewrite under way.
struct Rewrite {
  bool active = false;
  Text<256> path, temp, aside;
  LineWriter* out = nullptr;
};
Rewrite g_rewrite;
bool g_rewriteHookRegistered = false;

void abandon_rewrite() {
  Rewrite& r = g_rewrite;
  if (!r.active) return;
  r.active = false;
  if (r.out && r.out->handle >= 0) {
    dos_close(r.out->handle);
    r.out->handle = -1;
  }
  if (!exists(r.path.c_str()) && exists(r.aside.c_str())) dos_rename(r.aside.c_str(), r.path.c_str());
  dos_delete(r.temp.c_str());
}

}  // namespace

void begin_rewrite(const char* path, const char* temp, const char* aside, LineWriter* out) {
  if (!g_rewriteHookRegistered) g_rewriteHookRegistered = register_exit_hook(abandon_rewrite) == 0;
  Rewrite& r = g_rewrite;
  r.path = path;
  r.temp = temp;
  r.aside = aside;
  r.out = out;
  r.active = true;
}

void end_rewrite() { g_rewrite.active = false; }

void report_unwritten_file(const char* path) {
  Text<PATH_SIZE + 24> message;
  message = "Cannot write file ";
  message.append(path);
  show_error_box(message.c_str(), false);
  // The run goes on, but does not end as a success.
  g_state.editUnwritten = 1;
}

int ask_modify_system_file(const char* question) {
  InstallState& s = g_state;
  auto draw = [&] {
    draw_window(WINDOW_SINGLE, 19, 10, 44, 8, s.colors.windowBg, s.colors.windowFg, nullptr);
    show_wrapped(2, 2, question, 40);
  };
  draw();
  const char* hint = prompt_text(PROMPT_YES_NO);
  int length = int(strlen(hint));
  int column = (42 - length) / 2 + 1;
  if (column < 1) column = 1;
  int key;
  for (;;) {
    put_text(column, 5, hint);
    key = read_key(true);
    if (quitShown) draw();
    key |= 0x20;
    if (key == s.yesKey || key == s.noKey) break;
    char blank[TEXT_LINE_SIZE];
    memset(blank, ' ', size_t(length));
    blank[length] = '\0';
    put_text(column, 5, blank);
    pause_briefly();
  }
  restore_background(19, 10, 44, 8);
  return key == s.yesKey ? 1 : 0;
}

void rewrite_system_file(const SystemFile& file, SystemFileEditor edit, void* context) {
  Text<PATH_SIZE> temp;
  temporary_name(file.path, temp);
  // A run cut off after the old file went to its backup and before the new
  // one took its name (DOS does that in two steps) left the new one whole
  // beside it: that is the file now. Any other leftover is a partial one.
  if (!exists(file.path) && exists(file.backup) && exists(temp.c_str())) dos_rename(temp.c_str(), file.path);
  dos_delete(temp.c_str());
  // The backup goes before anything is written, so that a temporary file
  // with a backup and no file can only be the case above.
  dos_delete(file.backup);

  LineReader in{};
  line_open(in, file.path);
  LineWriter out{};
  begin_rewrite(file.path, temp.c_str(), file.backup, &out);
  if (!line_create(out, temp.c_str())) {
    end_rewrite();
    line_close(in);
    report_unwritten_file(file.path);
    return;
  }
  hold_log_entries();
  bool changed = edit(in, out, context);
  bool readFailed = in.failed;
  line_close(in);
  // The new file is whole on the disk before it takes the old one's place;
  // the old one stays as the backup. DOS renames a read-only file, so a
  // read-only one becomes the backup all the same, read-only still.
  uint16_t oldAttributes = 0;
  bool hadFile = dos_get_attributes(file.path, &oldAttributes) == 0;
  bool readOnly = hadFile && (oldAttributes & DOS_ATTR_READONLY);
  if (readOnly) dos_set_attributes(file.path, uint16_t(oldAttributes & ~DOS_ATTR_READONLY));
  bool placed =
      line_finish(out) && !readFailed && dos_replace(temp.c_str(), file.path, hadFile ? file.backup : nullptr) == 0;
  if (readOnly) dos_set_attributes(placed ? file.backup : file.path, oldAttributes);
  if (!placed) {
    end_rewrite();
    release_log_entries(false);
    dos_delete(temp.c_str());
    report_unwritten_file(file.path);
    return;
  }
  end_rewrite();
  release_log_entries(true);
  // Turned down: the old file comes back, the log lines stay.
  if (changed && file.question && !ask_modify_system_file(file.question)) {
    if (hadFile) dos_replace(file.backup, file.path, nullptr);
    else dos_delete(file.path);
  }
}
