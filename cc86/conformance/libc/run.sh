#!/usr/bin/env bash
# run.sh ENV WORK: the C library's check program, tiny and medium, under DOSBox.
set -u
env=$1 work=$2
here=$(cd "$(dirname "$0")" && pwd)
driver=$here/../../link/cc86.sh
rm -rf "$work" && mkdir -p "$work/dos"
status=0
for model in tiny medium; do
  ext=COM
  [ $model = medium ] && ext=EXE
  bash "$driver" "$env" compile $model "$here/check.c" "$work/check-$model.o" -Wall -Werror &&
    bash "$driver" "$env" link $model "$work/dos/CHECK.$ext" "$work/check-$model.o" || status=1
  bash "$driver" "$env" compile $model "$here/mainend.c" "$work/mainend-$model.o" &&
    bash "$driver" "$env" link $model "$work/dos/MAINEND.$ext" "$work/mainend-$model.o" || status=1
done
{
  printf 'CHECK.COM one   two > TINY.OUT\r\nCHECK.EXE one   two > MEDIUM.OUT\r\n'
  # (DOSBox opens an IF's redirection even when the IF is false.)
  for p in MAINEND.COM MAINEND.EXE; do
    printf '%s\r\nif errorlevel 1 goto e%s\r\necho 0> %s.RC\r\ngoto n%s\r\n' $p ${p#*.} ${p#*.} ${p#*.}
    printf ':e%s\r\necho 1> %s.RC\r\n:n%s\r\n' ${p#*.} ${p#*.} ${p#*.}
  done
} > "$work/dos/RUN.BAT"
bash "$here/../dosbox-run.sh" "$work/dos" || exit 1
for m in TINY MEDIUM; do
  out=$(tr -d '\r' < "$work/dos/$m.OUT" 2>/dev/null)
  echo "== $m"
  echo "$out"
  grep -q '^libc: 0 failures$' <<<"$out" && grep -q '^atexit hook ran$' <<<"$out" || status=1
done
for e in COM EXE; do
  rc=$(tr -d '\r\n ' < "$work/dos/$e.RC" 2>/dev/null)
  echo "== MAINEND.$e exit status ${rc:-none} (a main that ends without a return)"
  [ "$rc" = 0 ] || status=1
done
exit $status
