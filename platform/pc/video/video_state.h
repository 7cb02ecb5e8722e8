// Video state of the emulated PC: the text console over video memory at
// B8000h, the video mode, the snapshots and the terminal display.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/bios_data.h"
#include "platform/text_console.h"

namespace pc {

struct Machine;
struct Display;        // ncurses terminal (display.cpp)
struct ConsoleFont;    // 8x16 glyphs for the PNG snapshots (font.cpp)
struct GraphicsState;  // graphics modes (graphics/)

constexpr int kScreenRows = TEXT_CONSOLE_ROWS;
constexpr int kScreenCols = TEXT_CONSOLE_COLUMNS;
constexpr uint32_t kTextMemory = 0xB8000;  // colour text page 0

// BIOS data area fields the video BIOS keeps (text and graphics modes).
// The BIOS data area in the PC's memory.
constexpr uint32_t kBda = BDA_SEGMENT * 16;
constexpr uint32_t kBdaMode = kBda + BDA_VIDEO_MODE;
constexpr uint32_t kBdaColumns = kBda + BDA_COLUMNS;
constexpr uint32_t kBdaPageSize = kBda + BDA_PAGE_SIZE;
constexpr uint32_t kBdaPageStart = kBda + BDA_PAGE_START;
constexpr uint32_t kBdaCursor = kBda + BDA_CURSOR;
constexpr uint32_t kBdaCursorShape = kBda + BDA_CURSOR_SHAPE;
constexpr uint32_t kBdaActivePage = kBda + BDA_ACTIVE_PAGE;
constexpr uint32_t kBdaCrtcBase = kBda + BDA_CRTC_BASE;
constexpr uint32_t kBdaModeControl = kBda + BDA_MODE_CONTROL;
constexpr uint32_t kBdaCgaPalette = kBda + BDA_CGA_PALETTE;
constexpr uint32_t kBdaRows = kBda + BDA_ROWS;
constexpr uint32_t kBdaCharHeight = kBda + BDA_CHAR_HEIGHT;

struct VideoState {
  VideoState();
  ~VideoState();

  // The console's window, position and colours; the machine starts with
  // the hardware cursor where the console put it.
  TextConsole console = {1, 1, kScreenRows, kScreenCols, 1, 1, 7, 0, true, 0, 0};

  uint16_t cursorShape = 0x0607;
  bool blink = true;
  int mode = 0x03;
  int startupMode = 0x03;
  uint8_t palette[16][3] = {};  // 6-bit red, green, blue of the 16 text colours (graphics/ keeps
                                // them to the palette registers and the DAC)
  int cgaPalette = 0;
  std::unique_ptr<GraphicsState> graphics;

  // Snapshots.
  int snapshotCount = 0;
  std::FILE* screens = nullptr;
  bool pngFailed = false;
  std::unique_ptr<ConsoleFont> font;

  std::unique_ptr<Display> display;
  std::string heldStdout;  // host output held while the display owns the terminal
};

// Cells of the text page (0-based row and column).
uint16_t text_cell(Machine& m, int row, int col);
void set_text_cell(Machine& m, int row, int col, uint16_t cell);
// The hardware cursor of page 0 (0-based) from the BIOS data area.
void hardware_cursor(Machine& m, int* row, int* col);
void set_hardware_cursor(Machine& m, int row, int col);
void set_cursor_shape(Machine& m, uint16_t shape);
void set_blink(Machine& m, bool blink);
// Sets a video mode (bit 7 of mode keeps the memory) and traces it; -1 when
// the adapter cannot show it.
int set_video_mode(Machine& m, int mode);
// The mode's BIOS state without the checks and the trace (start-up).
void apply_video_mode(Machine& m, int mode);
// Scrolls the rectangle (0-based, inclusive) up (lines > 0) or down; new rows
// are blanks in attr; lines 0 or beyond the height clears it.
void scroll_rect(Machine& m, int top, int left, int bottom, int right, int lines, uint8_t attr);
// Adapter kind for console_video_config (01h MDA ... 20h Hercules).
uint8_t adapter_code(const Machine& m);
bool mono_monitor(const Machine& m);
void reset_palette(VideoState& v);

// Snapshots: "key-wait", "exit S" or "reboot". Writes the text snapshot and,
// with --png, the picture; does nothing without --screens and --png.
void take_snapshot(Machine& m, const std::string& reason);
// The snapshot text of the current screen.
std::string snapshot_text(Machine& m, int number, const std::string& reason);
// The screen as a 640 x 400 PNG file; "" or an error.
std::string render_png(Machine& m, const ConsoleFont& font, const std::string& path);
// A graphics screen as a PNG file at the mode's resolution; "" or an error.
std::string render_graphics_png(Machine& m, const std::string& path);

// Terminal display. display_open starts it when the machine may use the
// terminal and stdout is one (interactive: also take keys from it).
void display_open(Machine& m, bool interactive);
void display_close(Machine& m);
bool display_active(const Machine& m);
bool display_interactive(const Machine& m);
// Redraws the terminal from video memory (when anything changed, or always
// with force).
void display_refresh(Machine& m, bool force = false);
// Terminal keys: waits up to timeoutMs (-1 = until a key) and returns 1 with
// the DOS codes (second is used when first is 0), else 0.
int display_read_key(Machine& m, int timeoutMs, uint8_t* first, uint8_t* second);
void display_bell(Machine& m);

}  // namespace pc
