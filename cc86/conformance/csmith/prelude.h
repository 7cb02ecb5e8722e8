/* Included before each random program: its checksum goes out through
   putchar alone, the same way under DOS and under the IR interpreter. */
#define NOT_PRINT_CHECKSUM 1
int putchar(int c);
static void cc86_checksum(unsigned long crc) {
  const char* hex = "0123456789ABCDEF";
  const char* text = "checksum = ";
  while (*text) putchar(*text++);
  for (int shift = 28; shift >= 0; shift -= 4) putchar(hex[(crc >> shift) & 15]);
  putchar('\n');
}
