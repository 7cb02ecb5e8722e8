// The script's text pages (first, last, exit) and the README pager.
#include <stdlib.h>
#include <string.h>

#include "install/base/source.h"
#include "install/base/state.h"
#include "install/ui/ui.h"
#include "install/ui/ui_internal.h"
#include "platform/console.h"

namespace {

// Apart: at 16 bits 32768 makes its enum unsigned, and the page
// arithmetic below must stay signed.
constexpr int32_t README_LIMIT = 32768;
enum { PAGE_LINES = 18 };

// Closes the reader and frees the memory on every way out, the quit
// question's included.
struct Pager {
  SourceReader* reader = nullptr;
  char* buffer = nullptr;
  uint16_t* lineStart = nullptr;  // offsets into buffer: it holds at most README_LIMIT bytes
  int lineCount = 0;
  ~Pager() {
    if (reader) source_close(reader);
    free(lineStart);
    free(buffer);
  }
};

// The height of 20 leaves 18 rows inside the frame, which must stay equal to PAGE_LINES for the
// scrolling to work.
void draw_pager_window() {
  draw_window(WINDOW_DOUBLE, 3, 4, 76, 20, g_state.colors.windowBg, g_state.colors.windowFg,
              g_state.readmeFile.c_str());
}

void show_line(const Pager& pager, int line, int row) { put_text(1, row, pager.buffer + pager.lineStart[line]); }

void show_page(const Pager& pager, int top) {
  console_clear_window();
  for (int k = 0; k < PAGE_LINES && top + k < pager.lineCount; ++k) show_line(pager, top + k, k + 1);
}

}  // namespace

void show_text_page(const TextBlock& block, bool allowQuit) {
  int w = ((block.maxWidth + 3) / 2) * 2;
  int h = block.lineCount + 2;
  int column = (80 - w) / 2 + 1;
  int row = (25 - h) / 2 + 1;
  // A page larger than the screen is cut at its edges.
  fit_window(&column, &row, &w, &h);
  int lines = block.text.empty() ? 0 : block.lineCount;
  if (lines > TEXT_BLOCK_LINES) lines = TEXT_BLOCK_LINES;
  if (lines > h - 2) lines = h - 2;
  for (;;) {
    draw_window(WINDOW_SINGLE, column, row, w, h, g_state.colors.windowBg, g_state.colors.windowFg, "");
    for (int i = 0; i < lines; ++i) put_text(1, i + 1, block.text.get(i).c_str());
    read_key(allowQuit);
    if (!quitShown) break;
  }
  restore_background(column, row, w, h);
}

void show_readme(SourceReader* reader) {
  if (!reader) return;
  draw_bottom_line(prompt_text(PROMPT_READ_ME));
  int32_t size = source_size(reader);
  if (size < 0) size = 0;
  if (size > README_LIMIT) size = README_LIMIT;

  Pager pager;
  pager.reader = reader;
  // One byte more, so that the bytes after the last line end stay
  // terminated too.
  pager.buffer = static_cast<char*>(calloc(size_t(size) + 1, 1));
  if (!pager.buffer) return;
  // A read gives at most 32767 bytes: keep reading until the buffer holds
  // all the file has to give.
  int32_t got = 0;
  while (got < size) {
    int n = source_read(reader, pager.buffer + got, uint16_t(size - got));
    if (n <= 0) break;
    got += n < size - got ? n : size - got;
  }

  int pairs = 0;
  for (int32_t i = 0; i + 1 < got; ++i) {
    if (pager.buffer[i] == '\r' && pager.buffer[i + 1] == '\n') {
      ++pairs;
      ++i;
    }
  }
  pager.lineStart = static_cast<uint16_t*>(malloc(sizeof(uint16_t) * size_t(pairs + 1)));
  if (!pager.lineStart) return;
  uint16_t next = 0;
  for (int32_t i = 0; i + 1 < got; ++i) {
    if (pager.buffer[i] == '\r' && pager.buffer[i + 1] == '\n') {
      pager.buffer[i] = '\0';
      pager.buffer[i + 1] = '\0';
      pager.lineStart[pager.lineCount++] = next;
      next = uint16_t(i + 2);
      ++i;
    }
  }

  const int L = pager.lineCount;
  int top = 0;
  draw_pager_window();
  show_page(pager, top);
  for (;;) {
    int key = read_key(true);
    if (quitShown) {
      draw_pager_window();
      show_page(pager, top);
    }
    if (key == KEY_ENTER) break;
    switch (key) {
      case KEY_HOME:
        if (top > 0) {
          top = 0;
          show_page(pager, top);
        }
        break;
      case KEY_UP:
        if (top > 0) {
          console_scroll(-1);
          --top;
          show_line(pager, top, 1);
        }
        break;
      case KEY_PGUP:
        if (top > 0) {
          top = top > PAGE_LINES ? top - PAGE_LINES : 0;
          show_page(pager, top);
        }
        break;
      case KEY_DOWN:
        if (top + PAGE_LINES < L) {
          console_scroll(1);
          ++top;
          show_line(pager, top + PAGE_LINES - 1, PAGE_LINES);
        }
        break;
      case KEY_PGDN:
        if (top + PAGE_LINES < L) {
          top = top + PAGE_LINES < L - PAGE_LINES ? top + PAGE_LINES : L - PAGE_LINES;
          show_page(pager, top);
        }
        break;
      case KEY_END:
        if (top + PAGE_LINES < L) {
          top = L - PAGE_LINES;
          show_page(pager, top);
        }
        break;
      default: break;
    }
  }
}
