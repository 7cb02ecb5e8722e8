/* DOS services of the 16-bit C library: files over INT 21h, the raw
   interrupt, and far memory (DOS paragraphs beyond our 64 KB of data). */
#ifndef CC86_DOS86_H
#define CC86_DOS86_H
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif

/* Registers in and out of an interrupt; es is the segment handed in (0
   for none). */
struct cc86_regs {
  unsigned ax, bx, cx, dx, si, di, es, flags, bp;
};
/* Returns the carry flag: non-zero when DOS reports an error (in ax). */
int __cc86_int21(struct cc86_regs* r);
/* Our data segment (DS = SS), for calls that take a buffer as segment:offset. */
unsigned __cc86_ds(void);

/* Files. Each returns -1 and sets errno to the DOS error on failure. */
#define O_RDONLY 0
#define O_WRONLY 1
#define O_RDWR 2
#define O_CREAT 0x100
#define O_TRUNC 0x200
#define SEEK_SET 0
#define SEEK_CUR 1
#define SEEK_END 2
int open(const char* path, int flags);
int close(int fd);
int read(int fd, void* buf, unsigned n);
int write(int fd, const void* buf, unsigned n);
long lseek(int fd, long offset, int whence);
int unlink(const char* path);
int rename(const char* from, const char* to);

/* Far memory: blocks of 16-byte paragraphs from DOS, reached by copying. */
unsigned far_alloc(unsigned paragraphs); /* its segment, 0 when DOS has none */
void far_free(unsigned segment);
void far_read(void* to, unsigned segment, unsigned offset, unsigned n);
void far_write(unsigned segment, unsigned offset, const void* from, unsigned n);
unsigned char far_peek(unsigned segment, unsigned offset);
void far_poke(unsigned segment, unsigned offset, unsigned char value);

/* The program's PSP. */
extern unsigned __cc86_psp;

#ifdef __cplusplus
}
#endif
#endif
