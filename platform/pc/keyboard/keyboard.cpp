// The keyboard of the emulated PC: keys from a key script, from the
// terminal, or none; a snapshot each time the program takes a key.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/bios.h"
#include "platform/pc/keyboard/keyboard_state.h"
#include "platform/pc/machine.h"
#include "platform/pc/video/video_state.h"

namespace pc {
namespace {

constexpr size_t kMaxScriptLine = 1u << 20;

// On an error items is still empty, so the insert adds nothing and the queue stays as it was.
std::string queue_script(KeyboardState& k, const std::string& text, int firstLine) {
  std::vector<KeyItem> items;
  std::string err = parse_key_script(text, items, firstLine);
  k.queue.insert(k.queue.end(), items.begin(), items.end());
  return err;
}

// Queued actions are passed over, not run: a queue holding just a Swap answers false.
bool has_key(const KeyboardState& k) {
  for (const KeyItem& item : k.queue)
    if (item.kind == KeyItem::Key) return true;
  return false;
}

// Stops at the first key, so actions happen at their place in the script. With Swap, "y", Eject
// queued, the Swap runs before "y" is taken and the Eject waits for the next key read.
void run_actions(Machine& m) {
  KeyboardState& k = *m.keyboard;
  while (!k.queue.empty() && k.queue.front().kind != KeyItem::Key) {
    KeyItem a = k.queue.front();
    k.queue.pop_front();
    if (a.kind == KeyItem::Swap) disk_swap(m, a.drive);
    else if (a.kind == KeyItem::Eject) disk_eject(m, a.drive);
    else disk_insert(m, a.drive, a.disk);
  }
}

// The error is kept as well as printed, so a later key call ends in check_usable with the same
// exit status 2.
[[noreturn]] void script_failed(KeyboardState& k, const std::string& err) {
  k.error = err;
  std::fprintf(stderr, "key script: %s\n", err.c_str());
  throw ProcessExit{2};
}

void take_stdin_line(KeyboardState& k, const std::string& line) {
  // Each line is parsed by itself, so stdinLine is passed as the first line number to make errors
  // count from the start of the input.
  std::string err = queue_script(k, line, k.stdinLine);
  if (!err.empty()) script_failed(k, err);
  ++k.stdinLine;
}

// Reads what standard input has (waiting for it when wait is set) and queues
// its whole lines.
void read_stdin(KeyboardState& k, bool wait) {
  if (k.stdinEnded) return;
  struct pollfd p = {STDIN_FILENO, POLLIN, 0};
  // A timeout of -1 blocks until input or end, 0 returns at once. An interrupted call returns with
  // nothing changed, and a waiting caller simply comes back.
  int rc = poll(&p, 1, wait ? -1 : 0);
  if (rc < 0 && errno == EINTR) return;
  if (rc == 0) return;
  char buf[4096];
  ssize_t n = rc < 0 ? -1 : read(STDIN_FILENO, buf, sizeof buf);
  if (n < 0 && errno == EINTR) return;
  // End of input and read errors are treated alike. What remains without a newline is taken as the
  // last line, and stdinEnded keeps later calls from reading again.
  if (n <= 0) {
    k.stdinEnded = true;
    std::string last;
    last.swap(k.stdinPartial);
    if (!last.empty()) take_stdin_line(k, last);
    return;
  }
  k.stdinPartial.append(buf, size_t(n));
  size_t nl;
  // A read can end in the middle of a line: from "ab\ncd" the line "ab" is queued and "cd" stays
  // in stdinPartial for the next read.
  while ((nl = k.stdinPartial.find('\n')) != std::string::npos) {
    std::string line = k.stdinPartial.substr(0, nl);
    k.stdinPartial.erase(0, nl + 1);
    take_stdin_line(k, line);
  }
  // Checked after the whole lines are gone, so the limit applies to the unfinished line alone and
  // bounds what is held while no newline comes.
  if (k.stdinPartial.size() > kMaxScriptLine) script_failed(k, "line " + std::to_string(k.stdinLine) + ": too long");
}

void check_usable(KeyboardState& k) {
  if (!k.error.empty()) throw ProcessExit{2};
}

}  // namespace

// A bad script does not stop the start: the error is printed and kept, and the program ends with
// status 2 at its first call for a key.
void init_keyboard(Machine& m) {
  m.keyboard = std::make_unique<KeyboardState>();
  KeyboardState& k = *m.keyboard;
  start_clock(k);
  const std::string& keys = m.desc.keysFile;
  if (keys == "-") {
    k.source = KeyboardState::ScriptStdin;
  } else if (!keys.empty()) {
    k.source = KeyboardState::Script;
    std::string text;
    if (!read_key_script_file(keys, text)) {
      k.error = "cannot read " + keys;
    } else {
      std::string err = queue_script(k, text, 1);
      if (!err.empty()) k.error = keys + ": " + err;
    }
    if (!k.error.empty()) std::fprintf(stderr, "key script: %s\n", k.error.c_str());
  } else if (display_interactive(m)) {
    k.source = KeyboardState::Terminal;
  }
}

void shutdown_keyboard(Machine&) {}

std::string keyboard_feed_script(Machine& m, const std::string& script) { return queue_script(*m.keyboard, script, 1); }

void keyboard_feed_key(Machine& m, uint8_t first, uint8_t second) {
  KeyItem item;
  item.first = first;
  item.second = second;
  m.keyboard->queue.push_back(item);
}

}  // namespace pc

