#!/bin/bash
# make bench: every bench in turn, each figure beside its goal. Fails when
# a bench fails or prints a goal it missed.
#   run_all.sh BUILD_DIR
build=$1
status=0
bench() {
  local out
  out=$("$@" 2>&1 | tee /dev/stderr; exit "${PIPESTATUS[0]}") || status=1
  if grep -q MISSED <<<"$out"; then status=1; fi
}
bench "$build/bin/dcl_bench"
bench "$build/bin/encode_bench"
bench "$build/bin/pack_bench" "$build/bin/instkit"
bench "$build/bin/dos_calls_bench"
bench bash "$(dirname "$0")/install_copy.sh" "$build"
bench bash "$(dirname "$0")/locate.sh" "$build"
[ $status = 0 ] || echo "make bench: a goal was missed or a bench failed" >&2
exit $status
