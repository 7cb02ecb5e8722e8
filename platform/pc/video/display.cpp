// Video memory in the user's terminal through ncurses (wide build): code
// page 437 glyphs as Unicode, the 16 colours (bright backgrounds when
// blinking is off), the cursor shape; and the terminal's keys as DOS codes.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/pc/dos/dos_state.h"
#include "platform/pc/machine.h"
#include "platform/pc/video/cp437.h"
#include "platform/pc/video/display.h"
#include "platform/pc/video/graphics/graphics.h"
#include "platform/pc/video/video_state.h"

namespace pc {
namespace {

// The one terminal screen of the process, for the signal and exit handlers.
SCREEN* g_screen = nullptr;
const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT};
struct sigaction g_savedActions[sizeof kSignals / sizeof kSignals[0]];

// Does nothing once g_screen is null. The signal and exit handlers clear it after the call, so the
// terminal is not restored twice.
void restore_terminal() {
  if (!g_screen) return;
  set_term(g_screen);
  endwin();
}

void on_signal(int sig) {
  restore_terminal();
  g_screen = nullptr;
  // With the default action back in place, raising the signal again ends the process as that
  // signal would, so its parent sees the true cause.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void on_exit() {
  restore_terminal();
  g_screen = nullptr;
}

bool is_utf8_locale() {
  const char* cs = nl_langinfo(CODESET);
  return cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
}

// Terminals without UTF-8 get look-alikes from ASCII.
char ascii_glyph(uint8_t c) {
  if (c >= 0x20 && c < 0x7F) return char(c);
  if (c == 0xB3 || c == 0xBA || (c >= 0xB4 && c <= 0xB9) || c == 0xCC || c == 0xC3 || c == 0xC6 || c == 0xC7)
    return '|';
  if (c == 0xC4 || c == 0xCD) return '-';
  if (c >= 0xB0 && c <= 0xB2) return '#';
  if (c >= 0xB3 && c <= 0xDA) return '+';
  if (c >= 0xDB && c <= 0xDF) return '#';
  return c == 0 || c == 0xFF ? ' ' : '?';
}

// Finds the closest of the 256 colours among the 6 x 6 x 6 cube at 16 to 231 and the greys at 232
// to 255; colours 0 to 15, whose shades vary between terminals, are not considered. The brown 2Ah,
// 15h, 00h scales to 170, 85, 0. The nearest cube levels are 175, 95, 0, so the result is 16 + 36
// * 3 + 6 * 1 = 130.
int nearest_xterm(const uint8_t rgb[3]) {
  static const int levels[6] = {0, 95, 135, 175, 215, 255};
  int want[3];
  for (int k = 0; k < 3; ++k) want[k] = rgb[k] * 255 / 63;
  int best = 16;
  long bestDist = -1;
  auto consider = [&](int index, int r, int g, int b) {
    long d = long(r - want[0]) * (r - want[0]) + long(g - want[1]) * (g - want[1]) + long(b - want[2]) * (b - want[2]);
    if (bestDist < 0 || d < bestDist) {
      bestDist = d;
      best = index;
    }
  };
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) consider(16 + 36 * r + 6 * g + b, levels[r], levels[g], levels[b]);
  for (int i = 0; i < 24; ++i) consider(232 + i, 8 + 10 * i, 8 + 10 * i, 8 + 10 * i);
  return best;
}

// PC colour order (blue = bit 0) to the terminal's (red = bit 0).
int ansi_color(int c) { return (c & 8) | ((c & 1) << 2) | (c & 2) | ((c & 4) >> 2); }

// Remembers the palette for draw to compare, then defines the colour pairs, whose numbering has to
// match cell_rendition. With 16 or 256 colours they are pairs 1 to 256: text 7 on background 1 is
// 1 + 112 + 1 = 114. With 16 colours the palette's own shades are not used.
void setup_pairs(Display& d, const uint8_t palette[16][3]) {
  std::memcpy(d.palette, palette, sizeof d.palette);
  if (d.colors == 256 || d.colors == 16) {
    int map[16];
    for (int i = 0; i < 16; ++i) map[i] = d.colors == 256 ? nearest_xterm(palette[i]) : ansi_color(i);
    for (int fg = 0; fg < 16; ++fg)
      for (int bg = 0; bg < 16; ++bg) init_pair(short(1 + fg * 16 + bg), short(map[fg]), short(map[bg]));
  } else if (d.colors == 8) {
    for (int fg = 0; fg < 8; ++fg)
      for (int bg = 0; bg < 8; ++bg) {
        // Reversing the text colour puts 7 on 0 at pair 0, which ncurses reserves for the default
        // colours. The other combinations fill 1 to 63, so 64 pairs are enough.
        int pair = bg * 8 + (7 - fg);
        if (pair) init_pair(short(pair), short(ansi_color(fg)), short(ansi_color(bg)));
      }
  }
}

