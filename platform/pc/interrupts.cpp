/*
 * Keeps the interrupt handlers in the current machine's vector table; calling an empty vector
 * leaves the registers untouched.
 */
#include "platform/interrupts.h"

#include "platform/pc/machine.h"

InterruptHandler get_vector(uint8_t number) { return pc::current().vectors[number]; }

void set_vector(uint8_t number, InterruptHandler handler) { pc::current().vectors[number] = handler; }

void call_interrupt(uint8_t number, Regs& regs) {
  InterruptHandler h = pc::current().vectors[number];
  if (h) h(regs);
}
