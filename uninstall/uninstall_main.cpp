// The run of uninstall: read and check the log, ask, undo with the
// installer's progress window, then the closing message or what was left.
#include "uninstall/uninstall_main.h"

#include <stdio.h>
#include <string.h>

#include "install/install_main.h"
#include "install/base/state.h"
#include "install/ui/ui.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/process.h"
#include "uninstall/log_reader.h"
#include "uninstall/undo.h"

namespace {

enum { CURSOR_HIDDEN = 0x2000, LIST_ROWS = 14, LIST_WIDTH = 72 };

const char kLogName[] = "INSTALL.LOG";

// Module records, so that the quit path (which ends the process from
// inside read_key) frees them too.
UninstallLog g_log;
LeftInPlace g_left;

void free_records() {
  free_install_log(g_log);
  free_left_in_place(g_left);
}

// DIR\INSTALL.LOG as a full path; DIR may be relative to the current
// drive and directory. False when it does not fit a DOS path.
bool log_path(int argc, char** argv, PathText* out) {
  PathText dir;
  const char* arg = argc > 1 && argv[1] ? argv[1] : "";
  uint8_t drive = dos_get_drive();
  if (arg[0] && arg[1] == ':') {
    drive = uint8_t((arg[0] | 0x20) - 'a');
    arg += 2;
  }
  char cwd[80] = {0};
  char head[4] = {char('A' + drive), ':', '\\', 0};
  bool fits = dir.assign(head);
  if (arg[0] == '\\') {
    fits = dir.append(arg + 1) && fits;
  } else {
    if (dos_getcwd(uint8_t(drive + 1), cwd) != 0) return false;
    fits = dir.append(cwd) && fits;
    if (arg[0] && cwd[0]) fits = dir.append('\\') && fits;
    fits = dir.append(arg) && fits;
  }
  size_t n = dir.size();
  fits = out->assign(dir.c_str()) && fits;
  if (n && dir[n - 1] != '\\') fits = out->append('\\') && fits;
  return out->append(kLogName) && fits;
}

void show_progress(const char* action, const char* path, int done, int total) {
  draw_progress(done, total);
  if (*action) show_status_message("%s %s", action, path);
  else show_status_message("%s", "");
}

void restore_user_screen() {
  console_set_blink(true);
  dos_run_command("cls");
  console_set_cursor_shape(uint16_t(g_state.savedCursorShape));
}

bool ask_begin(const char* question) {
  const ColorScheme& c = g_state.colors;
  draw_bottom_line(prompt_text(PROMPT_ESC));
  draw_window(WINDOW_SINGLE, 19, 10, 44, 8, c.windowBg, c.windowFg, nullptr);
  show_wrapped(2, 2, question, 40);
  bool yes = read_yes_no(5);
  restore_background(19, 10, 44, 8);
  return yes;
}

void show_end(const char* message) {
  const ColorScheme& c = g_state.colors;
  draw_window(WINDOW_SINGLE, 19, 10, 44, 7, c.windowBg, c.windowFg, nullptr);
  show_wrapped(2, 2, message, 40);
  draw_bottom_line(prompt_text(PROMPT_PRESS_KEY));
  read_key(false);
  restore_background(19, 10, 44, 7);
}

// What could not be undone, as many as fit; the whole list goes to
// standard output once the screen is cleared.
void show_left(const LeftInPlace& left) {
  const ColorScheme& c = g_state.colors;
  int shown = left.count < LIST_ROWS ? left.count : LIST_ROWS;
  int rows = shown + (left.count > shown ? 1 : 0);
  int height = rows + 4;
  draw_window(WINDOW_SINGLE, 3, 12 - height / 2, LIST_WIDTH + 4, height, c.windowBg, c.windowFg, nullptr);
  for (int i = 0; i < shown; ++i) {
    // Cut to the window; the full text follows on standard output.
    Text<LIST_WIDTH + 1> line;
    line.assign("left in place: ");
    line.append(i < left.capacity ? left.items[i].c_str() : "");
    put_text(2, i + 2, line.c_str());
  }
  if (left.count > shown) {
    char line[LIST_WIDTH + 1];
    snprintf(line, sizeof line, "and %d more", left.count - shown);
    put_text(2, shown + 2, line);
  }
  draw_bottom_line(prompt_text(PROMPT_PRESS_KEY));
  read_key(false);
  restore_background(3, 12 - height / 2, LIST_WIDTH + 4, height);
}

// Started where no log is: the directories below the root of the current
// drive and of C: that hold one, or what to give.
void say_where_logs_are() {
  uint8_t drive = dos_get_drive();
  int found = 0;
  for (int pass = 0; pass < 2; ++pass) {
    char letter = pass == 0 ? char('A' + drive) : 'C';
    if (pass == 1 && drive == 2) break;
    char pattern[8] = {letter, ':', '\\', '*', '.', '*', 0};
    DosFind dir;
    for (int rc = dos_find_subdirectories(pattern, DOS_ATTR_DIRECTORY | DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM, &dir);
         rc == 0 && found < 5; rc = dos_find_next(&dir)) {
      if (!(dir.attributes & DOS_ATTR_DIRECTORY) || dir.name[0] == '.') continue;
      char candidate[40];
      snprintf(candidate, sizeof candidate, "%c:\\%s\\%s", letter, dir.name, kLogName);
      DosFind log;
      if (dos_find_first(candidate, DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_READONLY, &log) != 0) continue;
      char line[80];
      snprintf(line, sizeof line, "%c:\\%s holds an install.log: UNINSTAL %c:\\%s\n", letter, dir.name, letter,
               dir.name);
      write_stdout(line);
      ++found;
    }
  }
  if (!found)
    write_stdout(
        "Give UNINSTAL the directory the product was installed to, where its install.log is "
        "(UNINSTAL C:\\DIR), or start it there.\n");
}

}  // namespace

int uninstall_main(int argc, char** argv) {
  reset_run_state();
  g_state.savedCursorShape = int16_t(console_get_cursor_shape());
  PathText path;
  if (argc > 2 || !log_path(argc, argv, &path)) {
    write_stdout("Usage: UNINSTAL [directory holding install.log]\n");
    return 1;
  }
  register_exit_hook(free_records);
  UninstallLog& log = g_log;
  if (read_install_log(path.c_str(), log) != 0) {
    write_stdout(log.error.c_str());
    write_stdout("\nNothing was changed.\n");
    if (argc < 2 && strncmp(log.error.c_str(), "Could not open", 14) == 0) say_where_logs_are();
    free_records();
    return 1;
  }
  g_state.titleText.assign(log.title.c_str());
  adjust_colour_scheme();
  console_set_blink(false);
  console_set_wrap(false);
  console_set_cursor_shape(CURSOR_HIDDEN);
  restore_background(1, 1, 80, 25);
  draw_title_line();

  if (!ask_begin(log.beginPrompt.c_str())) {
    free_records();
    restore_user_screen();
    return 1;
  }
  LeftInPlace& left = g_left;
  request_progress_redraw();
  undo_installation(log, path.c_str(), show_progress, left);
  remove_progress_window();
  if (left.count == 0) show_end(log.endPrompt.c_str());
  else show_left(left);
  restore_user_screen();
  for (int i = 0; i < left.count; ++i) {
    write_stdout("left in place: ");
    write_stdout(i < left.capacity ? left.items[i].c_str() : "(no memory to say what)");
    write_stdout("\n");
  }
  int status = left.count ? 1 : 0;
  free_records();
  return status;
}
