// The destination drive and directory dialog, creation of directory paths,
// the drive check and the destination sequence of DEFAULTDIR, DIR2, DIR3.
#include <stdint.h>
#include <string.h>

#include "install/base/state.h"
#include "install/base/ascii.h"
#include "install/base/substitute.h"
#include "install/base/log.h"
#include "install/ui/ui.h"
#include "install/ui/ui_internal.h"
#include "platform/console.h"
#include "platform/dos.h"

namespace {

const char kInvalidDirectory[] = "Invalid directory !";

static_assert(int(DEST_DIRECTORY_ONLY) == int(DIR_NOASKDRIVE) && int(DEST_DRIVE_ONLY) == int(DIR_NOASKDIR) &&
              int(DEST_NOT_ASKED) == (DIR_NOASKDRIVE | DIR_NOASKDIR));

// By mode.
const char* const kDefaultPrompts[3] = {
    "Please enter the destination drive and directory:",
    "Please enter the destination directory:",
    "Please enter the destination drive:",
};

// Drive number (1 = A) make_directory_path last switched to.
int lastDrive = 0;

// The DIRECTORY lines of one path; a block never exceeds 1000 characters.
using DirectoryLog = Text<1000>;

void add_directory_line(DirectoryLog& log, const char* path) {
  Text<PATH_SIZE + 16> line;
  log_path_entry(line, LOG_DIRECTORY, path);
  line.append('\n');
  // A full block goes to the log as it is, so that no created directory
  // is left out of it.
  if (log.size() + line.size() > log.max_length()) {
    append_log_entry(log.c_str());
    log.clear();
  }
  log.append(line.c_str());
}

// Drive letter (any case) to 1 = A; 0 for anything else.
int drive_number(char letter) {
  int d = (letter | 0x20) - 96;
  return d >= 1 && d <= 26 ? d : 0;
}

}  // namespace

int make_directory_path(const char* path) {
  if (path[0] && path[1] == ':') {
    int drive = drive_number(path[0]);
    if (drive == 0) {
      show_error_box(prompt_text(PROMPT_BAD_DRIVE), false);
      return 1;
    }
    // Also when someone else changed drives since we last did.
    if (drive != lastDrive || dos_get_drive() != drive - 1) {
      dos_set_drive(uint8_t(drive - 1));
      if (dos_get_drive() != drive - 1) {
        show_error_box(prompt_text(PROMPT_BAD_DRIVE), false);
        return 1;
      }
      lastDrive = drive;
    }
  }

  // Partial paths end at each backslash after the first three characters
  // and at the end: C:\A, then C:\A\B.
  DirectoryLog log;
  int length = int(strnlen(path, PATH_SIZE - 1));
  char partial[PATH_SIZE + 2];
  for (int i = length < 3 ? length : 3;; ++i) {
    if (i < length && path[i] != '\\') continue;
    // An empty component (a trailing or doubled backslash) names nothing new.
    bool empty = i == 0 || (i > 3 && path[i - 1] == '\\');
    if (!empty) {
      memcpy(partial, path, size_t(i));
      partial[i] = '\0';
      if (i == 2 && partial[1] == ':') {
        partial[2] = '\\';
        partial[3] = '\0';
      }
      if (dos_chdir(partial) != 0) {
        if (dos_mkdir(partial) != 0 || dos_chdir(partial) != 0) {
          show_error_box(kInvalidDirectory, false);
          return 1;
        }
        add_directory_line(log, partial);
      }
    }
    if (i >= length) break;
  }
  if (!log.empty()) append_log_entry(log.c_str());
  return 0;
}

int check_destination_drive(char drive) {
  uint16_t sectorsPerCluster = 0, freeClusters = 0, bytesPerSector = 0, totalClusters = 0;
  int d = static_cast<unsigned char>(drive);
  if (d < 1 || d > 26 ||
      dos_free_space(uint8_t(d), &sectorsPerCluster, &freeClusters, &bytesPerSector, &totalClusters) != 0) {
    show_error_box(prompt_text(PROMPT_BAD_DRIVE), false);
    return 0;
  }
  uint64_t bytes = uint64_t(freeClusters) * sectorsPerCluster * bytesPerSector;
  g_state.freeSpace = bytes > INT32_MAX ? INT32_MAX : int32_t(bytes);
  return 1;
}

