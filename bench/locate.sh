#!/bin/bash
# LOCATE: install looks for a file that is nowhere on a disk of 4,000
# directories and 15,000 files, against find -iname on the same tree.
#   locate.sh BUILD_DIR [ROUNDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/bench_lib.sh"
build=$(cd "$1" && pwd)
rounds=${2:-7}
work=$(mktemp -d "${TMPDIR:-/tmp}/bench-locate.XXXXXX")
trap 'rm -rf "$work"' EXIT

# 20 directories of 199 subdirectories each, 15,000 small files spread over them.
mkdir -p "$work/a" "$work/c"
(cd "$work/c" && for t in $(seq -w 1 20); do
  for s in $(seq -w 1 199); do echo "T$t/S$s"; done
done | xargs mkdir -p)
(cd "$work/c" && n=0 && for d in T*/S*; do
  k=$(( n % 4 == 0 ? 3 : 4 ))
  for ((i = 0; i < k && n < 15000; i++)); do echo "$d/F$n.TXT"; n=$((n + 1)); done
done | xargs touch)
cp "$build/bin/install" "$work/a/INSTALL.EXE"
: > "$work/keys"

locate_script() {  # the file name to look for
  printf 'DEFAULTDIR C:\\APP NOASKDRIVE NOASKDIR\r\nIF LOCATE (%s,C)\r\nDEFAULTDIR $LOCATEDIR$\\ZZFOUND NOASKDRIVE NOASKDIR\r\nENDIF\r\n' "$1" > "$work/a/INSTALL.CFG"
}
run_install() {
  "$build/bin/dosrun" --mount A "$work/a" --mount C "$work/c" --keys "$work/keys" A:\\INSTALL.EXE >/dev/null
}
run_find() { find "$work/c" -iname NOWHERE.EXE > "$work/found"; }
none() { :; }

# Both give the same answer: for a file that is there, and for one that is not.
locate_script F14321.TXT
run_install
want=$(dirname "$(find "$work/c" -iname F14321.TXT)")
[ -d "$want/ZZFOUND" ] || { echo "locate: install did not find what find finds ($want)" >&2; exit 1; }
rm -r "$want/ZZFOUND"

locate_script NOWHERE.EXE
pair_rounds "$rounds" none run_install none run_find
[ ! -s "$work/found" ] && [ -z "$(find "$work/c" -name ZZFOUND)" ] || { echo "locate: answers differ" >&2; exit 1; }
report "LOCATE over 4,000 dirs, 15,000 files" install "find -iname" 1.5