// Attribute bit 7 means blinking or a bright background, depending on d.blink. With 16 or more
// colours, 9Eh is text 14 on background 1, pair 226, and blinks; with blinking off it is
// background 9, pair 234.
void cell_rendition(const Display& d, uint8_t attr, attr_t* attrs, short* pair) {
  int fg = attr & 15;
  int bg = (attr >> 4) & (d.blink ? 7 : 15);
  *attrs = (d.blink && (attr & 0x80)) ? A_BLINK : A_NORMAL;
  if (d.colors >= 16) {
    *pair = short(1 + fg * 16 + bg);
  } else if (d.colors == 8) {
    *pair = short((bg & 7) * 8 + (7 - (fg & 7)));
    if (fg & 8) *attrs |= A_BOLD;
  } else {
    *pair = 0;
    if (bg != 0) *attrs |= A_REVERSE;
    if (fg & 8) *attrs |= A_BOLD;
  }
}

// Host keys: the terminal's own, never passed to the DOS program.
constexpr int kMenuKey = 0x1D;           // Ctrl-]: a control code every terminal sends
constexpr int kNextDiskKey = KEY_F(28);  // Ctrl-F4, as terminfo numbers it
const char kHostKeyHint[] = "Ctrl-F4: next disk in A:  Ctrl-]: menu";

void follow_terminal_size(Display& d) {
  struct winsize ws;
  // A failed call or a size of zero leaves the size ncurses already has in force, and resize_term
  // runs only on a real change.
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
      (ws.ws_row != LINES || ws.ws_col != COLS))
    resize_term(ws.ws_row, ws.ws_col);
  d.rows = LINES;
  d.cols = COLS;
}

TerminalColours terminal_colours(const Display& d) {
  const char* ct = std::getenv("COLORTERM");
  if (ct && (std::strcmp(ct, "truecolor") == 0 || std::strcmp(ct, "24bit") == 0)) return TerminalColours::True;
  if (tigetflag(const_cast<char*>("RGB")) > 0) return TerminalColours::True;
  return d.colors >= 256 ? TerminalColours::Indexed256 : TerminalColours::Basic16;
}

// A graphics mode is drawn past ncurses: the terminal is cleared through it
// (so it knows the screen is blank and in plain colours), then the picture
// goes out as colour escapes and half blocks.
void draw_graphics(Machine& m, Display& d) {
  curs_set(0);
  attrset(A_NORMAL);
  clearok(curscr, TRUE);
  erase();
  // The clear has to reach the terminal before the frame is written, or it would wipe the picture.
  refresh();
  std::string frame = graphics_terminal_frame(m, d.rows, d.cols, terminal_colours(d), d.utf8);
  std::fwrite(frame.data(), 1, frame.size(), stdout);
  std::fflush(stdout);
  d.graphicsShown = true;
  d.tooSmall = false;
}

// Below the DOS screen, when the terminal has a row to spare: the host keys,
// and what the last of them did.
void draw_status_line(const Display& d) {
  if (d.rows <= kScreenRows) return;
  attrset(A_NORMAL);
  move(kScreenRows, 0);
  clrtoeol();
  // One line of the 80 columns the DOS screen needs: what happened is cut
  // before the keys are.
  std::string line = std::string(kHostKeyHint);
  if (!d.news.empty()) {
    size_t room = size_t(kScreenCols) - line.size() - 3;
    line = (d.news.size() > room ? d.news.substr(0, room) : d.news) + " | " + line;
  }
  attrset(A_REVERSE);
  mvaddnstr(kScreenRows, 0, line.c_str(), d.cols);
  attrset(A_NORMAL);
}

