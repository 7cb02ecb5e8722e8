#!/usr/bin/env bash
# run.sh ENV WORK COUNT: differential test of the 16-bit toolchain with
# csmith. Random programs from seed 1 on (CSMITH_FIRST_SEED) until COUNT
# of them could be tested (at most 5 x COUNT seeds tried); each is built
# by us and run under DOSBox, and must print the checksum that LLVM's
# interpreter prints running the same IR. Seeds listed in
# expected-failures.txt may fail, with the reason given there.
set -u
env=$1 work=$2 count=${CSMITH_COUNT:-$3}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../xfail.sh"
jobs=${CSMITH_JOBS:-4}
seed=${CSMITH_FIRST_SEED:-1}
rm -rf "$work"
mkdir -p "$work/dos"
ready=()
tried=0
while [ ${#ready[@]} -lt "$count" ] && [ $tried -lt $((5 * count)) ]; do
  want=$((count - ${#ready[@]}))
  batch=$(seq "$seed" $((seed + want - 1)))
  printf '%s\n' $batch | xargs -P "$jobs" -I{} bash "$here/one.sh" "$env" "$work" {}
  for s in $batch; do
    tried=$((tried + 1))
    read -r kind rest < "$work/$s.state"
    [ "$kind" = skip ] && echo "skip   seed $s: $rest"
    [ "$kind" = ready ] || [ "$kind" = fail ] && ready+=("$s")
  done
  seed=$((seed + want))
done

programs=()
for s in "${ready[@]}"; do
  read -r kind rest < "$work/$s.state"
  [ "$kind" = ready ] && programs+=("$rest")
done
[ ${#programs[@]} -gt 0 ] && bash "$here/../dos-batch.sh" "$work/dos" "${programs[@]}"

pass=0 fail=0 xfail=0
for s in "${ready[@]}"; do
  read -r kind rest < "$work/$s.state"
  why=$(xfail_reason csmith "$s")
  if [ "$kind" = ready ]; then
    n=${rest%.*}
    got=$(tr -d '\r' < "$work/dos/$n.OUT" 2>/dev/null)
    want=$(cat "$work/s$s.ref")
    rc=$(tr -d '\r\n ' < "$work/dos/$n.RC" 2>/dev/null)
    if [ "$got" = "$want" ] && [ "$rc" = 0 ]; then
      pass=$((pass + 1))
      [ -n "$why" ] && echo "XPASS  seed $s (listed in expected-failures.txt)"
      continue
    fi
    rest="$rest exit $rc: printed '${got:0:60}', the reference '${want}'"
  fi
  if [ -n "$why" ]; then
    xfail=$((xfail + 1))
    echo "XFAIL  seed $s: $why"
  else
    fail=$((fail + 1))
    echo "FAIL   seed $s: $rest"
  fi
done
echo "csmith: ${#ready[@]} programs tested (of $tried seeds), $pass agree with the reference, $xfail expected failures, $fail failures"
[ $fail -eq 0 ] && [ ${#ready[@]} -gt 0 ]
