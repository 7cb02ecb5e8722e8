// The 80 x 25 text console: one text window, one text position, one text
// colour and one background colour. Rows and columns are 1-based.
#pragma once
#include <stdint.h>

void console_set_window(int top, int left, int bottom, int right);
void console_get_window(int* top, int* left, int* bottom, int* right);
// Relative to the window; a position outside it is clamped to its last row
// or column.
void console_set_position(int row, int col);
void console_get_position(int* row, int* col);
// 0..31; 16..31 set attribute bit 7.
void console_set_text_color(int color);
int console_get_text_color();
// 0..7.
void console_set_background(int color);
int console_get_background();
// Writes text at the text position in the current colours and advances.
void console_put(const char* text);
void console_put_char(char c);
// With wrap off, characters that reach the right edge are dropped and
// nothing scrolls.
void console_set_wrap(bool on);
void console_clear_window();
// lines > 0 scrolls up, < 0 down; the new row is blank.
void console_scroll(int lines);
uint16_t console_get_cursor_shape();
void console_set_cursor_shape(uint16_t shape);
// Adapter kind (01h MDA, 02h CGA, 04h EGA, 08h VGA, 10h MCGA, 20h Hercules,
// 42h/44h/48h Olivetti) and monitor kind (1 = monochrome).
void console_video_config(uint8_t* adapter, uint8_t* monitor);
// INT 10h 1003h: blink true = blinking attribute, false = bright backgrounds.
void console_set_blink(bool blink);
// Video mode: returns 0, or -1 when the adapter cannot show the mode.
int console_set_mode(int mode);
void console_restore_mode();
void console_set_cga_palette(int palette);
// 16 entries of 6-bit red, green, blue.
void console_set_palette(const uint8_t rgb[48]);

// Direct cell access of the text screen (row, col 1-based on the screen).
uint16_t console_read_cell(int row, int col);
void console_write_cell(int row, int col, uint16_t cell);
