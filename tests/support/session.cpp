/*
 * Makes and tears down the emulated PC that install's modules run on.
 */
#include "tests/support/session.h"

#include "install/install_main.h"

namespace testsupport {

void Session::start(const pc::Description& d) {
  stop();
  machine = std::make_unique<pc::Machine>(d);
  pc::set_current(machine.get());
  reset_run_state();
}

void Session::reset() { reset_run_state(); }

void Session::stop() {
  if (!machine) return;
  // Another machine may have become current since start(), and the exit hooks must act on this
  // one.
  pc::set_current(machine.get());
  pc::run_exit_hooks();
  reset_run_state();
  machine.reset();
  pc::set_current(nullptr);
}

}  // namespace testsupport
