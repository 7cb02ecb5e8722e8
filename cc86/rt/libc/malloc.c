/* The near heap: from the end of the bss to the stack's reserve. Each
   block starts with a word holding its size in bytes (header included,
   even) and, in bit 0, whether it is in use. Free neighbours merge while
   malloc walks past them. */
#include <stdlib.h>
#include <string.h>

#define STACK_RESERVE 0x2000u

extern char __bss_end[];
extern unsigned __cc86_stack_top;

static char* heapStart;
static char* heapEnd;

static unsigned* header(char* p) { return (unsigned*)p; }

static int heap_init(void) {
  unsigned start = ((unsigned)__bss_end + 1u) & ~1u;
  unsigned top = __cc86_stack_top & ~1u;
  if (top < STACK_RESERVE || top - STACK_RESERVE <= start + 4) return 0;
  heapStart = (char*)start;
  heapEnd = (char*)(top - STACK_RESERVE);
  *header(heapStart) = (unsigned)(heapEnd - heapStart);
  return 1;
}

void* malloc(size_t n) {
  if (!heapStart && !heap_init()) return 0;
  if (n > 0xFFF0u) return 0;
  unsigned need = (unsigned)((n + 3u) & ~1u);
  if (need < 4) need = 4;
  for (char* p = heapStart; p < heapEnd;) {
    unsigned size = *header(p) & ~1u;
    if (!(*header(p) & 1u)) {
      while ((unsigned)(heapEnd - p) > size && !(*header(p + size) & 1u)) size += *header(p + size);
      *header(p) = size;
      if (size >= need) {
        if (size - need >= 4) {
          *header(p + need) = size - need;
          size = need;
        }
        *header(p) = size | 1u;
        return p + 2;
      }
    }
    p += size;
  }
  return 0;
}

void free(void* ptr) {
  if (ptr) *header((char*)ptr - 2) &= ~1u;
}

void* calloc(size_t count, size_t size) {
  unsigned long total = (unsigned long)count * size;
  if (total > 0xFFF0u) return 0;
  void* p = malloc((size_t)total);
  if (p) memset(p, 0, (size_t)total);
  return p;
}

void* realloc(void* ptr, size_t n) {
  if (!ptr) return malloc(n);
  unsigned have = (*header((char*)ptr - 2) & ~1u) - 2u;
  if (n <= have) return ptr;
  void* q = malloc(n);
  if (q) {
    memcpy(q, ptr, have);
    free(ptr);
  }
  return q;
}
