#!/usr/bin/env bash
# Makes the sample product's two diskettes as 1.44 MB floppy images for
# DOSBox or a real PC with instkit disks: disk1.img (label DEMO1) with the
# DOS build of the installer, its script, the uninstaller and the first
# part of the notebook package, and disk2.img (label DEMO2) with the rest;
# then checks them with instkit check. Beside them DISKSWAP.COM, which
# changes the image in DOSBox 0.74's drive A: at a key. Disk 1 also
# carries our PKUNZIP.COM, a stand-in that unpacks TUTORIAL.ZIP where no
# archiver is installed (DOSBox has none). Needs mtools.
# Usage: make-dos-disks.sh [BUILD_DIR [OUTPUT_DIR]]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-build}"
case "$build" in /*) ;; *) build="$here/../../$build" ;; esac
out="${2:-$(mktemp -d /tmp/dosdisks.XXXXXX)}"
mkdir -p "$out"
# The notebook package is split after 3000 bytes so that it spans the two
# diskettes, as a large product's would.
"$build/bin/instkit" disks -s 1.44m \
  --install "$build/dos/INSTALL.EXE" --uninstall "$build/dos/UNINSTAL.EXE" \
  --add "$build/dos/PKUNZIP.COM" \
  --package NOTES.PAK="$here/package" --first-part NOTES.PAK=3000 \
  -o "$out" "$here/disk1/INSTALL.CFG" "$here/disk1" "$here/disk2" >/dev/null
"$build/bin/instkit" check --strict --disks "$out/disk1.img" "$out/disk2.img" "$here/disk1/INSTALL.CFG" >/dev/null
rm -rf "$out/c"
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
