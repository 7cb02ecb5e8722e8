; Operations that C's promotions hide from the IR clang writes: byte
; arithmetic, shifts and rotates, byte selects, memory operands, bit counts.
target datalayout = "e-m:e-p:16:16-i32:16-i64:16-f32:16-f64:16-a:8-n8:16-S16"

define i8 @shl8(i8 %a, i8 %n) {
  %r = shl i8 %a, %n
  ret i8 %r
}
define i8 @lshr8(i8 %a, i8 %n) {
  %r = lshr i8 %a, %n
  ret i8 %r
}
define i8 @ashr8(i8 %a, i8 %n) {
  %r = ashr i8 %a, %n
  ret i8 %r
}
define i8 @rotl8(i8 %a, i8 %n) {
  %r = call i8 @llvm.fshl.i8(i8 %a, i8 %a, i8 %n)
  ret i8 %r
}
define i8 @rotr8(i8 %a, i8 %n) {
  %r = call i8 @llvm.fshr.i8(i8 %a, i8 %a, i8 %n)
  ret i8 %r
}
define i16 @rotl16(i16 %a, i16 %n) {
  %r = call i16 @llvm.fshl.i16(i16 %a, i16 %a, i16 %n)
  ret i16 %r
}
; Constant counts: by one, by two and three (repeated), by more (CL).
define i16 @cshift8(i8 %a) {
  %s1 = shl i8 %a, 1
  %s2 = lshr i8 %a, 2
  %s3 = ashr i8 %a, 3
  %s4 = shl i8 %a, 5
  %r1 = call i8 @llvm.fshl.i8(i8 %a, i8 %a, i8 1)
  %r2 = call i8 @llvm.fshr.i8(i8 %a, i8 %a, i8 3)
  %x1 = xor i8 %s1, %s2
  %x2 = add i8 %x1, %s3
  %x3 = xor i8 %x2, %s4
  %x4 = add i8 %x3, %r1
  %lo = zext i8 %x4 to i16
  %hi = zext i8 %r2 to i16
  %h = shl i16 %hi, 8
  %r = or i16 %lo, %h
  ret i16 %r
}
define i16 @crot16(i16 %a) {
  %r1 = call i16 @llvm.fshl.i16(i16 %a, i16 %a, i16 1)
  %r2 = call i16 @llvm.fshr.i16(i16 %a, i16 %a, i16 2)
  %r3 = call i16 @llvm.fshl.i16(i16 %a, i16 %a, i16 9)
  %x1 = xor i16 %r1, %r2
  %x2 = add i16 %x1, %r3
  ret i16 %x2
}
define i8 @unary8(i8 %a) {
  %n = sub i8 0, %a
  %c = xor i8 %a, -1
  %d = add i8 %a, -1
  %i = add i8 %a, 1
  %x1 = xor i8 %n, %c
  %x2 = shl i8 %d, 1
  %x3 = add i8 %x1, %x2
  %x4 = xor i8 %x3, %i
  ret i8 %x4
}
define i8 @sel8(i8 %a, i8 %b, i8 %c, i8 %d) {
  %lt = icmp slt i8 %a, %b
  %s1 = select i1 %lt, i8 %c, i8 %d
  %ugt = icmp ugt i8 %a, %b
  %s2 = select i1 %ugt, i8 %d, i8 %s1
  %x = xor i8 %s1, %s2
  ret i8 %x
}
define i8 @div8(i8 %a, i8 %b) {
  %q = sdiv i8 %a, %b
  %r = srem i8 %a, %b
  %uq = udiv i8 %a, %b
  %ur = urem i8 %a, %b
  %x1 = xor i8 %q, %uq
  %x2 = shl i8 %r, 1
  %x3 = add i8 %x1, %x2
  %x4 = xor i8 %x3, %ur
  ret i8 %x4
}
define i16 @mem8(i8* %p, i8 %b) {
  %v = load i8, i8* %p
  %a = add i8 %v, %b
  %q = getelementptr i8, i8* %p, i16 1
  %w = load i8, i8* %q
  %s = sub i8 %a, %w
  %o = or i8 %s, %w
  %lt = icmp ult i8 %w, %b
  %e = icmp eq i8 %v, 90
  %c1 = zext i1 %lt to i16
  %c2 = zext i1 %e to i16
  %c2s = shl i16 %c2, 1
  store i8 %o, i8* %q
  store i8 -91, i8* %p
  %sx = sext i8 %w to i16
  %sxs = shl i16 %sx, 4
  %ov = zext i8 %o to i16
  %ovs = shl i16 %ov, 2
  %r1 = xor i16 %sxs, %ovs
  %r2 = xor i16 %r1, %c1
  %r3 = xor i16 %r2, %c2s
  ret i16 %r3
}
define i16 @mem16(i16* %p, i16 %b) {
  %v = load i16, i16* %p
  %q = getelementptr i16, i16* %p, i16 1
  %w = load i16, i16* %q
  %a = and i16 %v, %w
  %x = xor i16 %a, %b
  %lt = icmp slt i16 %w, 1000
  %ult = icmp ult i16 %b, %v
  store i16 4660, i16* %q
  %c1 = zext i1 %lt to i16
  %c2 = zext i1 %ult to i16
  %c2s = shl i16 %c2, 1
  %r1 = add i16 %x, %c1
  %r2 = xor i16 %r1, %c2s
  ret i16 %r2
}
define i16 @bits16(i16 %a) {
  %p = call i16 @llvm.ctpop.i16(i16 %a)
  %l = call i16 @llvm.ctlz.i16(i16 %a, i1 false)
  %t = call i16 @llvm.cttz.i16(i16 %a, i1 false)
  %b = call i16 @llvm.bswap.i16(i16 %a)
  %l4 = shl i16 %l, 5
  %t4 = shl i16 %t, 10
  %x1 = or i16 %p, %l4
  %x2 = or i16 %x1, %t4
  %x3 = xor i16 %x2, %b
  ret i16 %x3
}
define i32 @mulh16(i16 %a, i16 %b) {
  %za = zext i16 %a to i32
  %zb = zext i16 %b to i32
  %pu = mul i32 %za, %zb
  %hu = lshr i32 %pu, 16
  %sa = sext i16 %a to i32
  %sb = sext i16 %b to i32
  %ps = mul i32 %sa, %sb
  %hs = lshr i32 %ps, 16
  %hs16 = shl i32 %hs, 16
  %r = or i32 %hu, %hs16
  ret i32 %r
}

declare i8 @llvm.fshl.i8(i8, i8, i8)
declare i8 @llvm.fshr.i8(i8, i8, i8)
declare i16 @llvm.fshl.i16(i16, i16, i16)
declare i16 @llvm.fshr.i16(i16, i16, i16)
declare i16 @llvm.ctpop.i16(i16)
declare i16 @llvm.ctlz.i16(i16, i1)
declare i16 @llvm.cttz.i16(i16, i1)
declare i16 @llvm.bswap.i16(i16)
