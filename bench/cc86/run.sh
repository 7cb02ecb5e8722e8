#!/usr/bin/env bash
# run.sh BUILD: the 16-bit toolchain's benchmark (not a test).
# 1. Code size: every source of install/ to IR once (clang's msp430 front
#    end, -Os), then through llc86 (medium model) and through LLVM's own
#    MSP430 back end (llc-14); the bytes of code of both, summed. Goal: ours
#    at most 1.2 times the MSP430's.
# 2. Speed: the DCL decoder built by us (8086 real mode) expands a stream
#    ROUNDS times under DOSBox at fixed cycles; its BIOS ticks (no goal).
set -u
build=$(cd "$1" && pwd)
src=$(cd "$(dirname "$0")/../.." && pwd)
work=$build/bench/cc86
rounds=${DCL_ROUNDS:-40}
cycles=${DOSBOX_CYCLES:-20000}
rm -rf "$work" && mkdir -p "$work/ir" "$work/dos"
status=0

resource=$(clang-14 -print-resource-dir)
flags=(--target=msp430 -x c++ -std=c++20 -fno-exceptions -fno-rtti -fno-threadsafe-statics -ffreestanding
       -ffunction-sections -fdata-sections -nostdinc -isystem "$src/cc86/rt/include"
       -isystem "$resource/include" -D__CC86__ -D__CC86_MEDIUM__ -I"$src" -Os -w -S -emit-llvm)
code_bytes() {  # the sizes of an object's .text sections
  readelf -SW "$1" | sed 's/^ *\[ *[0-9]*\]//' | awk '$1 ~ /^\.text/ { s += strtonum("0x" $5) } END { print s + 0 }'
}
ours=0 theirs=0 files=0
for f in $(cd "$src" && find install -name '*.cpp' | sort); do
  b=$work/ir/$(tr / _ <<<"${f%.cpp}")
  if ! clang-14 "${flags[@]}" "$src/$f" -o "$b.ll" 2>"$b.err"; then
    echo "  $f: clang fails: $(grep -m1 error "$b.err")"
    status=1
    continue
  fi
  if ! timeout 300 "$build/bin/llc86" -mmodel=medium "$b.ll" -o "$b.s" 2>"$b.err" ||
     ! bash "$src/cc86/link/as86.sh" as "$b.s" "$b.o" -I"$src/cc86/rt" 2>>"$b.err"; then
    echo "  $f: llc86 fails: $(head -c 200 "$b.err")"
    status=1
    continue
  fi
  llc-14 -march=msp430 -filetype=obj "$b.ll" -o "$b.msp430.o" || { status=1; continue; }
  a=$(code_bytes "$b.o") m=$(code_bytes "$b.msp430.o")
  ours=$((ours + a)) theirs=$((theirs + m)) files=$((files + 1))
  printf '  %-40s %7d %7d\n' "$f" "$a" "$m"
done
ratio=$(awk -v a=$ours -v m=$theirs 'BEGIN { printf "%.3f", m ? a / m : 0 }')
echo "cc86 code size: $files sources of install/, llc86 (8086, medium) $ours bytes, llc-14 -march=msp430 $theirs bytes: ratio $ratio (goal 1.2 or less)"
awk -v r="$ratio" 'BEGIN { exit !(r > 0 && r <= 1.2) }' || { echo "  goal missed"; status=1; }

"$build/bin/cc86_dcl_fixtures" "$work" "$src/examples/demo/disk1/STARNOTE.PCX" >/dev/null || exit 1
cp "$work/F01.DCL" "$work/dos/S.DCL"
cp "$build/bench/DCLT16.COM" "$work/dos/" || exit 1
printf 'DCLT16.COM S.DCL %s > O16.TXT\r\n' "$rounds" > "$work/dos/RUN.BAT"
DOSBOX_TIMEOUT=600 bash "$src/cc86/conformance/dosbox-run.sh" "$work/dos" "fixed $cycles" || exit 1
t16=$(awk '/^ticks/ { print $2 }' "$work/dos/O16.TXT")
if [ -z "$t16" ]; then
  echo "cc86 DCL speed: no timing ($(tr -d '\r' < "$work/dos/O16.TXT"))"
  exit 1
fi
echo "cc86 DCL speed: STARNOTE.PCX x $rounds under DOSBox at fixed $cycles cycles: 8086 build $t16 ticks"
exit $status
