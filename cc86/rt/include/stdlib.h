/* Memory, numbers, environment and exit of the 16-bit C library. */
#ifndef CC86_STDLIB_H
#define CC86_STDLIB_H
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif
/* C linkage makes C and C++ callers bind to the same unmangled functions. exit runs the atexit
   hooks and ends through _exit, while abort prints a message and skips the hooks; these three are
   noreturn, so the compiler may drop code after a call. */
#define EXIT_SUCCESS 0
#define EXIT_FAILURE 1
void* malloc(size_t n);
void* calloc(size_t count, size_t size);
void* realloc(void* p, size_t n);
void free(void* p);
int atoi(const char* s);
long atol(const char* s);
long strtol(const char* s, char** end, int base);
unsigned long strtoul(const char* s, char** end, int base);
int abs(int v);
long labs(long v);
char* getenv(const char* name);
int atexit(void (*fn)(void));
__attribute__((noreturn)) void exit(int status);
__attribute__((noreturn)) void _exit(int status);
__attribute__((noreturn)) void abort(void);
#ifdef __cplusplus
}
#endif
#endif
