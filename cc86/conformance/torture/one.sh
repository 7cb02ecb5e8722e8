#!/usr/bin/env bash
# one.sh ENV WORK INDEX TEST.c: builds one execute test of GCC's torture
# suite for DOS (even INDEX tiny, odd medium). Writes WORK/INDEX.state:
#   ready FILE             the DOS program (in WORK/dos)
#   excluded GROUP DETAIL  a group of excluded-groups.txt decided by the build
#   fail DETAIL            our toolchain failed on it
set -u
env=$1 work=$2 index=$3 src=$4
here=$(cd "$(dirname "$0")" && pwd)
driver=$here/../../link/cc86.sh
state=$work/$index.state
model=tiny ext=COM
[ $((index % 2)) -eq 1 ] && model=medium ext=EXE
name=T$index.$ext
obj=$work/obj/$index.o
# The options the test asks GCC for that change what C means.
opts=()
for o in $(grep -h 'dg-\(additional-\)\?options' "$src" | tr -d '"{}'); do
  case $o in -fwrapv|-fno-strict-aliasing|-fgnu89-inline|-std=*|-fsigned-char|-funsigned-char|-fno-inline|-fno-common) opts+=("$o") ;; esac
done
# What GCC's harness gives a target of small stacks (dg-add-options stack_size).
grep -q 'dg-add-options stack_size' "$src" && opts+=(-DSTACK_SIZE=4096)
if ! out=$(timeout "${TORTURE_COMPILE_SECONDS:-60}" bash "$driver" "$env" compile $model "$src" "$obj" -w -fno-builtin-abort "${opts[@]}" 2>&1); then
  if [ ! -s "${obj%.o}.ll" ]; then
    echo "excluded clang-refuses $(grep -m1 -o 'error: .*' <<<"$out" | head -c 150)" > "$state"
  else
    echo "fail compile: $(grep -m1 -E 'LLVM ERROR|llc86:|Error:|error:|Terminated' <<<"$out" | head -c 200)" > "$state"
  fi
  exit 0
fi
if ! out=$(bash "$driver" "$env" link $model "$work/dos/$name" "$obj" 2>&1); then
  missing=$(grep -o "undefined reference to \`[^']*'" <<<"$out" | sed "s/.*\`//; s/'//" | sort -u | tr '\n' ' ')
  if [ -n "$missing" ] && ! grep -qE '(^| )__' <<<" $missing"; then
    echo "excluded no-libc-function $missing" > "$state"
  else
    echo "fail link: $(grep -m1 -E 'undefined|elf2mz|error' <<<"$out" | head -c 200)" > "$state"
  fi
  exit 0
fi
echo "ready $name" > "$state"
