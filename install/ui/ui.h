// The text user interface of install: screen frame, windows, prompts,
// group selection, text pages, README pager and progress display.
// Columns and rows are 1-based.
#pragma once
#include <stdint.h>

struct TextBlock;
struct SourceReader;

enum { WINDOW_SINGLE = 1, WINDOW_DOUBLE = 2 };

// Screen frame and message windows.
void put_text(int column, int row, const char* text);
void put_char_at(int column, int row, char ch);
void put_char(char ch);
void draw_window(int style, int column, int row, int width, int height, int background,
                 int foreground, const char* title);
void restore_background(int column, int row, int width, int height);
void draw_title_line();
void draw_bottom_line(const char* text);
void show_wrapped(int column, int row, const char* text, int width);
void show_status_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
void show_error_box(const char* message, bool quitting);
void beep();
void save_console();
void restore_console();

// Prompts and input.
int read_key(bool allowQuit);
void edit_line(char* buffer, int maximum);
void ask_destination(char* path, const char* prompt, int mode);
int make_directory_path(const char* path);
int check_destination_drive(char drive);
void show_input_error(const char* message);
void ask_question(char* answer, const char* question);
void run_destination_sequence();
bool ask_reboot();
[[noreturn]] void reboot();

// Group selection.
void select_group(int group);

// Text pages and README pager.
void show_text_page(const TextBlock& block, bool allowQuit);
void show_readme(SourceReader* reader);

// Progress display.
void draw_progress(int32_t done, int32_t total);
void progress_add(int32_t n);
void show_pop_message(int id);
