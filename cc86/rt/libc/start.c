/* From the start-up code to main: the command tail (PSP 80h) cut into
   words, the program's path (behind the environment) as argv[0]. */
#include <dos86.h>
#include <stdlib.h>

int main(int argc, char** argv);

/* The static constructors, as the linker gathered them. */
extern void (*const __init_start[])(void);
extern void (*const __init_end[])(void);

void __cc86_start(void) {
  static char tail[128];
  static char path[80];
  static char* argv[17];
  int argc = 0;

  unsigned env = far_peek(__cc86_psp, 0x2C) | (unsigned)far_peek(__cc86_psp, 0x2D) << 8;
  unsigned at = 0;
  while (at < 0x7FF0u && (far_peek(env, at) || far_peek(env, at + 1))) ++at;
  unsigned k = 0;
  if (at < 0x7FF0u && far_peek(env, at + 2) == 1 && far_peek(env, at + 3) == 0)
    for (at += 4; k + 1 < sizeof path && far_peek(env, at); ++at) path[k++] = (char)far_peek(env, at);
  path[k] = 0;
  argv[argc++] = path;

  unsigned n = far_peek(__cc86_psp, 0x80);
  if (n > 126) n = 126;
  far_read(tail, __cc86_psp, 0x81, n);
  tail[n] = 0;
  char* p = tail;
  while (argc < 16) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p || *p == '\r') break;
    argv[argc++] = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\r') ++p;
    if (*p) *p++ = 0;
  }
  argv[argc] = 0;
  for (void (*const* f)(void) = __init_start; f != __init_end; ++f) (*f)();
  exit(main(argc, argv));
}
