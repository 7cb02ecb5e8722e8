/* Included before each random program: what it prints goes out through
   putchar alone, the same way under DOS and under the IR interpreter
   (whose printf is the host's, with 64-bit longs). */
#define NOT_PRINT_CHECKSUM 1
/* csmith's own msp430 platform would make printf nothing and end in
   msp430 assembly. */
#undef MSP430
int putchar(int c);
static void cc86_hex(unsigned long v) {
  const char* hex = "0123456789ABCDEF";
  for (int shift = 28; shift >= 0; shift -= 4) putchar(hex[(v >> shift) & 15]);
}
static void cc86_checksum(unsigned long crc) {
  const char* text = "checksum = ";
  while (*text) putchar(*text++);
  cc86_hex(crc);
  putchar('\n');
}
/* The lines of print_hash_value, without varargs (the interpreter would
   take a va_list's pointer from memory): the variable's name and the
   checksum so far, or the indexes of an array element. */
#include <stdio.h>
static void cc86_puts(const char* s) {
  while (*s) putchar(*s++);
}
static void cc86_name(const char* format, const char* name, unsigned long crc) {
  (void)format;
  cc86_puts(name);
  putchar(' ');
  cc86_hex(crc);
  putchar('\n');
}
static void cc86_index(const char* format, int i, int j, int k) {
  (void)format;
  cc86_puts("index ");
  cc86_hex((unsigned long)i << 16 | (unsigned)j);
  cc86_hex((unsigned long)k);
  putchar('\n');
}
static void cc86_index3(const char* f, int i, int j) { cc86_index(f, i, j, 0); }
static void cc86_name_or_index(const char* f, const char* name, unsigned long crc) { cc86_name(f, name, crc); }
#define cc86_line2(f, i) cc86_index(f, i, 0, 0)
#define cc86_line3(f, a, b) \
  _Generic((a), char* : cc86_name_or_index, const char* : cc86_name_or_index, default : cc86_index3)(f, a, b)
#define cc86_line4(f, i, j, k) cc86_index(f, i, j, k)
#define cc86_line1(f) cc86_puts(f)
#define CC86_PICK(a, b, c, d, name, ...) name
#define printf(...) CC86_PICK(__VA_ARGS__, cc86_line4, cc86_line3, cc86_line2, cc86_line1, 0)(__VA_ARGS__)
