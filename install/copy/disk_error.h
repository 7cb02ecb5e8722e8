// Critical errors (INT 24h) and the Abort/Retry dialog after a failed DOS
// call.
#pragma once
#include <stdint.h>

extern int16_t criticalErrorPending;
extern uint8_t criticalErrorCode;
extern uint8_t criticalErrorDrive;
extern uint8_t criticalErrorFlags;

void install_critical_error_handler();
// No critical error pending or remembered.
void reset_critical_error();
// 1: retry the call; 0: nothing to report. Does not return on Abort.
// failureValue -1: the call failed when result is -1; 0: when result != 0.
int check_disk_error(long result, int failureValue);
