#!/usr/bin/env bash
# The 16-bit toolchain's driver, for the build and for tests that compile
# programs of their own.
#   cc86.sh ENV compile tiny|medium SOURCE OBJECT [CLANG OPTIONS...]
#   cc86.sh ENV link tiny|medium OUTPUT [--stack BYTES] OBJECT|ARCHIVE...
# ENV names the tools (written by the build: cc86-env.sh). C and C++ go
# through clang's msp430 front end (int 16, long 32, pointers 16) to LLVM
# IR, llc86 makes 8086 assembly of it, and every assembly source is
# assembled behind the 8086-only prelude. A medium program's code
# segments are packed into a linker script of its own; elf2mz makes the
# DOS image of what ld links.
set -euo pipefail
. "$1"
what=$2 model=$3
case $model in tiny|medium) ;; *) echo "cc86.sh: model $model is neither tiny nor medium" >&2; exit 2 ;; esac
asflags=(-I"$CC86_SRC/rt")
[ "$model" = medium ] && asflags+=(--defsym MEDIUM=1)

if [ "$what" = compile ]; then
  src=$4 obj=$5
  shift 5
  base=${obj%.o}
  case $src in
    *.s)
      exec bash "$CC86_SRC/link/as86.sh" "$CC86_AS" "$src" "$obj" "${asflags[@]}" ;;
    *.S)
      "$CC86_CLANG" -E -P -x assembler-with-cpp "$@" "$src" -o "$base.i.s"
      exec bash "$CC86_SRC/link/as86.sh" "$CC86_AS" "$base.i.s" "$obj" "${asflags[@]}" ;;
    # C hosted, so that a main that ends without a return returns 0; the
    # library's functions stay ordinary calls either way.
    *.c) lang=(-x c -std=gnu11 -fno-builtin) ;;
    *.cpp|*.cc) lang=(-x c++ -std=c++20 -ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-use-cxa-atexit) ;;
    *) echo "cc86.sh: $src: no rule for this kind of source" >&2; exit 2 ;;
  esac
  "$CC86_CLANG" --target=msp430 "${lang[@]}" -ffunction-sections -fdata-sections \
    -nostdinc -isystem "$CC86_SRC/rt/include" -isystem "$CC86_CLANG_INCLUDE" \
    -D__CC86__ -D__CC86_$(echo "$model" | tr a-z A-Z)__ -Os "$@" \
    -MD -MF "$obj.d" -MT "$obj" -S -emit-llvm "$src" -o "$base.ll"
  "$CC86_LLC" $CC86_LLC_FLAGS -mmodel="$model" "$base.ll" -o "$base.s"
  exec bash "$CC86_SRC/link/as86.sh" "$CC86_AS" "$base.s" "$obj"
fi

if [ "$what" = link ]; then
  out=$4
  shift 4
  conv=()
  if [ "${1:-}" = --stack ]; then conv=(--stack "$2"); shift 2; fi
  base=${out%.*}
  crt0=$CC86_RT_DIR/crt0-$model.o
  lib=$CC86_RT_DIR/libcc86-$model.a
  ldflags=(-m elf_i386 --emit-relocs --no-warn-rwx-segments -z noexecstack -nostdlib)
  if [ "$model" = tiny ]; then
    "$CC86_LD" "${ldflags[@]}" --gc-sections -T "$CC86_SRC/link/tiny.ld" "$crt0" "$@" "$lib" -o "$base.elf"
    exec "$CC86_ELF2MZ" com "$base.elf" "$out" "${conv[@]}"
  fi
  "$CC86_ELF2MZ" script "$base.ld" "$crt0" "$@" "$lib"
  "$CC86_LD" "${ldflags[@]}" --gc-sections -T "$base.ld" "$crt0" "$@" "$lib" -o "$base.elf"
  exec "$CC86_ELF2MZ" exe "$base.elf" "$out" "${conv[@]}"
fi
echo "cc86.sh: $what: neither compile nor link" >&2
exit 2
