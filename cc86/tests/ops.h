/* The functions of ops.ll (for the host: ops_host.c). */
#include "t.h"

u8 shl8(u8 a, u8 n);
u8 lshr8(u8 a, u8 n);
u8 ashr8(u8 a, u8 n);
u8 rotl8(u8 a, u8 n);
u8 rotr8(u8 a, u8 n);
u16 rotl16(u16 a, u16 n);
u16 cshift8(u8 a);
u16 crot16(u16 a);
u8 unary8(u8 a);
u8 sel8(u8 a, u8 b, u8 c, u8 d);
u8 div8(u8 a, u8 b);
u16 mem8(u8 *p, u8 b);
u16 mem16(u16 *p, u16 b);
u16 bits16(u16 a);
u32 mulh16(u16 a, u16 b);
