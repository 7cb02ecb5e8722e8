// Clock, speaker and reset of the emulated PC.
#include <time.h>

#include <cmath>
#include <thread>

#include "platform/bios.h"
#include "platform/pc/keyboard/keyboard_state.h"
#include "platform/pc/machine.h"
#include "platform/pc/video/video_state.h"

namespace pc {
namespace {

constexpr double kTicksPerSecond = 1193180.0 / 65536.0;  // the timer's 18.2 Hz
constexpr uint32_t kTicksPerDay = 0x1800B0;

// Adds the steady time since start_clock to the local time of day stored there, so later changes
// to the host's clock do not move it. It wraps at midnight: 86390 plus 20 seconds gives 10.
double seconds_of_day(Machine& m) {
  const KeyboardState& k = *m.keyboard;
  std::chrono::duration<double> run = std::chrono::steady_clock::now() - k.clockBase;
  return std::fmod(k.secondsAtBase + run.count(), 86400.0);
}

// A program polling the clock is waiting for time: keep the display current.
void clock_polled(Machine& m) {
  if (display_active(m)) display_refresh(m);
}

}  // namespace

void start_clock(KeyboardState& k) {
  k.clockBase = std::chrono::steady_clock::now();
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm local;
  localtime_r(&now.tv_sec, &local);
  k.secondsAtBase = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + now.tv_nsec / 1e9;
}

}  // namespace pc

uint32_t bios_ticks() {
  pc::Machine& m = pc::current();
  pc::clock_polled(m);
  // Noon, 43200 s, gives 786520 ticks. The remainder matters only in the day's last milliseconds,
  // where the product can reach kTicksPerDay.
  return uint32_t(pc::seconds_of_day(m) * pc::kTicksPerSecond) % pc::kTicksPerDay;
}

long bios_time_seconds() {
  pc::Machine& m = pc::current();
  pc::clock_polled(m);
  return long(pc::seconds_of_day(m));
}

// Refreshes once before blocking; 18 ticks sleep about 0.99 s.
void bios_wait_ticks(uint32_t ticks) {
  pc::Machine& m = pc::current();
  pc::display_refresh(m);
  std::this_thread::sleep_for(std::chrono::duration<double>(ticks / pc::kTicksPerSecond));
}

void bios_beep() {
  pc::Machine& m = pc::current();
  m.trace_line("beep");
  pc::display_bell(m);
}

// Leaves by exception, unwinding the emulated program's calls instead of returning to it.
[[noreturn]] void bios_reboot() {
  pc::current().trace_line("reboot");
  throw pc::ProcessExit{0, true};
}
