/* No floating point in the 16-bit C library: this header only lets
   sources that include it for nothing compile. */
#ifndef CC86_MATH_H
#define CC86_MATH_H
#endif
