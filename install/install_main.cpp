// The spine of install: the command line, the script, then every stage of
// the run in its fixed order.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "install/copy/copy_common.h"
#include "install/copy/disk_error.h"
#include "install/base/ascii.h"
#include "install/copy/expand.h"
#include "install/copy/install_loop.h"
#include "install/base/source.h"
#include "install/base/errors.h"
#include "install/install_main.h"
#include "install/core/conditions.h"
#include "install/core/keywords.h"
#include "install/core/reader.h"
#include "install/base/state.h"
#include "install/base/substitute.h"
#include "install/sysedit/autoexec_bat.h"
#include "install/sysedit/config_sys.h"
#include "install/base/log.h"
#include "install/sysedit/text_edits.h"
#include "install/ui/picture.h"
#include "install/ui/ui.h"
#include "platform/bios.h"
#include "platform/child_console.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/process.h"

namespace {

enum { CURSOR_HIDDEN = 0x2000 };

// The directory of a path: upper case, cut at the last backslash.
void directory_of(PathText* out, const char* path) {
  // Works on the copy in out, so the caller's path keeps its case. "c:\setup\install.exe" gives
  // "C:\SETUP"; a file in the root gives "B:" without a backslash, because callers add their own.
  // A path without a backslash gives an empty text.
  out->assign(path);
  char* last = nullptr;
  for (char* p = out->data(); *p; ++p) {
    *p = upper(*p);
    if (*p == '\\') last = p;
  }
  if (last) *last = 0;
  else out->clear();
}

// Needs savedCursorShape to be set, which is why install_start_up saves the shape before it reads
// the arguments.
[[noreturn]] void could_not_find(const char* what) {
  // Leave the user's screen as it was found: blinking and the cursor.
  console_set_cursor_shape(uint16_t(g_state.savedCursorShape));
  console_set_blink(true);
  write_stdout("\nError: Could not find ");
  write_stdout(what);
  write_stdout(" file.\n");
  end_process(1);
}

[[noreturn]] void quit_with_exit_message() {
  draw_bottom_line(prompt_text(PROMPT_PRESS_KEY_QUIT));
  show_text_page(g_state.exitMessage, false);
  quit_program();
}

[[noreturn]] void processor_message() {
  draw_window(WINDOW_SINGLE, 16, 10, 50, 6, g_state.colors.windowBg, g_state.colors.windowFg, nullptr);
  char text[256];
  // The type follows a fixed "80": 88 prints as 8088 and 386 as 80386.
  snprintf(text, sizeof text, "%s 80%d", prompt_text(PROMPT_CPU), g_state.minCpuType);
  show_wrapped(2, 2, text, 46);
  draw_bottom_line(prompt_text(PROMPT_PRESS_KEY_QUIT));
  read_key(false);
  quit_program();
}

[[noreturn]] void space_message() {
  draw_window(WINDOW_SINGLE, 12, 10, 58, 6, g_state.colors.windowBg, g_state.colors.windowFg, nullptr);
  show_wrapped(3, 2, prompt_text(PROMPT_NO_SPACE), 54);
  draw_bottom_line(prompt_text(PROMPT_PRESS_KEY_QUIT));
  read_key(false);
  quit_program();
}

// Black, light grey and white, the colours a monochrome screen may keep in adjust_colour_scheme.
bool plain_colour(int c) { return c == 0 || c == 7 || c == 15; }

// Runs before the script is read and again after the start command and intro picture, since either
// may leave the console in another mode.
void screen_setup() {
  console_set_blink(false);
  console_set_wrap(false);
  console_set_cursor_shape(CURSOR_HIDDEN);
}

// The current directory of a drive as a full path ("B:\" for the root).
bool current_directory(uint8_t drive, PathText* out) {
  char cwd[80] = {0};
  // Drives count from 0 for A here, but this call takes 1 for A, as 0 would mean the current
  // drive. DOS returns the path without drive and leading backslash, so head supplies "B:\".
  if (dos_getcwd(uint8_t(drive + 1), cwd) != 0) return false;
  char head[4] = {char('A' + drive), ':', '\\', 0};
  return out->assign(head) && out->append(cwd);
}

// The command line: options, then the script path in its several forms.
void read_arguments(int argc, char** argv, PathText* scriptPath) {
  int options = 0;
  PathText* const optionFields[] = {&g_state.systemArg, &g_state.sys2Arg, &g_state.sys3Arg};
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (!arg) continue;
    if (arg[0] == '-') {
      if (options < 3) optionFields[options]->assign(arg + 1);
      ++options;
      continue;
    }
    PathText path;
    bool fits = true;
    bool newSourceDir = true;
    if (arg[0] == '\\') {
      fits = path.assign(g_state.sourceDir.c_str(), strnlen(g_state.sourceDir.c_str(), 2)) && path.append(arg);
    } else if (arg[0] && arg[1] == ':' && arg[2] == '\\') {
      fits = path.assign(arg);
    } else if (arg[0] && arg[1] == ':') {
      uint8_t saved = dos_get_drive();
      uint8_t drive = uint8_t((arg[0] | 0x20) - 'a');
      bool letter = (arg[0] | 0x20) >= 'a' && (arg[0] | 0x20) <= 'z';
      if (letter) dos_set_drive(drive);
      bool selected = letter && dos_get_drive() == drive;
      PathText cwd;
      bool known = selected && current_directory(drive, &cwd) && cwd.size() <= 78;
      dos_set_drive(saved);
      if (!known) could_not_find(arg);
      fits = path.assign(cwd.c_str());
      if (cwd[cwd.size() - 1] != '\\') fits = path.append("\\") && fits;
      fits = path.append(arg + 2) && fits;
    } else {
      fits = path.assign(g_state.sourceDir.c_str()) && path.append("\\") && path.append(arg);
      newSourceDir = false;
    }
    // A path too long to hold names no file we could open.
    if (!fits) could_not_find(arg);
    scriptPath->assign(path.c_str());
    if (newSourceDir) directory_of(&g_state.sourceDir, path.c_str());
  }
}