void ask_destination(char* path, const char* prompt, int mode) {
  bool editable = mode >= DEST_DRIVE_AND_DIRECTORY && mode <= DEST_DRIVE_ONLY;
  if (!prompt || !prompt[0]) prompt = editable ? kDefaultPrompts[mode] : "";
  int p = int(strlen(prompt));
  int height = p > 40 ? 8 : 7;
  const int bg = g_state.colors.windowBg, fg = g_state.colors.windowFg;
  draw_window(WINDOW_SINGLE, 19, 10, 44, height, bg, fg, "");
  show_wrapped(2, 2, prompt, 40);
  int entryRow = p > 40 ? 5 : 4;

  // The fixed drive part needs three characters to stand on.
  if (mode == DEST_DIRECTORY_ONLY && strlen(path) < 3) {
    size_t n = strlen(path);
    while (n < 3) path[n++] = ' ';
    path[3] = '\0';
  }
  // The letter alone is edited; the rest of the path is put back after.
  PathText rest;
  if (mode == DEST_DRIVE_ONLY) rest.assign(path[0] ? path + 1 : "");

  for (;;) {
    if (mode == DEST_DRIVE_AND_DIRECTORY) {
      set_field_colors();
      console_set_position(entryRow, 2);
      edit_line(path, 40);
    } else if (mode == DEST_DIRECTORY_ONLY) {
      set_colors(bg, fg);
      char drivePart[4] = {path[0], path[1], path[2], '\0'};
      put_text(2, entryRow, drivePart);
      set_field_colors();
      console_set_position(entryRow, 6);
      edit_line(path + 3, 36);
    } else if (mode == DEST_DRIVE_ONLY) {
      set_colors(bg, fg);
      put_text(4, entryRow, rest.c_str());
      driveOnlyEdit = true;
      char letter[2] = {path[0] ? path[0] : ' ', '\0'};
      set_field_colors();
      console_set_position(entryRow, 2);
      edit_line(letter, 1);
      path[0] = letter[0] ? letter[0] : ' ';
      copy_text(path + 1, PATH_SIZE - 1, rest.c_str());
    }
    upper_text(path);
    // Without an editor there is nothing to ask again: one attempt.
    if (path[0] == '\0' || path[1] != ':' || path[2] != '\\') {
      show_input_error(kInvalidDirectory);
      if (editable) continue;
      break;
    }
    if (make_directory_path(path) != 0 && editable) continue;
    break;
  }
  restore_background(19, 10, 44, 8);
  driveOnlyEdit = false;
}

void run_destination_sequence() {
  struct Destination {
    PathText* path;
    LineText* prompt;
    uint8_t flags;
  };
  Destination list[3] = {
      {&g_state.defaultDir, &g_state.defaultDirPrompt, g_state.defaultDirFlags},
      {&g_state.dir2, &g_state.dir2Prompt, g_state.dir2Flags},
      {&g_state.dir3, &g_state.dir3Prompt, g_state.dir3Flags},
  };
  for (int k = 0; k < 3; ++k) {
    Destination& d = list[k];
    char* path = d.path->data();
    substitute_path(path);
    upper_text(path);
    if (d.flags & DIR_NOT_DECLARED) {
      if (k == 0) make_directory_path(path);
    } else {
      int mode = d.flags & (DIR_NOASKDRIVE | DIR_NOASKDIR);
      if (mode != DEST_NOT_ASKED && d.prompt->empty()) d.prompt->assign(kDefaultPrompts[mode]);
      if (mode == DEST_NOT_ASKED) {
        make_directory_path(path);
      } else {
        ask_destination(path, d.prompt->c_str(), mode);
        tidy_path(path);
        if (k == 0) {
          size_t n = strlen(path);
          if (n > 0 && path[n - 1] == '\\') path[n - 1] = '\0';
        }
      }
      if (k == 0) check_destination_drive(char(path[0] - 64));
    }
    if (k == 0) start_log();
  }
}

namespace ui_detail {
void reset_destination() { lastDrive = 0; }
}  // namespace ui_detail
