// One run of install on its own emulated PC, as every in-process test
// makes it: the machine is current while the session lives and every
// module of install starts from its beginning; at the end the program's
// exit hooks run on that machine and every module is put back again.
#pragma once
#include <memory>

#include "platform/pc/machine.h"

namespace testsupport {

struct Session {
  Session() = default;
  explicit Session(const pc::Description& d) { start(d); }
  ~Session() { stop(); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // A new machine (the previous session stopped first).
  void start(const pc::Description& d);
  // install back to its start on the same machine, as at a new run.
  void reset();
  // Exit hooks, reset, and the machine gone. Harmless when stopped.
  void stop();

  std::unique_ptr<pc::Machine> machine;
};

}  // namespace testsupport
