// Process services of the real-mode installer and uninstaller: exit hooks,
// the end through the C library, platform_main, and what C++ needs of the
// runtime beyond the C library.
#include "platform/process.h"

#include <stdlib.h>

#include <new>

#include "platform/dos/rm86/rm86.h"

namespace {

constexpr int kMaxHooks = 32;
void (*g_hooks[kMaxHooks])();
int g_hookCount = 0;

void run_exit_hooks() {
  while (g_hookCount > 0) g_hooks[--g_hookCount]();
}

}  // namespace

int register_exit_hook(void (*hook)()) {
  if (g_hookCount == kMaxHooks) return -1;
  g_hooks[g_hookCount++] = hook;
  return 0;
}

[[noreturn]] void end_process(int status) {
  run_exit_hooks();
  rm86_interrupts_end();
  exit(status & 0xFF);
}

int platform_main(int argc, char** argv, int (*dos_main)(int argc, char** argv)) {
  rm86::console_start();
  rm86_interrupts_start();
  // The held copy's buffer goes while a child runs: the child gets it.
  rm86_set_exec_hooks(rm86::release_far_buffers, nullptr);
  int status = dos_main(argc, argv);
  run_exit_hooks();
  rm86_interrupts_end();
  return status & 0xFF;
}

// C++ is compiled freestanding, where main is an ordinary function with
// a C++ name; the C library's start-up calls the C name.
int program_main(int argc, char** argv) asm("_Z4mainiPPc");
extern "C" int main(int argc, char** argv) { return program_main(argc, argv); }

namespace std {
const nothrow_t nothrow{};
}
void* operator new(size_t n, const std::nothrow_t&) noexcept { return malloc(n ? n : 1); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return malloc(n ? n : 1); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }
extern "C" void __cxa_pure_virtual() { abort(); }
