// Process end, exit hooks and the program entry on the emulated PC.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "platform/pc/keyboard/keyboard_state.h"
#include "platform/pc/machine.h"
#include "platform/process.h"

namespace {
// As many as a DOS program's table would hold.
constexpr size_t kMaxHooks = 64;
}  // namespace

[[noreturn]] void end_process(int status) { throw pc::ProcessExit{status}; }

int register_exit_hook(void (*hook)()) {
  pc::Machine* m = pc::current_or_null();
  if (!m) return -1;
  // A hook already waiting is not added again: it runs once either way.
  for (void (*h)() : m->exitHooks)
    if (h == hook) return 0;
  if (m->exitHooks.size() >= kMaxHooks) return -1;
  m->exitHooks.push_back(hook);
  return 0;
}

void write_stdout(const char* text) {
  if (pc::video_hold_stdout(text)) return;
  std::fputs(text, stdout);
  std::fflush(stdout);
}

namespace pc {
void run_exit_hooks() {
  Machine* m = current_or_null();
  if (!m) return;
  // A hook may itself end the process; each runs once.
  while (!m->exitHooks.empty()) {
    void (*hook)() = m->exitHooks.back();
    m->exitHooks.pop_back();
    try {
      hook();
    } catch (const ProcessExit&) {
    }
  }
}
}  // namespace pc

static std::string self_path(const char* argv0) {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) {
    buf[n] = 0;
    return buf;
  }
  return argv0 ? argv0 : "";
}

int platform_main(int argc, char** argv, int (*dos_main)(int argc, char** argv)) {
  pc::Description d;
  const char* spec = std::getenv("DOSPC");
  bool defaultMachine = !(spec && *spec);
  if (spec && *spec) {
    std::string err = pc::deserialize(spec, d);
    if (!err.empty()) {
      std::fprintf(stderr, "%s\n", err.c_str());
      return 2;
    }
    if (d.hostProgram.empty()) d.hostProgram = self_path(argv[0]);
  } else {
    d = pc::default_description(self_path(argv[0]));
  }
  d.useTerminal = true;

  int status = 0;
  bool reboot = false;
  {
    pc::Machine machine(d);
    pc::set_current(&machine);
    std::vector<std::string> args;
    args.push_back(d.program);
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    std::vector<char*> dosArgv;
    for (auto& a : args) dosArgv.push_back(a.data());
    dosArgv.push_back(nullptr);
    try {
      status = dos_main(int(args.size()), dosArgv.data());
    } catch (const pc::ProcessExit& e) {
      status = e.status;
      reboot = e.reboot;
    }
    pc::run_exit_hooks();
    pc::program_ended(machine, status, reboot);
    pc::set_current(nullptr);
    if (machine.keyboard->noKeyboard)
      std::fprintf(stderr,
                   "%s waits for a key, but there is no keyboard: no terminal to read keys from (standard input "
                   "and output must both be one) and no dosrun --keys script\n",
                   d.program.c_str());
    if (defaultMachine && status != 0 && status != 3 && machine.keyboard->keysTaken == 0) {
      // Started from a shell, not by dosrun, and ended before anyone could
      // answer it: most likely the program is not where it belongs.
      std::string drives;
      for (const pc::MountSpec& mount : d.mounts) drives += std::string(1, mount.letter) + ": is " + mount.path + ", ";
      std::fprintf(stderr,
                   "%s runs on the emulated PC. Started without dosrun it gets the default machine\n"
                   "(%sthe program is %s). To run it from its diskettes, use dosrun, e.g.\n"
                   "  dosrun --mount A DISKDIR --mount C DIR A:\\%s\n"
                   "(dosrun --help; the README tells how to lay out the diskettes).\n",
                   d.program.c_str(), drives.c_str(), d.program.c_str(),
                   d.program.size() > 3 ? d.program.substr(3).c_str() : "");
    }
    if (!machine.outputError.empty()) {
      // The run's record is incomplete: a success would be a lie.
      std::fprintf(stderr, "dosrun: %s\n", machine.outputError.c_str());
      if (status == 0) status = 2;
    }
  }
  return status;
}