// Paints the whole terminal in one of three ways: the picture of a graphics mode, a notice if
// there is less than 80 x 25, or the text cells with status line and cursor. The size is read
// first because all three depend on it.
void draw(Machine& m, Display& d) {
  VideoState& v = *m.video;
  follow_terminal_size(d);
  d.drawn = true;
  d.lastDraw = std::chrono::steady_clock::now();
  if (graphics_active(m)) {
    draw_graphics(m, d);
    return;
  }
  if (d.graphicsShown) {
    // Back from a picture, which may have filled a larger terminal: all of
    // it is cleared, then every cell is drawn again.
    d.graphicsShown = false;
    attrset(A_NORMAL);
    erase();
    clearok(curscr, TRUE);
    // The picture went out past ncurses, so ncurses cannot know what to
    // clear: the whole terminal is cleared here first.
    std::fputs("\x1b[0m\x1b[H\x1b[2J", stdout);
    std::fflush(stdout);
  }
  if (d.rows < kScreenRows || d.cols < kScreenCols) {
    d.tooSmall = true;
    erase();
    attrset(A_NORMAL);
    char text[96];
    std::snprintf(text, sizeof text, "terminal too small: need 80 x 25, now %d x %d", d.cols, d.rows);
    mvaddnstr(0, 0, text, d.cols);
    curs_set(0);
    refresh();
    return;
  }
  if (d.tooSmall) {
    d.tooSmall = false;
    erase();
    clearok(curscr, TRUE);
  }
  d.blink = v.blink;
  if (std::memcmp(d.palette, v.palette, sizeof d.palette) != 0) setup_pairs(d, v.palette);
  // The cells are drawn from this copy, and display_refresh later compares it with video memory to
  // see whether anything changed.
  std::memcpy(d.shadow, &m.memory[kTextMemory], sizeof d.shadow);
  for (int r = 0; r < kScreenRows; ++r)
    for (int c = 0; c < kScreenCols; ++c) {
      uint8_t ch = d.shadow[(r * kScreenCols + c) * 2];
      uint8_t attr = d.shadow[(r * kScreenCols + c) * 2 + 1];
      attr_t attrs;
      short pair;
      cell_rendition(d, attr, &attrs, &pair);
      wchar_t wc[2] = {d.utf8 ? wchar_t(kCp437Unicode[ch]) : wchar_t(ascii_glyph(ch)), 0};
      cchar_t cc;
      setcchar(&cc, wc, attrs, pair, nullptr);
      mvadd_wch(r, c, &cc);
    }
  draw_status_line(d);
  int row, col;
  hardware_cursor(m, &row, &col);
  d.cursorRow = row;
  d.cursorCol = col;
  d.cursorShape = v.cursorShape;
  // The high byte holds the cursor's first scan line and the low byte its last. Bit 13, or a first
  // line past the last, hides the cursor.
  int start = (v.cursorShape >> 8) & 0x1F, end = v.cursorShape & 0x1F;
  bool hidden = (v.cursorShape & 0x2000) || start > end || row >= kScreenRows || col >= kScreenCols;
  if (hidden) {
    curs_set(0);
  } else {
    // A cursor that starts in the upper half becomes the terminal's most visible one (2), any
    // other the normal one (1). Shape 0007h has 0 <= 3 and gives 2; 0607h has 6 > 3 and gives 1.
    curs_set(start <= end / 2 ? 2 : 1);
    // Comes after the cells and the status line, because a refresh leaves the terminal's cursor at
    // the last position moved to.
    move(row, col);
  }
  refresh();
}

// DOS reports a special key as a zero byte followed by a scan code, so first is 0 and second holds
// the code: F1 gives 3Bh and F10 gives 44h. Backspace and Enter are ordinary characters, which
// overwrite first and leave second alone. A result of 0 means the key is not mapped, and the
// caller ignores it.
int map_function_key(int k, uint8_t* first, uint8_t* second) {
  *first = 0;
  if (k >= KEY_F(1) && k <= KEY_F(10)) {
    *second = uint8_t(0x3B + (k - KEY_F(1)));
    return 1;
  }
  switch (k) {
    case KEY_F(11): *second = 0x85; return 1;
    case KEY_F(12): *second = 0x86; return 1;
    case KEY_UP: *second = 0x48; return 1;
    case KEY_DOWN: *second = 0x50; return 1;
    case KEY_LEFT: *second = 0x4B; return 1;
    case KEY_RIGHT: *second = 0x4D; return 1;
    case KEY_HOME: *second = 0x47; return 1;
    case KEY_END: *second = 0x4F; return 1;
    case KEY_PPAGE: *second = 0x49; return 1;
    case KEY_NPAGE: *second = 0x51; return 1;
    case KEY_IC: *second = 0x52; return 1;
    case KEY_DC: *second = 0x53; return 1;
    case KEY_BTAB: *second = 0x0F; return 1;
    case KEY_BACKSPACE: *first = 8; return 1;
    case KEY_ENTER: *first = 13; return 1;
    default: return 0;
  }
}

