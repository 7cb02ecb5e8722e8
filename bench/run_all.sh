#!/bin/bash
# make bench: every bench in turn, each figure beside its goal. Fails when
# a bench fails or prints a goal it missed.
#   run_all.sh BUILD_DIR
build=$1
here=$(cd "$(dirname "$0")" && pwd)
status=0
out=$(mktemp "${TMPDIR:-/tmp}/bench-out.XXXXXX")
trap 'rm -f "$out"' EXIT
bench() {
  "$@" 2>&1 | tee "$out"
  [ "${PIPESTATUS[0]}" = 0 ] || status=1
  if grep -q MISSED "$out"; then status=1; fi
}
bench "$build/bin/dcl_bench"
bench "$build/bin/encode_bench"
bench "$build/bin/pack_bench" "$build/bin/instkit"
bench "$build/bin/dos_calls_bench"
bench bash "$here/install_copy.sh" "$build"
bench bash "$here/locate.sh" "$build"
bench bash "$here/cc86/run.sh" "$build"
[ $status = 0 ] || echo "make bench: a goal was missed or a bench failed" >&2
exit $status
