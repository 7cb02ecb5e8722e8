// What the install loop, the package expansion and the disk prompts share,
// below all three so that none of them calls another for it.
#include "install/copy/copy_common.h"

#include <string.h>

#include "install/base/source.h"
#include "install/base/state.h"
#include "install/base/substitute.h"
#include "install/ui/ui.h"
#include "platform/console.h"
#include "platform/dos.h"

int16_t currentDiskRow = -1;

namespace {

enum {
  NAME_COLUMNS = 39,  // a path of this length or more is shortened
  LONG_PATH = 256,    // room for any directory, backslash and file name
};

Text<PATH_SIZE> g_lastShown;  // what "Installing file:" showed last
char g_sourcePath[LONG_PATH];

}  // namespace

bool ends_with_backslash(const char* text) {
  size_t n = strlen(text);
  return n > 0 && text[n - 1] == '\\';
}

const char* base_name(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == ':') name = p + 1;
  return name;
}

const char* source_path(FileEntry& row, const char* fileName) {
  InstallState& s = g_state;
  Text<LONG_PATH> path;
  bool fits = path.assign(s.sourceDir.c_str());
  if (row.sourceName) {
    substitute_variables(row.sourceName->data());
    const char* name = row.sourceName->c_str();
    if (name[0] == '\\') {
      char drive[3] = {s.sourceDrive[0], ':', 0};
      fits = path.assign(drive) && path.append(name);
    } else if (name[0] && name[1] == ':') {
      fits = path.assign(name);
    } else {
      if (!ends_with_backslash(path.c_str())) fits = path.append('\\') && fits;
      fits = path.append(name) && fits;
    }
  }
  if (fileName && *fileName) {
    if (!ends_with_backslash(path.c_str())) fits = path.append('\\') && fits;
    fits = path.append(fileName) && fits;
  }
  tidy_path(path.data());
  // A cut path could name another file: an empty one opens nothing.
  copy_text(g_sourcePath, sizeof g_sourcePath, fits ? path.c_str() : "");
  return g_sourcePath;
}

void discard_partial_file(int16_t handle, const char* path) {
  // The disk it was opened on must still be in its drive, or the write of
  // nothing fails.
  int32_t at = 0;
  uint16_t done = 0;
  bool sameDisk = dos_seek(handle, 0, DOS_SEEK_SET, &at) == 0 && dos_write(handle, "", 0, &done) == 0;
  dos_close(handle);
  if (sameDisk) dos_delete(path);
}

int ask_overwrite(const char* fileName) {
  InstallState& s = g_state;
  // The disk may change while the question waits.
  source_let_go();
  uint16_t shape = console_get_cursor_shape();
  console_set_cursor_shape(uint16_t(s.savedCursorShape));
  show_status_message("%s", "");
  Text<81> question;
  question.assign(prompt_text(PROMPT_FILE_EXIST));
  Text<PATH_SIZE> name;
  if (strlen(fileName) > 39) shorten_path(fileName, &name);
  else name.assign(fileName);
  auto show_question = [&] {
    show_wrapped(2, question.size() > 39 ? 1 : 2, question.c_str(), 40);
    put_text(2, 3, name.c_str());
  };
  show_question();

  int key;
  do {
    key = read_key(true) | 0x20;
    if (quitShown) {
      // The declined quit question cleared the bottom rows, where a
      // pop-up message may have pushed the progress window.
      request_progress_redraw();
      progress_add(0);
      show_question();
    }
  } while (key != s.yesKey && key != s.noKey);
  // The answer echoes where the question left the cursor.
  char echo = char(key);
  uint16_t done = 0;
  dos_write(1, &echo, 1, &done);
  console_set_cursor_shape(shape);
  show_wrapped(2, 1, "", 40);
  return key == s.yesKey ? 1 : 0;
}

void shorten_path(const char* path, Text<120>* out) {
  char drive[3] = {0, 0, 0};
  if (path[0] && path[1] == ':') {
    drive[0] = path[0];
    drive[1] = ':';
  }
  const char* name = base_name(path);
  const char* dot = strrchr(name, '.');
  size_t baseLength = dot ? size_t(dot - name) : strlen(name);
  out->assign(drive);
  out->append("\\...\\");
  out->append(name, baseLength);
  if (dot) out->append(dot);
}

void show_installing_file(const char* path) {
  if (path && *path) g_lastShown.assign(path);
  const char* shown = g_lastShown.c_str();
  show_wrapped(2, 2, "", 40);
  Text<NAME_COLUMNS + 1> label;
  label.assign(prompt_text(PROMPT_COPY_FILE));
  put_text(2, 2, label.c_str());
  if (strlen(shown) < NAME_COLUMNS) {
    put_text(2, 3, shown);
  } else {
    Text<PATH_SIZE> shortened;
    shorten_path(shown, &shortened);
    put_text(2, 3, shortened.c_str());
  }
  console_set_position(2, int(label.size()) + 2);
}

void reset_copy_common() {
  currentDiskRow = -1;
  g_lastShown.clear();
  g_sourcePath[0] = 0;
}