// An extended key takes two calls. For F1 the first returns 0 and sets pendingScan to 3Bh, and the
// second returns 3Bh before any snapshot or queue work.
int bios_read_key() {
  pc::Machine& m = pc::current();
  pc::KeyboardState& k = *m.keyboard;
  if (k.pendingScan >= 0) {
    int scan = k.pendingScan;
    k.pendingScan = -1;
    return scan;
  }
  pc::check_usable(k);
  pc::take_snapshot(m, "key-wait");
  pc::display_refresh(m);
  for (;;) {
    pc::run_actions(m);
    if (!k.queue.empty()) {
      pc::KeyItem item = k.queue.front();
      k.queue.pop_front();
      ++k.keysTaken;
      if (item.first == 0) k.pendingScan = item.second;
      return item.first;
    }
    if (k.source == pc::KeyboardState::ScriptStdin && !k.stdinEnded) {
      // Reading may bring only actions, a blank line or part of a line, so the loop starts over
      // and runs the actions before looking for a key.
      pc::read_stdin(k, true);
      continue;
    }
    uint8_t first = 0, second = 0;
    if (k.source == pc::KeyboardState::Terminal && pc::display_read_key(m, -1, &first, &second)) {
      pc::keyboard_feed_key(m, first, second);
      continue;
    }
    // Nothing more will come: the run is over.
    // Said when the program has ended (and the display is gone).
    if (k.source == pc::KeyboardState::None) k.noKeyboard = true;
    throw pc::ProcessExit{3};
  }
}

// The second half of an extended key counts as waiting. Input is polled without blocking, and only
// when no key is queued yet.
bool bios_key_waiting() {
  pc::Machine& m = pc::current();
  pc::KeyboardState& k = *m.keyboard;
  if (k.pendingScan >= 0) return true;
  pc::check_usable(k);
  pc::display_refresh(m);
  if (pc::has_key(k)) return true;
  if (k.source == pc::KeyboardState::ScriptStdin) {
    pc::read_stdin(k, false);
  } else if (k.source == pc::KeyboardState::Terminal) {
    uint8_t first = 0, second = 0;
    if (pc::display_read_key(m, 0, &first, &second)) pc::keyboard_feed_key(m, first, second);
  }
  return pc::has_key(k);
}
