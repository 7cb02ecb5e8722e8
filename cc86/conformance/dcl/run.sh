#!/usr/bin/env bash
# run.sh MAKE_FIXTURES DCLX.COM WORK FILE...: the DCL decoder built for DOS
# by the 16-bit toolchain expands every fixture stream under DOSBox to the
# same bytes as the Linux build.
set -u
fixtures=$1 dclx=$2 work=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work"
"$fixtures" "$work" "$@" || exit 1
cp "$dclx" "$work/DCLX.COM"
: > "$work/RUN.BAT"
while read -r name rest; do printf 'DCLX %s.DCL %s.OUT >> LOG.TXT\r\n' "$name" "$name" >> "$work/RUN.BAT"; done < "$work/LIST"
bash "$here/../dosbox-run.sh" "$work" || exit 1
status=0 n=0
while read -r name rest; do
  n=$((n + 1))
  if cmp -s "$work/$name.OUT" "$work/$name.REF"; then
    echo "ok   $name ($rest)"
  else
    echo "FAIL $name ($rest): DOS output differs from Linux's"
    status=1
  fi
done < "$work/LIST"
tr -d '\r' < "$work/LOG.TXT" 2>/dev/null
echo "dcl: $n streams"
exit $status
