// The terminal display: video memory shown through ncurses.
#pragma once
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace pc {

struct Display {
  void* screen = nullptr;    // the ncurses SCREEN
  std::FILE* tty = nullptr;  // /dev/tty opened for a key-script run, else none
  bool interactive = false;  // keys come from the terminal
  bool utf8 = false;         // the terminal takes UTF-8
  int colors = 0;            // 0 none, 8, 16 or 256
  bool tooSmall = false;
  bool drawn = false;
  bool graphicsShown = false;  // the terminal shows a graphics screen, not the cells
  uint8_t shadow[4000] = {};   // the cells last drawn
  uint8_t palette[16][3] = {};
  int cursorRow = -1, cursorCol = -1;
  uint16_t cursorShape = 0;
  bool blink = true;
  int rows = 0, cols = 0;
  std::string news;  // the last host-key action, for the status line
  std::chrono::steady_clock::time_point lastDraw;
};

}  // namespace pc
