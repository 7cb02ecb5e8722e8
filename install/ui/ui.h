// The text user interface of install: screen frame, windows, prompts,
// group selection, text pages, README pager and progress display.
// Columns and rows are 1-based.
#pragma once
#include <stdint.h>

#include "install/base/state.h"
#include "install/base/text.h"

struct TextBlock;
struct SourceReader;

enum { WINDOW_NONE = 0, WINDOW_SINGLE = 1, WINDOW_DOUBLE = 2 };

// Key values of read_key: a character code, or first code + 256 x scan code
// for an extended key.
enum : int {
  KEY_BACKSPACE = 8,
  KEY_TAB = 9,
  KEY_ENTER = 13,
  KEY_ESC = 27,
  KEY_SPACE = 32,
  KEY_SHIFT_TAB = 0x0F00,
  KEY_F2 = 0x3C00,
  KEY_HOME = 0x4700,
  KEY_UP = 0x4800,
  KEY_PGUP = 0x4900,
  KEY_LEFT = 0x4B00,
  KEY_RIGHT = 0x4D00,
  KEY_END = 0x4F00,
  KEY_DOWN = 0x5000,
  KEY_PGDN = 0x5100,
  KEY_INSERT = 0x5200,
  KEY_DELETE = 0x5300,
};

// Screen frame and message windows.
void put_text(int column, int row, const char* text);
void put_char_at(int column, int row, char ch);
// Draws a window (screen rectangle) and leaves its text area as the current
// text window in the given colours. Frames are drawn in foreground | 8.
void draw_window(int style, int column, int row, int width, int height, int background, int foreground,
                 const char* title);
// Repaints the fill pattern in the screen pair; leaves the rectangle as the
// current window and the screen pair as the current colours.
void restore_background(int column, int row, int width, int height);
void draw_title_line();
// Row 25; window, position and colours are unchanged afterwards.
void draw_bottom_line(const char* text);
// Two lines of exactly `width` cells at (column, row) and (column, row + 1)
// of the current window; the text position is left after the text.
void show_wrapped(int column, int row, const char* text, int width);
void show_status_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Modal: returns after a key. The caller ends the program when quitting.
void show_error_box(const char* message, bool quitting);
void beep();
// One slot, no nesting: window, position, background and text colour.
void save_console();
void restore_console();

// Prompts and input.
// With allowQuit, Esc asks the quit question: yes ends the program (status
// 1), anything else returns 0 and sets quitShown.
int read_key(bool allowQuit);
// Set by read_key when the quit question was shown and declined; cleared at
// the start of every read_key.
extern bool quitShown;
// Edits buffer (room for maximum + 1 characters) at the current position.
void edit_line(char* buffer, int maximum);
// What the destination dialog lets the user edit: the low bits of a
// directory's flags (DIR_NOASKDRIVE, DIR_NOASKDIR).
enum {
  DEST_DRIVE_AND_DIRECTORY = 0,
  DEST_DIRECTORY_ONLY = 1,
  DEST_DRIVE_ONLY = 2,
  DEST_NOT_ASKED = 3,
};
// mode: DEST_DRIVE_AND_DIRECTORY, DEST_DIRECTORY_ONLY or DEST_DRIVE_ONLY.
void ask_destination(char* path, const char* prompt, int mode);
// 0 when every directory along path exists or was created; 1 after an
// error box.
int make_directory_path(const char* path);
// drive: 1 = A. 1 and g_state.freeSpace set, or 0 after the bad-drive box.
int check_destination_drive(char drive);
void show_input_error(const char* message);
void ask_question(char* answer, const char* question);
// DEFAULTDIR, DIR2 and DIR3: substitution, dialogs, the drive check and
// start_log.
void run_destination_sequence();
// Writes the YesNoPrompt hint centred in a 42-column window interior at
// `row` and reads keys until the yes or the no key; true for yes. Esc asks
// the quit question.
bool read_yes_no(int row);
bool ask_reboot();
[[noreturn]] void reboot();
void pause_briefly();

// Group selection.
void select_group(int group);
void draw_group(const bool* ticked, int group);
void show_no_group_message();

// Text pages and README pager.
void show_text_page(const TextBlock& block, bool allowQuit);
// Pages the open reader and closes it; the window stays on the screen.
void show_readme(SourceReader* reader);

// Progress display.
// The progress window is drawn (again) before the next update.
void request_progress_redraw();
void draw_progress(int32_t done, int32_t total);
void progress_add(int32_t n);
void show_pop_message(int id);
void show_pop_window(const TextRows& text, int lineCount, int widest);
// Repaints the background over the progress window wherever it stands.
void remove_progress_window();

// Back to the start-up state of every module record of the interface (save
// slot, last drive, progress offset and pop-up window); for a new run.
void reset_ui_state();
