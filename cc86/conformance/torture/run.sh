#!/usr/bin/env bash
# run.sh ENV WORK [TARBALL]: the execute tests of GCC's C torture suite
# (from Debian's gcc-12-source), built by the 16-bit toolchain and run
# under DOSBox. A test passes when it exits with status 0 (the tests call
# abort on a wrong result). Tests that do not fit the target are left out
# by the groups of excluded-groups.txt; WORK/report.txt lists each group
# with its reason and its tests. Failures listed in expected-failures.txt
# (suite torture, case the test's name) keep the suite green.
set -u
env=$1 work=$2
tarball=${3:-/usr/src/gcc-12/gcc-12.2.0-dfsg.tar.xz}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../xfail.sh"
jobs=${TORTURE_JOBS:-4}
[ -f "$tarball" ] || { echo "torture: $tarball not found (Debian package gcc-12-source)" >&2; exit 1; }
src=$work/src
if [ ! -d "$src/execute" ]; then
  rm -rf "$src" && mkdir -p "$src"
  tar -xJf "$tarball" -C "$src" --strip-components=4 --wildcards '*/gcc/testsuite/gcc.c-torture/execute/*' || exit 1
fi
rm -rf "$work/obj" "$work/dos" "$work"/*.state
mkdir -p "$work/obj" "$work/dos"

groups=$here/excluded-groups.txt
tests=()
i=0
: > "$work/list"
for t in "$src"/execute/*.c; do
  name=$(basename "$t" .c)
  ${TORTURE_FILTER:+false} || [[ $name =~ $TORTURE_FILTER ]] || continue
  i=$((i + 1))
  group=$(while IFS=$'\t' read -r g re why; do
            [ -z "$g" ] || [ "${g:0:1}" = "#" ] || [ "$re" = - ] && continue
            grep -qE -- "$re" "$t" && { echo "$g"; break; }
          done < "$groups")
  if [ -n "$group" ]; then
    echo "excluded $group" > "$work/$i.state"
  else
    echo "$i $t" >> "$work/list"
  fi
  tests+=("$i:$name")
done
xargs -P "$jobs" -L1 bash -c 'bash "$0/one.sh" "$1" "$2" "$3" "$4"' "$here" "$env" "$work" < "$work/list"

programs=()
for e in "${tests[@]}"; do
  read -r kind rest < "$work/${e%%:*}.state"
  [ "$kind" = ready ] && programs+=("$rest")
done
[ ${#programs[@]} -gt 0 ] && bash "$here/../dos-batch.sh" "$work/dos" "${programs[@]}"

run=0 pass=0 fail=0 xfail=0 excluded=0
: > "$work/excluded.txt"
for e in "${tests[@]}"; do
  idx=${e%%:*} name=${e#*:}
  read -r kind rest < "$work/$idx.state"
  if [ "$kind" = excluded ]; then
    excluded=$((excluded + 1))
    echo "$rest" | awk -v n="$name" '{ g = $1; $1 = ""; print g "\t" n "\t" $0 }' >> "$work/excluded.txt"
    continue
  fi
  run=$((run + 1))
  why=$(xfail_reason torture "$name")
  if [ "$kind" = ready ]; then
    rc=$(tr -d '\r\n ' < "$work/dos/${rest%.*}.RC" 2>/dev/null)
    if [ "$rc" = 0 ]; then
      pass=$((pass + 1))
      [ -n "$why" ] && echo "XPASS  $name (listed in expected-failures.txt)"
      continue
    fi
    rest="$rest exit ${rc:-none}: $(tr -d '\r' < "$work/dos/${rest%.*}.OUT" 2>/dev/null | head -c 100)"
  fi
  if [ -n "$why" ]; then
    xfail=$((xfail + 1))
    echo "XFAIL  $name: $why"
  else
    fail=$((fail + 1))
    echo "FAIL   $name: $rest"
  fi
done

{
  echo "GCC C torture execute tests: ${#tests[@]} in the suite, $excluded excluded, $run run, $pass pass, $xfail expected failures, $fail failures"
  echo
  while IFS=$'\t' read -r g re why; do
    [ -z "$g" ] || [ "${g:0:1}" = "#" ] && continue
    n=$(awk -F'\t' -v g="$g" '$1 == g' "$work/excluded.txt" | wc -l)
    echo "$g ($n): $why"
    awk -F'\t' -v g="$g" '$1 == g { printf "  %s%s\n", $2, $3 }' "$work/excluded.txt"
  done < "$groups"
} > "$work/report.txt"
head -1 "$work/report.txt"
echo "(excluded groups and their tests: $work/report.txt)"
[ $fail -eq 0 ] && [ $run -gt 0 ]
