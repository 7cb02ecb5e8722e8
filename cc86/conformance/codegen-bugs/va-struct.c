/* A struct passed to a variadic function is read back wrong (x.c is
   garbage, the exit status 1). clang's msp430 IR passes it byval in the
   call but reads it in the callee as `va_arg i8**, %struct.tiny*`, a
   pointer to the struct: for the variadic arguments llc86 must push the
   address of the caller's copy, not the copy itself. */
#include <stdarg.h>
struct tiny {
  int c;
};
int f(int n, ...) {
  va_list ap;
  va_start(ap, n);
  struct tiny x = va_arg(ap, struct tiny);
  long l = va_arg(ap, long);
  va_end(ap);
  return x.c == 10 && l == 123;
}
int main(void) {
  struct tiny t = {10};
  return f(1, t, 123L) ? 0 : 1;
}
