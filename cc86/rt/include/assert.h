/* assert() of the 16-bit C library: a failed one ends the program with
   status 3 after naming the place. */
#ifndef CC86_ASSERT_H
#define CC86_ASSERT_H
#ifdef __cplusplus
extern "C" {
#endif
__attribute__((noreturn)) void __cc86_assert_failed(const char* file, int line);
#ifdef __cplusplus
}
#endif
#endif
#undef assert
#ifdef NDEBUG
#define assert(x) ((void)0)
#else
#define assert(x) ((x) ? (void)0 : __cc86_assert_failed(__FILE__, __LINE__))
#endif
