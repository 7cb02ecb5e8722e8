/* llc86 stops with "Do not know how to expand this operator's operand!" on
   llvm.prefetch (the 8086 has no prefetch: it should be dropped). */
void f(char *p) { __builtin_prefetch(p); }