int map_character(wint_t ch, uint8_t* first) {
  // DOS programs expect a carriage return for Enter and 8 for Backspace, which many terminals send
  // as 127.
  if (ch == '\n' || ch == '\r') ch = 13;
  else if (ch == 127) ch = 8;
  // Control codes (Esc, Tab, Backspace...) are keys, not CP437 glyphs.
  if (ch < 32) {
    *first = uint8_t(ch);
    return 1;
  }
  int c = cp437_from_unicode(uint32_t(ch));
  if (c < 0 || c > 255) return 0;
  *first = uint8_t(c);
  return 1;
}

enum class DiskAction { Next, Eject, Insert };

// What is in a drive now, in a few words: "disk 2 of 2 (DEMO2)".
std::string drive_contents(const Drive& drive) {
  int n = int(drive.disks.size());
  if (drive.inserted < 0 || drive.inserted >= n) return "no disk";
  const Disk& disk = drive.disks[size_t(drive.inserted)];
  std::string s = "disk " + std::to_string(drive.inserted + 1) + " of " + std::to_string(n);
  return s + (disk.label.empty() ? " (no label)" : " (" + disk.label + ")");
}

// True when the drive has a disk set to act on.
bool change_disk(Machine& m, Display& d, char letter, DiskAction action, int number = 0) {
  const Drive& drive = m.dos->drives[letter - 'A'];
  std::string name = std::string(1, letter) + ":";
  bool done = drive.present && !drive.disks.empty();
  if (!done) {
    d.news = name + " has no disk set";
    beep();
  } else {
    if (action == DiskAction::Next) disk_swap(m, letter);
    else if (action == DiskAction::Eject) disk_eject(m, letter);
    else disk_insert(m, letter, number);
    d.news = name + " now holds " + drive_contents(drive);
  }
  draw(m, d);
  return done;
}

// The tail of a long host path, so that the end (the disk's own folder)
// stays visible.
std::string fit(const std::string& s, int width) {
  if (width <= 3) return "";
  if (int(s.size()) <= width) return s;
  return "..." + s.substr(s.size() - size_t(width - 3));
}

// A small window over the screen: every drive, its disks with their labels
// and which is in it; keys choose a floppy drive and change its disk.
void machine_menu(Machine& m, Display& d) {
  char chosen = 'A';
  // Each pass rebuilds the list, opens a fresh window, waits for one key and removes the window,
  // so a changed disk or terminal size shows on the next pass.
  for (;;) {
    std::vector<std::string> lines;
    lines.push_back("Drives of the emulated PC");
    lines.push_back("");
    for (int i = 0; i < 26; ++i) {
      const Drive& drive = m.dos->drives[i];
      if (!drive.present) continue;
      char letter = char('A' + i);
      bool floppy = letter == 'A' || letter == 'B';
      std::string head = std::string(floppy && letter == chosen ? "> " : "  ") + letter + ": ";
      if (!floppy) {
        lines.push_back(head + (drive.disks.empty() ? "no disk" : drive.disks[0].mountPath));
        continue;
      }
      lines.push_back(head + drive_contents(drive));
      for (size_t k = 0; k < drive.disks.size(); ++k) {
        const Disk& disk = drive.disks[k];
        char row[80];
        std::snprintf(row, sizeof row, "     %c %zu  %-11s  ", int(k) == drive.inserted ? '*' : ' ', k + 1,
                      disk.label.empty() ? "(no label)" : disk.label.c_str());
        lines.push_back(row + disk.mountPath);
      }
    }
    lines.push_back("");
    lines.push_back("A, B: choose the drive   1-9: put that disk in");
    lines.push_back("N: next disk   E: eject   Esc or Enter: back");
    follow_terminal_size(d);
    int width = std::min(d.cols, 76), height = std::min(d.rows, int(lines.size()) + 2);
    // Centred over the DOS screen, not over a larger terminal; the max keeps a tall list from
    // starting above row 0.
    WINDOW* w = newwin(height, width, std::max(0, (std::min(d.rows, kScreenRows) - height) / 2),
                       std::max(0, (std::min(d.cols, kScreenCols) - width) / 2));
    if (!w) return;
    wattrset(w, A_REVERSE);
    for (int r = 0; r < height; ++r) mvwhline(w, r, 0, ' ', width);
    box(w, 0, 0);
    for (int r = 0; r + 2 < height && r < int(lines.size()); ++r)
      mvwaddnstr(w, r + 1, 2, fit(lines[size_t(r)], width - 4).c_str(), width - 4);
    curs_set(0);
    wrefresh(w);
    keypad(w, TRUE);
    wtimeout(w, -1);
    wint_t ch = 0;
    int rc = wget_wch(w, &ch);
    delwin(w);
    // The window covered part of stdscr. Touching it and forcing a full repaint brings back what
    // was underneath at the next refresh.
    touchwin(stdscr);
    clearok(curscr, TRUE);
    if (rc == ERR) break;
    if (rc == KEY_CODE_YES) {
      if (ch == KEY_RESIZE) {
        draw(m, d);
        continue;
      }
      if (int(ch) == kNextDiskKey) change_disk(m, d, chosen, DiskAction::Next);
      continue;
    }
    if (ch == 27 || ch == '\r' || ch == '\n' || ch == kMenuKey) break;
    if (ch == 'a' || ch == 'A' || ch == 'b' || ch == 'B') chosen = char(ch & ~0x20);
    else if (ch == 'n' || ch == 'N') change_disk(m, d, chosen, DiskAction::Next);
    else if (ch == 'e' || ch == 'E') change_disk(m, d, chosen, DiskAction::Eject);
    else if (ch >= '1' && ch <= '9') change_disk(m, d, chosen, DiskAction::Insert, int(ch - '0'));
  }
  draw(m, d);
}

}  // namespace

