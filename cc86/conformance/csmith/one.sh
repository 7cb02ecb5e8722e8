#!/usr/bin/env bash
# one.sh ENV WORK SEED: one random program of csmith for the 16-bit
# target, its reference checksum and its DOS build. Writes WORK/SEED.state:
#   ready FILE        the DOS program FILE (in WORK/dos) and WORK/SEED.ref
#   skip REASON       no test (the reference cannot run it faithfully or in time)
#   fail REASON       our toolchain failed on it
set -u
env=$1 work=$2 seed=$3
here=$(cd "$(dirname "$0")" && pwd)
driver=$here/../../link/cc86.sh
base=$work/s$seed
state=$work/$seed.state
model=tiny
[ $((seed % 2)) -eq 1 ] && model=medium
csmith --seed "$seed" --no-argc --no-pointers --no-bitfields --max-funcs 8 -o "$base.c" >/dev/null 2>&1 ||
  { echo "skip csmith failed" > "$state"; exit 0; }
# The checksum goes out through the prelude's putchar loop.
sed -i 's/platform_main_end(crc32_context ^ 0xFFFFFFFFUL, print_hash_value);/cc86_checksum(crc32_context ^ 0xFFFFFFFFUL);/' "$base.c"
# CSMITH_HASH_VALUES=1: a checksum after each variable, to find where a
# failing program goes wrong.
[ "${CSMITH_HASH_VALUES:-0}" = 1 ] && sed -i 's/int print_hash_value = 0;/int print_hash_value = 1;/' "$base.c"
if ! out=$(timeout 300 bash "$driver" "$env" compile $model "$base.c" "$base.o" -w -isystem /usr/include/csmith \
             -include "$here/prelude.h" 2>&1); then
  if [ ! -s "$base.ll" ]; then echo "skip clang refuses it" > "$state"; exit 0; fi
  echo "fail compile: $(head -c 300 <<<"$out" | tr '\n' ' ')" > "$state"
  exit 0
fi
# The interpreter keeps a pointer in memory in 8 bytes, not the IR's 2:
# only IR that never loads, stores or converts a pointer is run by it.
if grep -qE 'ptrtoint|inttoptr|alloca [^,]*\*|^\s*store\s+(volatile\s+)?[^,]*\*\s|load\s+(volatile\s+)?[^,]*\*,|^@[^=]*= [^"]*(global|constant) [^"]*\*' "$base.ll"; then
  echo "skip pointers in memory" > "$state"
  exit 0
fi
# Nor may it call anything outside itself but putchar: the interpreter
# would call the host's C library with the host's types.
if grep -E '^declare' "$base.ll" | grep -qvE '@putchar\(|@llvm\.'; then
  echo "skip calls the C library" > "$state"
  exit 0
fi
timeout "${CSMITH_REFERENCE_SECONDS:-20}" lli-14 --jit-kind=mcjit --force-interpreter "$base.ll" > "$base.ref" 2>/dev/null
if [ $? -ne 0 ] || ! grep -q '^checksum = ' "$base.ref"; then
  echo "skip reference too slow or failed" > "$state"
  exit 0
fi
ext=COM
[ $model = medium ] && ext=EXE
name=C$seed.$ext
if ! out=$(bash "$driver" "$env" link $model "$work/dos/$name" "$base.o" 2>&1); then
  # Too big for one segment: the same program as a medium one.
  if [ $model = tiny ] && grep -q 'does not fit one 64 KB segment' <<<"$out"; then
    name=C$seed.EXE
    out=$(timeout 300 bash "$driver" "$env" compile medium "$base.c" "$base.o" -w -isystem /usr/include/csmith \
            -include "$here/prelude.h" 2>&1 && bash "$driver" "$env" link medium "$work/dos/$name" "$base.o" 2>&1) || {
      echo "fail link: $(head -c 300 <<<"$out" | tr '\n' ' ')" > "$state"
      exit 0
    }
  else
    echo "fail link: $(head -c 300 <<<"$out" | tr '\n' ' ')" > "$state"
    exit 0
  fi
fi
echo "ready $name" > "$state"
