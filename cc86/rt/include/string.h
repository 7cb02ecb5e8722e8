/* The string functions of the 16-bit C library. */
#ifndef CC86_STRING_H
#define CC86_STRING_H
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif
/* Declares C-linkage routines on NUL-terminated strings and on byte ranges of a given length. The
   copying routines trust the caller to supply enough room. strdup takes its result from malloc, so
   the caller frees it, and the searching routines return pointers into the string they were given,
   or null. */
void* memcpy(void* to, const void* from, size_t n);
void* memmove(void* to, const void* from, size_t n);
void* memset(void* to, int c, size_t n);
int memcmp(const void* a, const void* b, size_t n);
void* memchr(const void* s, int c, size_t n);
size_t strlen(const char* s);
char* strcpy(char* to, const char* from);
char* strncpy(char* to, const char* from, size_t n);
char* strcat(char* to, const char* from);
int strcmp(const char* a, const char* b);
int strncmp(const char* a, const char* b, size_t n);
int strcasecmp(const char* a, const char* b);
char* strchr(const char* s, int c);
char* strrchr(const char* s, int c);
char* strstr(const char* s, const char* part);
char* strdup(const char* s);
size_t strspn(const char* s, const char* accept);
size_t strcspn(const char* s, const char* reject);
char* strpbrk(const char* s, const char* accept);
size_t strnlen(const char* s, size_t max);
#ifdef __cplusplus
}
#endif
#endif