// Nothing is stored in m.video until the terminal has proved usable, so after a failure
// display_active stays false and the other display calls do nothing.
void display_open(Machine& m, bool interactive) {
  if (g_screen) return;  // one terminal per process
  std::setlocale(LC_CTYPE, "");
  if (!is_utf8_locale()) std::setlocale(LC_CTYPE, "C.UTF-8");
  auto d = std::make_unique<Display>();
  d->interactive = interactive;
  d->utf8 = is_utf8_locale();
  std::FILE* in = stdin;
  if (!interactive) {
    // When not interactive, ncurses reads from the controlling terminal instead of stdin, and
    // falls back to stdin only if that cannot be opened.
    d->tty = std::fopen("/dev/tty", "r");
    if (d->tty) in = d->tty;
  }
  SCREEN* s = newterm(nullptr, stdout, in);
  if (s) {
    set_term(s);
    char* cup = tigetstr(const_cast<char*>("cup"));
    if (!cup || cup == reinterpret_cast<char*>(-1)) {
      // A terminal that cannot place the cursor cannot show the screen.
      endwin();
      delscreen(s);
      s = nullptr;
    }
  }
  if (!s) {
    if (d->tty) std::fclose(d->tty);
    const char* term = std::getenv("TERM");
    std::fprintf(stderr, "no screen display: the terminal (TERM=%s) cannot show it%s\n", term ? term : "",
                 interactive ? "; there is no keyboard either" : "");
    return;
  }
  g_screen = s;
  d->screen = s;
  // Keys arrive without waiting for Enter, but Ctrl-C still raises SIGINT, which on_signal
  // handles.
  cbreak();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  // Ctrl-F4 as xterm-like terminals and rxvt send it, also where the
  // terminal description does not list it.
  define_key("\033[1;5S", kNextDiskKey);
  define_key("\033[14^", kNextDiskKey);
  typeahead(-1);
  // Milliseconds to wait after Esc for the rest of a key sequence; a long wait would make the Esc
  // key itself sluggish.
  set_escdelay(25);
  if (has_colors() && start_color() == OK) {
    // The test asks for 257 pairs because setup_pairs uses 1 to 256 and pair 0 is reserved.
    if (COLORS >= 256 && COLOR_PAIRS >= 257) d->colors = 256;
    else if (COLORS >= 16 && COLOR_PAIRS >= 257) d->colors = 16;
    else if (COLORS >= 8 && COLOR_PAIRS >= 64) d->colors = 8;
  }
  setup_pairs(*d, m.video->palette);
  for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(kSignals[i], &sa, &g_savedActions[i]);
  }
  static bool exitHandler = false;
  // The display can be opened again after display_close, but the exit handler needs registering
  // only once.
  if (!exitHandler) {
    std::atexit(on_exit);
    exitHandler = true;
  }
  m.video->display = std::move(d);
  draw(m, *m.video->display);
}

