// Helpers shared by the files of the text user interface.
#pragma once

enum { SCREEN_COLUMNS = 80, SCREEN_ROWS = 25 };

// Background 0..7 and text colour 0..31, as the console takes them; a
// pair's bright background comes from its text colour (+16).
void set_colors(int background, int foreground);
// Keeps a computed window on the screen: at most 80 x 25, inside it.
void fit_window(int* column, int* row, int* width, int* height);
// Reads one key directly from the keyboard (both codes of an extended key),
// with no quit question.
int read_raw_key();
// Window pair with background and text colour swapped: the edit fields.
void set_field_colors();

// A borderless one-line message window centred on `row`: the text with
// two cells on each side, cut to the screen width. What restore_background
// needs to take it away again.
struct MessageStrip {
  int column, width;
};
MessageStrip draw_message_strip(const char* text, int row, int background, int foreground);

// Set while ask_destination edits the drive letter alone; edit_line then
// starts at the letter in overwrite mode.
extern bool driveOnlyEdit;

namespace ui_detail {
void reset_frame();
void reset_prompts();
void reset_destination();
void reset_progress();
}  // namespace ui_detail
