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
done
printf 'CHECK.COM one   two > TINY.OUT\r\nCHECK.EXE one   two > MEDIUM.OUT\r\n' > "$work/dos/RUN.BAT"
bash "$here/../dosbox-run.sh" "$work/dos" || exit 1
for m in TINY MEDIUM; do
  out=$(tr -d '\r' < "$work/dos/$m.OUT" 2>/dev/null)
  echo "== $m"
  echo "$out"
  grep -q '^libc: 0 failures$' <<<"$out" && grep -q '^atexit hook ran$' <<<"$out" || status=1
done
exit $status
