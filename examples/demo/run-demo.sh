#!/usr/bin/env bash
# Runs the sample product's installer in this terminal: the two demo disks
# in drive A: (with their volume labels) and a scratch C: drive.
# Usage: run-demo.sh [BUILD_DIR [DOSRUN_OPTION...]]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-build}"
[ $# -gt 0 ] && shift
case "$build" in /*) ;; *) build="$here/../../$build" ;; esac
# A scratch directory of our own is removed at the end; DEMO_DIR keeps the
# drives (and the installed files) where you want to look at them.
if [ -n "${DEMO_DIR:-}" ]; then
  scratch="$DEMO_DIR"
else
  scratch="$(mktemp -d "${TMPDIR:-/tmp}/dosdemo.XXXXXX")"
  trap 'rm -rf "$scratch"' EXIT
  trap 'exit 130' INT TERM HUP
fi
mkdir -p "$scratch"
rm -rf "$scratch/disk1" "$scratch/disk2" "$scratch/c"
cp -r "$here/disk1" "$here/disk2" "$here/c" "$scratch/"
cp "$build/bin/install" "$scratch/disk1/INSTALL.EXE"
# The notebook package spans both disks: its first part on disk 1, the
# rest on disk 2.
(cd "$scratch/disk1" && "$build/bin/instkit" pack -s 3000 NOTES.PAK "$here"/package/*.NOT >/dev/null)
mv "$scratch/disk1/NOTES.002" "$scratch/disk2/"
if [ -n "${DEMO_DIR:-}" ]; then echo "demo drives in $scratch (C: is $scratch/c)"; fi
set +e
"$build/bin/dosrun" \
  --mount A "$scratch/disk1,label=DEMO1" \
  --mount A "$scratch/disk2,label=DEMO2" \
  --mount C "$scratch/c" \
  --cd A:\\ \
  "$@" \
  A:\\INSTALL.EXE
status=$?
set -e
if [ -n "${DEMO_DIR:-}" ]; then
  echo "install ended with status $status; installed files are under $scratch/c"
else
  echo "install ended with status $status (DEMO_DIR=DIR make demo keeps the drives in DIR)"
fi
exit $status
