// install.log: the record of every change for the uninstall program. Each
// entry is appended and the file closed again at once, so that whatever
// happens later, the file on the disk holds complete lines only.
#include "install/base/log.h"

#include <stdlib.h>
#include <string.h>

#include "install/base/heap_size.h"
#include "install/base/state.h"
#include "install/base/substitute.h"
#include "platform/dos.h"
#include "platform/process.h"

namespace {

const char kLogName[] = "install.log";

// Writes text with each line break as CR LF; false when not all of it
// reached the file.
bool write_dos_text(int16_t handle, const char* text) {
  char chunk[256];
  size_t used = 0;
  for (const char* p = text;; ++p) {
    if (*p == 0 || used + 2 > sizeof chunk) {
      uint16_t done = 0;
      if (used && (dos_write(handle, chunk, uint16_t(used), &done) != 0 || done != used)) return false;
      used = 0;
      if (*p == 0) return true;
    }
    if (*p == '\n') chunk[used++] = '\r';
    chunk[used++] = *p;
  }
}

// Opens the log at its end, creating it when there is none.
bool open_log(int16_t* handle, int32_t* end) {
  const char* path = g_state.logPath.c_str();
  if (!*path) return false;
  int error = dos_open(path, DOS_OPEN_READWRITE, handle);
  if (error == 2) error = dos_create(path, 0, handle);
  if (error != 0) return false;
  if (dos_seek(*handle, 0, DOS_SEEK_END, end) != 0) {
    dos_close(*handle);
    return false;
  }
  return true;
}

// Keeps an entry for the next write that succeeds. Only whole entries are
// kept: one that no longer fits is dropped rather than cut into a line
// the uninstall program would misread.
void keep_pending(const char* text) {
  size_t have = g_state.logPending.size();
  if (have + strlen(text) + 1 > g_state.logPending.max_length()) return;
  g_state.logPending.append(text);
  g_state.logPending.append('\n');
}

}  // namespace

namespace {

// The held entries, each with its NUL, one after the other.
struct HeldEntries {
  bool holding;
  char* text;
  size_t used, capacity;
};
HeldEntries g_held = {false, nullptr, 0, 0};
bool g_heldHookRegistered = false;

bool hold_entry(const char* text) {
  HeldEntries& h = g_held;
  size_t n = strlen(text) + 1;
  if (n > SIZE_MAX - h.used) return false;
  if (h.used + n > h.capacity) {
    size_t capacity = grown_capacity(h.capacity, h.used + n, 1024);
    char* grown = static_cast<char*>(realloc(h.text, capacity));
    if (!grown) return false;
    h.text = grown;
    h.capacity = capacity;
  }
  memcpy(h.text + h.used, text, n);
  h.used += n;
  return true;
}

}  // namespace

void hold_log_entries() {
  // A run that ends while entries are held has not made their change.
  if (!g_heldHookRegistered)
    g_heldHookRegistered = register_exit_hook([] {
                             g_heldHookRegistered = false;
                             release_log_entries(false);
                           }) == 0;
  g_held.holding = true;
  g_held.used = 0;
}

void release_log_entries(bool write) {
  HeldEntries& h = g_held;
  h.holding = false;
  for (size_t at = 0; write && at < h.used; at += strlen(h.text + at) + 1) append_log_entry(h.text + at);
  free(h.text);
  h = HeldEntries{false, nullptr, 0, 0};
}

int append_log_entry(const char* text) {
  if (!g_state.uninstallEnabled) return 0;
  // Short of memory the entry goes out at once, as it would have.
  if (g_held.holding && hold_entry(text)) return 1;
  int16_t handle = -1;
  int32_t end = 0;
  if (!open_log(&handle, &end)) {
    keep_pending(text);
    return 0;
  }
  bool ok = write_dos_text(handle, g_state.logPending.c_str()) && write_dos_text(handle, text) &&
            write_dos_text(handle, "\n");
  if (!ok) {
    // A full disk: what went out of this entry is taken back.
    int32_t at = 0;
    uint16_t done = 0;
    if (dos_seek(handle, end, DOS_SEEK_SET, &at) == 0) dos_write(handle, "", 0, &done);
  }
  if (dos_close(handle) != 0) ok = false;
  if (!ok) {
    keep_pending(text);
    return 0;
  }
  g_state.logPending.clear();
  g_state.logWritten = 1;
  return 1;
}

void start_log() {
  InstallState& s = g_state;
  // The log names the directory as the value stands ("C:\APP\" keeps its
  // backslash: the uninstaller reads both forms). A path that does not fit
  // would name some other file: the log then stays unwritten.
  PathText dir;
  dir.assign(s.defaultDir.c_str());
  tidy_path(dir.data());
  size_t n = dir.size();
  bool fits = s.logPath.assign(dir.c_str());
  if (n == 0 || dir[n - 1] != '\\') fits = s.logPath.append('\\') && fits;
  fits = s.logPath.append(kLogName) && fits;
  if (!fits) s.logPath.clear();

  LogLine line;
  log_path_entry(line, LOG_DEFAULTDIR, s.defaultDir.c_str());
  append_log_entry(line.c_str());
}