// Offers group 0 first, then the groups that hang below its selected items, one level deep. If
// item 2 is selected and itemOfGroupNumber[5] is 2, each group with parentNumber 5 and at least
// one line is offered. The search starts at group 1, so group 0 is not offered twice.
void select_groups() {
  if (g_state.groupCount <= 0) return;
  if (g_state.groups[0].lineCount > 0) select_group(0);
  for (int i = 0; i < g_state.groups[0].endItem && i < MAX_ITEMS; ++i) {
    if (!g_state.itemSelected[i]) continue;
    for (int n = 0; n < MAX_ITEMS; ++n) {
      if (g_state.itemOfGroupNumber[n] != i) continue;
      for (int k = 1; k < g_state.groupCount && k < MAX_GROUPS; ++k)
        if (g_state.groups[k].parentNumber == n && g_state.groups[k].lineCount > 0) select_group(k);
    }
  }
}

void substitute_row(LineRows& rows, int i, void (*substitute)(char*)) {
  PathText row = rows.get(i);
  substitute(row.data());
  rows.put(i, row);
}

void substitute_line_arrays() {
  int rows = g_state.configAddCount;
  if (g_state.autoexecAddCount > rows) rows = g_state.autoexecAddCount;
  if (g_state.addPathCount > rows) rows = g_state.addPathCount;
  for (int i = 0; i < rows; ++i) {
    if (i < g_state.configAddCount) substitute_row(g_state.configAddLines, i, substitute_variables);
    if (i < g_state.autoexecAddCount) substitute_row(g_state.autoexecAddLines, i, substitute_variables);
    if (i < g_state.addPathCount) substitute_row(g_state.addPathLines, i, substitute_path);
  }
}

