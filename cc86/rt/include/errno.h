/* errno of the 16-bit C library: the DOS error code of the last failed call. */
#ifndef CC86_ERRNO_H
#define CC86_ERRNO_H
#ifdef __cplusplus
extern "C" {
#endif
extern int errno;
#ifdef __cplusplus
}
#endif
#define ENOENT 2
#define EMFILE 4
#define EACCES 5
#define EBADF 6
#define ENOMEM 8
#define EINVAL 0x16
#endif
