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
rm -rf "$scratch/disk1" "$scratch/disk2" "$scratch/disk1.img" "$scratch/disk2.img" "$scratch/c"
cp -r "$here/c" "$scratch/"
# The diskettes as instkit disks lays them out, the notebook package
# spanning both (its first part cut after 3000 bytes). The Linux builds
# that dosrun runs go on disk 1, stripped: where they fit (a release
# build, as `make demo` uses) the installer runs from the two images
# themselves. A debug or sanitizer build fits no diskette: the layout then
# counts the DOS programs that go on a real diskette (stand-ins of their
# size in a build tree without them), and the Linux builds take their
# places in directories of the same files.
lay_out() {
  "$build/bin/instkit" disks -s 1.44m --install "$1" --uninstall "$2" \
    --package NOTES.PAK="$here/package" --first-part NOTES.PAK=3000 \
    -o "$scratch" "${@:3}" "$here/disk1/INSTALL.CFG" "$here/disk1" "$here/disk2" >/dev/null
}
dos_program() {
  if [ -f "$build/dos/$1" ]; then echo "$build/dos/$1"; else
    head -c "$2" /dev/zero >"$scratch/$1"; echo "$scratch/$1"; fi
}
mkdir -p "$scratch/linux"
strip -o "$scratch/linux/INSTALL.EXE" "$build/bin/install"
strip -o "$scratch/linux/UNINSTAL.EXE" "$build/bin/uninstall"
if lay_out "$scratch/linux/INSTALL.EXE" "$scratch/linux/UNINSTAL.EXE" 2>/dev/null; then
  drives=(--mount A "$scratch/disk1.img" --mount A "$scratch/disk2.img")
else
  lay_out "$(dos_program INSTALL.EXE 150000)" "$(dos_program UNINSTAL.EXE 60000)" --dirs
  rm -f "$scratch/INSTALL.EXE" "$scratch/UNINSTAL.EXE" "$scratch/disk1/INSTALL.EXE" "$scratch/disk1/UNINSTAL.EXE"
  cp "$build/bin/install" "$scratch/disk1/INSTALL.EXE"
  cp "$build/bin/uninstall" "$scratch/disk1/UNINSTAL.EXE"
  drives=(--mount A "$scratch/disk1,label=DEMO1" --mount A "$scratch/disk2,label=DEMO2")
fi
rm -rf "$scratch/linux"
if [ -n "${DEMO_DIR:-}" ]; then echo "demo drives in $scratch (C: is $scratch/c)"; fi
set +e
"$build/bin/dosrun" \
  "${drives[@]}" \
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
