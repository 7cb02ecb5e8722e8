// DOS critical errors: the INT 24h handler only records what happened and
// fails the call; the failed call's caller then offers Abort or Retry in a
// window of our own instead of DOS's question over the screen.
#include "install/copy/disk_error.h"

#include <string.h>

#include "install/base/errors.h"
#include "install/base/state.h"
#include "install/ui/ui.h"
#include "platform/interrupts.h"

int16_t criticalErrorPending = 0;
uint8_t criticalErrorCode = 0;
uint8_t criticalErrorDrive = 0;
uint8_t criticalErrorFlags = 0;

namespace {

const char* error_text(uint8_t code) {
  static const char* const kTexts[] = {
      "Write-protected",
      "Unknown unit",
      "Drive not ready",
      "Invalid command",
      "Data error(CRC)",
      "Length of request structure invalid",
      "Seek",
      "Non-MS-DOS disk",
      "Sector not found",
      "Printer out of paper",
      "Write fault",
      "Read fault",
      "General failure",
  };
  if (code < sizeof kTexts / sizeof kTexts[0]) return kTexts[code];
  if (code == 15) return "Invalid disk change";
  // Codes DOS documents no text for.
  return "Unknown";
}

void critical_error_handler(Regs& regs) {
  criticalErrorCode = uint8_t(regs.di);
  criticalErrorDrive = regs.al();
  criticalErrorFlags = regs.ah();
  criticalErrorPending = 1;
  regs.set_al(3);  // fail the system call
}

}  // namespace

void install_critical_error_handler() {
  criticalErrorPending = 0;
  criticalErrorCode = criticalErrorDrive = criticalErrorFlags = 0;
  set_vector(0x24, critical_error_handler);
}

int check_disk_error(long result, int failureValue) {
  bool failed = failureValue == 0 ? result != 0 : result == failureValue;
  if (!failed || !criticalErrorPending) return 0;

  char message[96];
  char drive[2] = {char('A' + criticalErrorDrive), 0};
  copy_text(message, sizeof message, error_text(criticalErrorCode));
  strcat(message, (criticalErrorFlags & 1) ? " error writing drive " : " error reading drive ");
  strcat(message, drive);
  strcat(message, ". Abort, Retry ?");
  int width = int(strlen(message)) + 2;
  int column = (80 - width) / 2 + 1;

  save_console();
  int key = 0;
  for (;;) {
    draw_window(WINDOW_NONE, column, 21, width, 3, g_state.colors.alertBg, g_state.colors.alertFg, nullptr);
    put_text(2, 2, message);
    key = read_key(false) | 0x20;
    restore_background(column, 21, width, 3);
    if (key == 'a' || key == 'r') break;
    pause_briefly();
  }
  restore_console();
  criticalErrorPending = 0;
  if (key == 'r') return 1;
  quit_program();
}

void reset_critical_error() {
  criticalErrorPending = 0;
  criticalErrorCode = criticalErrorDrive = criticalErrorFlags = 0;
}
