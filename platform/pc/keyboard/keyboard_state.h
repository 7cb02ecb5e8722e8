// Keyboard and clock of the emulated PC: the key queue and its source (a
// key script, the terminal, or nothing), the tick clock.
#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>

#include "platform/pc/keyboard/key_script.h"

namespace pc {

struct Machine;

struct KeyboardState {
  enum Source { None, Script, ScriptStdin, Terminal } source = None;
  std::deque<KeyItem> queue;
  int pendingScan = -1;     // second code of an extended key already begun
  int keysTaken = 0;        // keys the program has read
  bool noKeyboard = false;  // the program waited for a key that nothing can type
  std::string error;        // a key script that could not be used
  // --keys -: text read from standard input but not yet a whole line.
  std::string stdinPartial;
  bool stdinEnded = false;
  int stdinLine = 1;

  // Clock: the tick count runs from the local time of day at start-up.
  std::chrono::steady_clock::time_point clockBase;
  double secondsAtBase = 0;  // seconds since local midnight at clockBase
};

void start_clock(KeyboardState& k);

// Queues the keys and actions of a key script (tests use this to type); ""
// or the parser's error.
std::string keyboard_feed_script(Machine& m, const std::string& script);
// Queues one key: code 0..255, or 0 and a scan code for an extended key.
void keyboard_feed_key(Machine& m, uint8_t first, uint8_t second = 0);

}  // namespace pc
