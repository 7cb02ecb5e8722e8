// Process services of the 32-bit image: exit hooks, standard output, the
// end through the C library and the extender, and what C++ needs of the
// runtime beyond the C library.
#include "platform/process.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <new>

namespace dosx {
void console_start();
}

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

// Handle 1 is a text stream: the C library's write sends "\n" as CR LF.
void write_stdout(const char* text) { write(1, text, strlen(text)); }

[[noreturn]] void end_process(int status) {
  run_exit_hooks();
  exit(status & 0xFF);
}

int platform_main(int argc, char** argv, int (*dos_main)(int argc, char** argv)) {
  dosx::console_start();
  int status = dos_main(argc, argv);
  run_exit_hooks();
  return status & 0xFF;
}

namespace std {
const nothrow_t nothrow{};
}
void* operator new(size_t n, const std::nothrow_t&) noexcept { return malloc(n ? n : 1); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return malloc(n ? n : 1); }
void operator delete(void* p, const std::nothrow_t&) noexcept { free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { free(p); }
extern "C" void __cxa_pure_virtual() { abort(); }