// Adds the space of the selected items to the script's minimum, so it must run after the selection
// is final.
int32_t required_space() {
  // Signed 32-bit arithmetic that wraps instead of overflowing.
  uint32_t required = uint32_t(g_state.minDiskSpace);
  for (int i = 0; i < g_state.itemCount && i < MAX_ITEMS; ++i)
    if (g_state.itemSelected[i]) required += uint32_t(g_state.itemSpace[i]);
  return int32_t(required);
}

void log_uninstall_prompts() {
  struct Line {
    LogKind kind;
    const LineText* text;
  };
  const Line lines[] = {
      {LOG_BEGIN_PROMPT, &g_state.uninstallBeginPrompt},
      {LOG_END_PROMPT, &g_state.uninstallEndPrompt},
      {LOG_TITLE_PROMPT, &g_state.uninstallTitle},
  };
  for (const Line& l : lines) {
    LogLine entry;
    log_quoted_entry(entry, l.kind, l.text->c_str());
    append_log_entry(entry.c_str());
  }
}

SourceReader* open_readme() {
  if (strchr(g_state.readmeFile.c_str(), '\\')) {
    substitute_path(g_state.readmeFile.data());
    return source_open(g_state.readmeFile.c_str());
  }
  if (!g_state.readmeFile.empty()) return source_open(destination_path(g_state.readmeFile.c_str()));
  return nullptr;
}

}  // namespace

void adjust_colour_scheme() {
  ColorScheme& c = g_state.colors;
  struct Pair {
    int16_t* bg;
    int16_t* fg;
    bool window;
  };
  const Pair pairs[] = {
      {&c.titleBg, &c.titleFg, false},  {&c.bottomBg, &c.bottomFg, false}, {&c.screenBg, &c.screenFg, false},
      {&c.windowBg, &c.windowFg, true}, {&c.alertBg, &c.alertFg, false},   {&c.promptBg, &c.promptFg, false},
  };
  uint8_t adapter = 0, monitor = 0;
  console_video_config(&adapter, &monitor);
  if (monitor == 1) {
    for (const Pair& p : pairs) {
      if (plain_colour(*p.bg) && plain_colour(*p.fg)) continue;
      *p.bg = p.window ? 0 : 7;
      *p.fg = p.window ? 7 : 0;
    }
  }
  // With blinking off, text colours 16-31 select the bright background.
  for (const Pair& p : pairs)
    if (*p.bg > 7) *p.fg = int16_t(*p.fg + 16);
}

void reset_run_state() {
  reset_reader();
  reset_conditions();
  reset_install_state();
  reset_keyword_handler();
  reset_ui_state();
  reset_copy_common();
  reset_install_loop_state();
  reset_expand_state();
  reset_child_console();
  reset_critical_error();
  reset_source_state();
}

// Steps 1 to 5.
void install_start_up(int argc, char** argv) {
  reset_run_state();
  const char* program = argc > 0 && argv[0] ? argv[0] : "";
  store_attach(program);
  uint8_t major = 0, minor = 0;
  dos_version(&major, &minor);
  g_state.dosVersion = decimal_from_parts(major, minor);
  install_critical_error_handler();
  take_ctrl_break();

  directory_of(&g_state.sourceDir, program);
  g_state.savedCursorShape = int16_t(console_get_cursor_shape());
  // The default script: the program's base name with ".cfg".
  const char* base = program;
  for (const char* p = program; *p; ++p)
    if (*p == '\\' || *p == ':') base = p + 1;
  PathText scriptPath;
  const char* dot = strrchr(base, '.');
  scriptPath.assign(base, dot ? size_t(dot - base) : strlen(base));
  scriptPath.append(".cfg");
  read_arguments(argc, argv, &scriptPath);

  char drive[2] = {g_state.sourceDir[0], 0};
  g_state.sourceDrive.assign(drive);
  screen_setup();

  if (read_script(scriptPath.c_str()) == -1) {
    // A path too long for the open buffer is still named as it was given.
    const char* full = script_path(scriptPath.c_str());
    could_not_find(*full ? full : scriptPath.c_str());
  }
  g_state.scriptLoaded = 1;

  if (g_state.defaultDir.empty()) {
    PathText cwd;
    if (current_directory(dos_get_drive(), &cwd)) g_state.defaultDir.assign(cwd.c_str());
    if (g_state.defaultDir[0] == g_state.sourceDir[0]) g_state.defaultDir.assign("C:\\NEWFILES");
  }
}

