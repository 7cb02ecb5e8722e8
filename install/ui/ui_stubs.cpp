// Stand-ins until the text user interface lands: they draw nothing.
#include "install/ui/ui.h"

#include "platform/bios.h"
#include "platform/process.h"

// Gives the interface calls bodies that draw nothing, so callers run on without a screen. Only key
// reads, the beep and the reboot reach the BIOS, and the editing calls leave the caller's buffers
// untouched.
void put_text(int, int, const char*) {}
void put_char_at(int, int, char) {}
void put_char(char) {}
void draw_window(int, int, int, int, int, int, int, const char*) {}
void restore_background(int, int, int, int) {}
void draw_title_line() {}
void draw_bottom_line(const char*) {}
void show_wrapped(int, int, const char*, int) {}
void show_status_message(const char*, ...) {}
void show_error_box(const char*, bool) { bios_read_key(); }
void beep() { bios_beep(); }
void save_console() {}
void restore_console() {}
// Returns one BIOS code per call, so an extended key takes two calls, and Esc comes back like any
// other key.
int read_key(bool) { return bios_read_key(); }
void edit_line(char*, int) {}
void ask_destination(char*, const char*, int) {}
int make_directory_path(const char*) { return 0; }
// Reports success without setting g_state.freeSpace.
int check_destination_drive(char) { return 1; }
void show_input_error(const char*) {}
void ask_question(char*, const char*) {}
void run_destination_sequence() {}
bool ask_reboot() { return false; }
[[noreturn]] void reboot() { bios_reboot(); }
void select_group(int) {}
void show_text_page(const TextBlock&, bool) {}
void show_readme(SourceReader*) {}
void draw_progress(int32_t, int32_t) {}
void progress_add(int32_t) {}
void show_pop_message(int) {}
