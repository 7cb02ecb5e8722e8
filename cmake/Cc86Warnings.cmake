# CC86_STRICT_FLAGS: the warnings, as errors, that catch code written for a
# 32-bit int once it meets the 16-bit front end (int 16, long 32, size_t
# 16). The same source builds for Linux, where none of these can show.
#   constant-conversion      a constant that does not fit where it goes
#                            (int x = 40000, a 32-bit constant into size_t)
#   integer-overflow         constant arithmetic that overflows (300 * 320)
#   tautological-constant-out-of-range-compare
#                            a comparison that a narrow type decides alone
#                            (an int compared with 100000)
#   shift-count-overflow, shift-count-negative
#                            shifts by 16 or more of a 16-bit value
#   implicit-int-conversion  a long (32 bits here) narrowed to int or size_t
#                            without a cast
#   shorten-64-to-32         the same for 64-bit values
#   sign-compare             int against unsigned: at 16 bits an unsigned
#                            short and an enum over 32767 promote to
#                            unsigned int, so the compare goes unsigned
#   format                   printf arguments that do not match at 16 bits
#                            (%d with an int32_t); only where the function
#                            carries the format attribute
# In the cache, so that every directory's programs see it, whichever
# included this first.
set(CC86_STRICT_FLAGS
  -Werror=constant-conversion
  -Werror=integer-overflow
  -Werror=tautological-constant-out-of-range-compare
  -Werror=shift-count-overflow
  -Werror=shift-count-negative
  -Werror=implicit-int-conversion
  -Werror=shorten-64-to-32
  -Werror=sign-compare
  -Werror=format
  CACHE INTERNAL "the 16-bit front end's width warnings, as errors")