// Steps 6 to 32.
int install_run_sequence() {
  InstallState& s = g_state;
  if (!s.runAtStart.empty() && s.exitMessage.lineCount == 0) {
    dos_set_drive(uint8_t(upper(s.sourceDrive[0]) - 'A'));
    substitute_variables(s.runAtStart.data());
    dos_run_command("cls");
    dos_run_command(s.runAtStart.c_str());
  }
  if (!s.introScreenFile.empty() && s.exitMessage.lineCount == 0) show_intro_picture();
  adjust_colour_scheme();

  screen_setup();
  restore_background(1, 1, 80, 25);
  draw_title_line();
  if (s.exitMessage.lineCount) quit_with_exit_message();
  if (processor_type() < s.minCpuType) processor_message();
  if (s.firstScreen.lineCount) show_text_page(s.firstScreen, true);
  for (int i = 0; i < ASK_COUNT; ++i)
    if (!s.askPrompt[i].empty()) ask_question(s.askAnswer[i].data(), s.askPrompt[i].c_str());
  select_groups();

  replay_deferred_blocks();
  if (s.exitMessage.lineCount) quit_with_exit_message();
  run_destination_sequence();
  char drive[2] = {s.defaultDir[0], 0};
  s.destDrive.assign(drive);
  size_t n = s.defaultDir.size();
  if (n && s.defaultDir[n - 1] == '\\') s.defaultDir.truncate(n - 1);
  substitute_line_arrays();

  int32_t required = required_space();
  if (required != 0 && required > s.freeSpace) space_message();
  int32_t total = s.progressBarTotal != 0 ? s.progressBarTotal : required;
  s.progressTotal = s.anyCompressed ? 0 : total;
  if (s.exitMessage.lineCount) quit_with_exit_message();

  dos_chdir(s.defaultDir.c_str());
  log_uninstall_prompts();
  if (s.renameList) apply_renames();
  install_files();
  dos_chdir(s.defaultDir.c_str());
  draw_bottom_line(prompt_text(PROMPT_ESC));

  if (s.autoexecMode != SYSTEM_EDIT_NONE) edit_autoexec_bat();
  if (s.configMode != SYSTEM_EDIT_NONE) edit_config_sys();
  if (s.addTextList) apply_addtext();
  if (s.deleteList) apply_deletes();

  SourceReader* readme = open_readme();
  restore_background(1, 2, 80, 24);
  if (s.lastScreen.lineCount) {
    draw_bottom_line(prompt_text(PROMPT_ENTER_KEY));
    show_text_page(s.lastScreen, true);
  }
  free_file_table();
  if (readme) show_readme(readme);
  console_set_cursor_shape(uint16_t(s.savedCursorShape));
  console_set_blink(true);
  free_install_tables();
  if (s.runAtExitList) run_exit_commands();

  if (s.rebootPrompt) {
    restore_background(1, 1, 80, 25);
    draw_title_line();
    draw_bottom_line("");
    if (ask_reboot()) reboot();
  }

  dos_run_command("cls");
  int result = dos_chdir(s.defaultDir.c_str()) == 0 ? 0 : -1;
  if (s.uninstallEnabled && s.logWritten) result = dos_set_attributes(s.logPath.c_str(), DOS_ATTR_HIDDEN);
  if (s.editUnwritten) result = 1;
  return result;
}

// Start-up ends the program itself when the script cannot be opened, so the sequence runs only
// with a script read.
int install_main(int argc, char** argv) {
  install_start_up(argc, argv);
  return install_run_sequence();
}
