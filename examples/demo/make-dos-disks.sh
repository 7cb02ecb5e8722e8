#!/usr/bin/env bash
# Makes the sample product's two diskettes as 1.44 MB floppy images for
# DOSBox or a real PC: disk1.img (label DEMO1) with the DOS build of the
# installer, its script and the first part of the notebook package, and
# disk2.img (label DEMO2) with the rest, and DISKSWAP.COM, which changes
# the image in DOSBox 0.74's drive A: at a key. Disk 1 also carries our
# PKUNZIP.COM, a stand-in that unpacks TUTORIAL.ZIP where no archiver is
# installed (DOSBox has none). Needs mtools.
# Usage: make-dos-disks.sh [BUILD_DIR [OUTPUT_DIR]]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-build}"
case "$build" in /*) ;; *) build="$here/../../$build" ;; esac
out="${2:-$(mktemp -d /tmp/dosdisks.XXXXXX)}"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$here/disk1" "$here/disk2" "$work/"
cp "$build/dos/INSTALL.EXE" "$work/disk1/INSTALL.EXE"
# The script says UNINSTALL yes: the uninstaller goes beside the installer.
cp "$build/dos/UNINSTAL.EXE" "$work/disk1/UNINSTAL.EXE"
cp "$build/dos/PKUNZIP.COM" "$work/disk1/PKUNZIP.COM"
(cd "$work/disk1" && "$build/bin/instkit" pack -s 3000 NOTES.PAK "$here"/package/*.NOT >/dev/null)
mv "$work/disk1/NOTES.002" "$work/disk2/"
for n in 1 2; do
  img="$out/disk$n.img"
  rm -f "$img"
  mformat -C -f 1440 -v "DEMO$n" -i "$img" ::
  mcopy -s -m -i "$img" "$work/disk$n"/* ::
done
cp -r "$here/c" "$out/"
cp "$build/dos/DISKSWAP.COM" "$out/DISKSWAP.COM"
cat <<MSG
diskettes in $out: disk1.img (DEMO1), disk2.img (DEMO2); C: is $out/c
In DOSBox:
  mount c "$out/c"
  mount d "$out"
  d:\diskswap a: d:\disk1.img d:\disk2.img
  set path=z:\;a:\\
  a:
  install
At "Please insert Starfield Notes disk 2" press F12: DISKSWAP puts
disk2.img into A: and the installer goes on.
MSG
