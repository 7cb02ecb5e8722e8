#!/usr/bin/env bash
# as86.sh AS SOURCE.s OBJECT.o [AS OPTIONS...]: assembles one source of the 16-bit
# toolchain behind the 8086 prelude. A source that chooses another
# instruction set itself is refused: only ".arch i8086" may stand in it.
set -eu
as=$1 src=$2 obj=$3
shift 3
here=$(dirname "$0")
if bad=$(grep -nE '^[[:space:]]*\.(arch[[:space:]]+([^i[:space:]]|i[^8]|i8[^0]|i80[^8]|i808[^6])|code32|code64|code16gcc)' "$src"); then
  echo "$src: only 8086 code is allowed here: $bad" >&2
  exit 1
fi
exec "$as" --32 "$@" -o "$obj" "$here/i8086.s" "$src"
