// The C++ side of the image's start: constructors, the command line from
// the PSP, main, and the exit through the C library.
#include <stdlib.h>
#include <string.h>

#include "platform/dos/ext/dx.h"

extern "C" {
// Gathers what main needs from real-mode memory into the image's own. The program path and the
// argument words stay in static arrays that argvTable points into, while the environment is copied
// to the heap. Constructors run before any of this is filled in, and main's result goes to exit.
extern void (*__init_array_start[])();
extern void (*__init_array_end[])();
int main(int argc, char** argv);
extern char** environ;
void* __dso_handle = nullptr;
}

namespace {

constexpr int kMaxArgs = 32;
char tail[128];
char programPath[80];
char* argvTable[kMaxArgs + 1];

// The program's own path follows the environment strings.
void find_program_path() {
  const char* env = static_cast<const char*>(dx_real_ptr(__dx_header.envSeg, 0));
  if (!__dx_header.envSeg) return;
  // Stops at the double NUL that ends the environment. A word count and the path follow it: with
  // A=1 as the only string, i stops at 3, the count is at 5 and the path at 7.
  size_t i = 0;
  while (i < 32768 && (env[i] || env[i + 1])) ++i;
  i += 2;
  if (env[i] == 0 && env[i + 1] == 0) return;  // no program path (DOS 2)
  i += 2;
  size_t n = 0;
  while (env[i + n] && n + 1 < sizeof programPath) ++n;
  memcpy(programPath, env + i, n);
  programPath[n] = 0;
}

// newlib's getenv reads environ: a copy of the DOS environment.
void copy_environment() {
  static char* none[] = {nullptr};
  // Set first, so that getenv finds a valid empty list when there is no environment or malloc
  // fails.
  environ = none;
  if (!__dx_header.envSeg) return;
  const char* env = static_cast<const char*>(dx_real_ptr(__dx_header.envSeg, 0));
  size_t count = 0, bytes = 0;
  while (bytes < 32768 && env[bytes]) {
    size_t n = strlen(env + bytes);
    bytes += n + 1;
    ++count;
  }
  char** table = static_cast<char**>(malloc((count + 1) * sizeof(char*)));
  char* text = static_cast<char*>(malloc(bytes + 1));
  if (!table || !text) return;
  memcpy(text, env, bytes);
  for (size_t i = 0, at = 0; i < count; ++i) {
    table[i] = text + at;
    at += strlen(text + at) + 1;
  }
  table[count] = nullptr;
  environ = table;
}

int split_tail() {
  const uint8_t* psp = static_cast<const uint8_t*>(dx_real_ptr(__dx_header.pspSeg, 0));
  size_t n = psp[0x80];
  if (n > 126) n = 126;
  memcpy(tail, psp + 0x81, n);
  tail[n] = 0;
  int argc = 0;
  argvTable[argc++] = programPath;
  char* p = tail;
  while (*p && argc < kMaxArgs) {
    while (*p == ' ' || *p == '\t' || *p == '\r') *p++ = 0;
    if (!*p) break;
    // The word gets its NUL on the next turn, when the blanks after it are overwritten. A tail of
    // " A /B" gives an argc of 3.
    argvTable[argc++] = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\r') ++p;
  }
  if (*p == '\r') *p = 0;
  argvTable[argc] = nullptr;
  return argc;
}

}  // namespace

extern "C" void dx_start() {
  for (void (**f)() = __init_array_start; f != __init_array_end; ++f) (*f)();
  find_program_path();
  copy_environment();
  int argc = split_tail();
  exit(main(argc, argvTable));
}

// malloc may answer a size of 0 with null, which new must not return for it.
void* operator new(size_t n) { return malloc(n ? n : 1); }
void* operator new[](size_t n) { return malloc(n ? n : 1); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }
