/* Formatted output of the 16-bit C library: integers, strings and
   characters (no floating point), to a buffer or to standard output. */
#ifndef CC86_STDIO_H
#define CC86_STDIO_H
#include <stdarg.h>
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif
#define EOF (-1)
int vsnprintf(char* out, size_t size, const char* format, va_list args);
int snprintf(char* out, size_t size, const char* format, ...);
int sprintf(char* out, const char* format, ...);
int printf(const char* format, ...);
int puts(const char* s);
int putchar(int c);
#ifdef __cplusplus
}
#endif
#endif
