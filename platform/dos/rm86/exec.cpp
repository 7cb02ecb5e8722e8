// A child program through the command interpreter, for a real-mode
// program. DOS gave us no more than the image needs (the header's maximum
// is its minimum), so what a child can have is what we do not hold: the
// program lets its far buffers go first (set_exec_hooks), and those that
// must stay sit at the top (far_alloc_high), out of the child's way.
#include <dos86.h>
#include <stdlib.h>
#include <string.h>

#include "platform/dos.h"
#include "platform/dos/rm86/interrupts.h"

extern "C" int rm86_exec_program(const char* path, void* block);

namespace {

void (*g_beforeExec)() = nullptr;
void (*g_afterExec)() = nullptr;

// INT 21h 4B00h's parameter block, with the tail and the two blank FCBs
// it points at, all in our data segment.
struct ExecBlock {
  uint16_t environment;  // 0: the child gets a copy of ours
  uint16_t tailOffset, tailSegment;
  uint16_t fcb1Offset, fcb1Segment;
  uint16_t fcb2Offset, fcb2Segment;
};
ExecBlock g_block;
char g_tail[128];
uint8_t g_fcb[2][37];
char g_shell[80];

}  // namespace

unsigned rm86_far_alloc_high(unsigned paragraphs) {
  cc86_regs r = {0x5800, 0, 0, 0, 0, 0, 0, 0, 0};
  __cc86_int21(&r);
  unsigned strategy = r.ax;
  r = {0x5801, 2, 0, 0, 0, 0, 0, 0, 0};  // last fit
  __cc86_int21(&r);
  unsigned segment = far_alloc(paragraphs);
  r = {0x5801, strategy, 0, 0, 0, 0, 0, 0, 0};
  __cc86_int21(&r);
  return segment;
}

void rm86_set_exec_hooks(void (*before)(), void (*after)()) {
  g_beforeExec = before;
  g_afterExec = after;
}

// COMSPEC /C line with our environment. The program's exit status, or -1
// when nothing could be run.
int dos_run_command(const char* commandLine) {
  const char* shell = getenv("COMSPEC");
  if (!shell || !*shell) shell = "\\COMMAND.COM";
  size_t shellLength = strlen(shell);
  if (shellLength >= sizeof g_shell) return -1;
  memcpy(g_shell, shell, shellLength + 1);
  const char* line = commandLine ? commandLine : "";
  // The tail holds at most 126 characters before its CR.
  size_t n = strlen(line);
  if (n > 126 - 4) n = 126 - 4;
  g_tail[0] = char(n + 4);
  memcpy(g_tail + 1, " /C ", 4);
  memcpy(g_tail + 5, line, n);
  g_tail[5 + n] = '\r';
  for (uint8_t* fcb : g_fcb) {
    memset(fcb, 0, sizeof g_fcb[0]);
    memset(fcb + 1, ' ', 11);
  }
  uint16_t ds = uint16_t(__cc86_ds());
  g_block = {0, uint16_t(uintptr_t(g_tail)), ds, uint16_t(uintptr_t(g_fcb[0])), ds, uint16_t(uintptr_t(g_fcb[1])), ds};

  // The child moves the disk transfer address to its own PSP.
  cc86_regs r = {0x2F00, 0, 0, 0, 0, 0, 0, 0, 0};
  __cc86_int21(&r);
  unsigned dtaSegment = r.es, dtaOffset = r.bx;

  if (g_beforeExec) g_beforeExec();
  int err = rm86_exec_program(g_shell, &g_block);
  // The child's own critical errors and Ctrl-Breaks are not ours.
  rm86_drop_critical_errors();
  if (dtaSegment == ds) {
    r = {0x1A00, 0, 0, dtaOffset, 0, 0, 0, 0, 0};
    __cc86_int21(&r);
  }
  if (g_afterExec) g_afterExec();
  if (err) return -1;
  r = {0x4D00, 0, 0, 0, 0, 0, 0, 0, 0};
  __cc86_int21(&r);
  return int(r.ax & 0xFF);
}
