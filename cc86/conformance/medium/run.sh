#!/usr/bin/env bash
# run.sh ENV WORK: a medium-model program of more than 64 KB of code, made
# up here: functions of about 9 KB each, called directly and through
# function pointers across the code segments, must print under DOSBox the
# sum that the same source gives on Linux (only 32-bit unsigned
# arithmetic, so that int's width does not matter).
set -u
env=$1 work=$2
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work/dos"
src=$work/big.c
{
  echo '#include <stdio.h>'
  echo '#include <stdint.h>'
  echo 'typedef uint32_t u32;'
  echo 'volatile u32 sink;'
  for f in $(seq 0 11); do
    echo "u32 f$f(u32 v) {"
    for k in $(seq 1 600); do echo "  v = v * ${k}ul + $((f * 1000 + k))ul; sink = v;"; done
    echo "  return v;"
    echo "}"
  done
  echo 'u32 (*const table[12])(u32) = {'
  for f in $(seq 0 11); do echo "  f$f,"; done
  echo '};'
  echo 'int main(void) {'
  echo '  u32 s = 1;'
  for f in $(seq 0 11); do echo "  s = f$f(s);"; done
  echo '  for (int i = 11; i >= 0; --i) s = table[i](s ^ (u32)i);'
  echo '  printf("sum %08lx\n", (unsigned long)s);'
  echo '  return 0;'
  echo '}'
} > "$src"
want=$(gcc -O1 -w -o "$work/big.host" "$src" && "$work/big.host") || exit 1
driver=$here/../../link/cc86.sh
bash "$driver" "$env" compile medium "$src" "$work/big.o" || exit 1
bash "$driver" "$env" link medium "$work/dos/BIG.EXE" "$work/big.o" || exit 1
segments=$(grep -c '^  \.text\.seg' "$work/dos/BIG.ld")
echo "code segments: $segments"
[ "$segments" -ge 2 ] || { echo "FAIL: the program fits one segment, nothing is tested"; exit 1; }
printf 'BIG.EXE > BIG.OUT\r\n' > "$work/dos/RUN.BAT"
bash "$here/../dosbox-run.sh" "$work/dos" || exit 1
got=$(tr -d '\r' < "$work/dos/BIG.OUT")
echo "DOS: $got, Linux: $want"
[ "$got" = "$want" ]
