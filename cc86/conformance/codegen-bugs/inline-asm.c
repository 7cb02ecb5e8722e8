/* llc86 -mmodel=tiny aborts with "Inline asm not supported by this
   streamer because we don't have an asm parser for this target": inline
   assembly should go out as text (GNU as checks it). */
void f(void) { __asm__ volatile("nop"); }
