#!/bin/bash
# Plain copies: install through dosrun puts a product of 2,000 files
# (200 MB by default) on C:, against cp -rp of the same tree.
#   install_copy.sh BUILD_DIR [ROUNDS] [MB]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/bench_lib.sh"
build=$(cd "$1" && pwd)
rounds=${2:-5}
mb=${3:-200}
work=$(mktemp -d "${TMPDIR:-/tmp}/bench-copy.XXXXXX")
trap 'rm -rf "$work"' EXIT

# 20 directories of 100 files, of sizes spread around the mean.
mkdir -p "$work/a/SRC" "$work/c" "$work/cp"
per=$((mb * 1024 * 1024 / 2000))
script=$'DEFAULTDIR C:\\APP NOASKDRIVE NOASKDIR\r\n'
for d in $(seq -w 1 20); do
  mkdir "$work/a/SRC/D$d"
  for f in $(seq -w 1 100); do
    size=$((per / 2 + (10#$f * 7919 % 100) * per / 100))
    head -c $size /dev/urandom > "$work/a/SRC/D$d/F$f.DAT"
  done
  script+="FILE \"D$d\\*.*\" SOURCE=\"SRC\\D$d\""$'\r\n'
done
printf '%s' "$script" > "$work/a/INSTALL.CFG"
cp "$build/bin/install" "$work/a/INSTALL.EXE"
: > "$work/keys"

prep_install() { rm -rf "$work/c/APP"; }
run_install() {
  "$build/bin/dosrun" --mount A "$work/a" --mount C "$work/c" --keys "$work/keys" A:\\INSTALL.EXE >/dev/null
}
prep_cp() { rm -rf "$work/cp/APP"; }
run_cp() { cp -rp "$work/a/SRC" "$work/cp/APP"; }

pair_rounds "$rounds" prep_install run_install prep_cp run_cp
diff -r "$work/c/APP" "$work/cp/APP" >/dev/null || { echo "install_copy: installed tree differs from cp's" >&2; exit 1; }
report "install of $mb MB in 2,000 files" install "cp -rp" 1.5