void display_close(Machine& m) {
  VideoState& v = *m.video;
  if (!v.display) return;
  Display& d = *v.display;
  // The old handlers return before the screen is torn down, so on_signal cannot run on a deleted
  // SCREEN.
  for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) sigaction(kSignals[i], &g_savedActions[i], nullptr);
  SCREEN* s = static_cast<SCREEN*>(d.screen);
  set_term(s);
  endwin();
  g_screen = nullptr;
  delscreen(s);
  if (d.tty) std::fclose(d.tty);
  v.display.reset();
  // Held text is printed only now, when endwin has given the terminal back; earlier it would have
  // landed in the middle of the drawn screen.
  if (!v.heldStdout.empty()) {
    std::fputs(v.heldStdout.c_str(), stdout);
    std::fflush(stdout);
    v.heldStdout.clear();
  }
}

bool display_active(const Machine& m) { return m.video && m.video->display; }
bool display_interactive(const Machine& m) { return display_active(m) && m.video->display->interactive; }

void display_refresh(Machine& m, bool force) {
  if (!display_active(m)) return;
  Display& d = *m.video->display;
  VideoState& v = *m.video;
  // Compares what draw recorded with the present state and returns without output if nothing
  // differs; force and the first call skip the comparison.
  if (!force && d.drawn) {
    int row, col;
    hardware_cursor(m, &row, &col);
    struct winsize ws;
    bool resized = ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && (ws.ws_row != d.rows || ws.ws_col != d.cols);
    if (graphics_active(m)) {
      if (!resized && d.graphicsShown && !graphics_frame_changed(m, d.rows, d.cols)) return;
    } else if (!resized && !d.graphicsShown && row == d.cursorRow && col == d.cursorCol &&
               v.cursorShape == d.cursorShape && v.blink == d.blink &&
               std::memcmp(d.shadow, &m.memory[kTextMemory], sizeof d.shadow) == 0 &&
               std::memcmp(d.palette, v.palette, sizeof d.palette) == 0) {
      return;
    }
  }
  draw(m, d);
}

int display_read_key(Machine& m, int timeoutMs, uint8_t* first, uint8_t* second) {
  if (!display_active(m) || !m.video->display->interactive) return 0;
  Display& d = *m.video->display;
  set_term(static_cast<SCREEN*>(d.screen));
  int quickFailures = 0;
  for (;;) {
    // Wake up now and then to follow a resized terminal.
    int slice = timeoutMs < 0 || timeoutMs > 250 ? 250 : timeoutMs;
    timeout(slice);
    wint_t ch = 0;
    auto before = std::chrono::steady_clock::now();
    int rc = get_wch(&ch);
    if (rc == ERR && slice > 0 && std::chrono::steady_clock::now() - before < std::chrono::milliseconds(5) &&
        ++quickFailures > 20) {
      // The terminal's input is gone: no key will ever come.
      d.interactive = false;
      return 0;
    }
    if (rc == KEY_CODE_YES) {
      if (ch == KEY_RESIZE) {
        draw(m, d);
        continue;
      }
      if (int(ch) == kNextDiskKey) {
        // The disk goes in and the key reaches the program, so one press
        // answers a prompt for the next disk (Ctrl-F4: no character, scan
        // code 61h).
        if (change_disk(m, d, 'A', DiskAction::Next)) {
          *first = 0;
          *second = 0x61;
          return 1;
        }
        continue;
      }
      if (map_function_key(int(ch), first, second)) return 1;
      continue;
    }
    if (rc == OK) {
      if (ch == kMenuKey) {
        machine_menu(m, d);
        continue;
      }
      if (map_character(ch, first)) return 1;
      continue;
    }
    display_refresh(m);
    if (timeoutMs >= 0) {
      timeoutMs -= slice;
      if (timeoutMs <= 0) return 0;
    }
  }
}

void display_bell(Machine& m) {
  if (!display_active(m)) return;
  set_term(static_cast<SCREEN*>(m.video->display->screen));
  beep();
}

}  // namespace pc
