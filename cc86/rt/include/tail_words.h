/* The words of a program's command tail, cut off in place: shared by the
   small programs of both DOS toolchains, so it uses no DOS call. */
#ifndef CC86_TAIL_WORDS_H
#define CC86_TAIL_WORDS_H

#ifdef __cplusplus
/* The next word of the tail at p, cut off in place; none at its end. */
inline char* dos_next_word(char*& p) {
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '\r' || *p == 0) return nullptr;
  char* start = p;
  while (*p != ' ' && *p != '\t' && *p != '\r' && *p != 0) ++p;
  if (*p) *p++ = 0;
  return start;
}
#endif
#endif
