#!/bin/bash
# Plain copies: install through dosrun puts a product of 2,000 files on C:,
# against cp -rp of the same tree. The install loop ends in a pause of a
# quarter second, meant to be there: the product is large enough (4 GB by
# default) that the pause is under a tenth of the install's time.
#   install_copy.sh BUILD_DIR [ROUNDS] [MB]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/bench_lib.sh"
build=$(cd "$1" && pwd)
rounds=${2:-9}
mb=${3:-4000}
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

# Each side starts with the disk written back: the other side's writes
# are not paid for by this one.
prep_install() { rm -rf "$work/c/APP"; sync; }
run_install() {
  "$build/bin/dosrun" --mount A "$work/a" --mount C "$work/c" --keys "$work/keys" A:\\INSTALL.EXE >/dev/null
}
prep_cp() { rm -rf "$work/cp/APP"; sync; }
run_cp() { cp -rp "$work/a/SRC" "$work/cp/APP"; }

pair_rounds "$rounds" prep_install run_install prep_cp run_cp
diff -r "$work/c/APP" "$work/cp/APP" >/dev/null || { echo "install_copy: installed tree differs from cp's" >&2; exit 1; }
report "install of $mb MB in 2,000 files" install "cp -rp" 1.2
awk -v a="$MEDIAN_A" 'BEGIN { printf "  (the closing pause of 0.25 s is %.0f %% of the install time)\n", 25e6 / a }'
