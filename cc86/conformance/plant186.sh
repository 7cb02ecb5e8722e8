#!/usr/bin/env bash
# plant186.sh ENV WORKDIR: a 186 (or later) instruction planted in an
# assembly source, in C through inline assembly, or behind a directive
# that asks for another processor must stop the build; the same sources
# without it build.
set -u
env=$1 work=$2
driver=$(dirname "$0")/../link/cc86.sh
. "$(dirname "$0")/xfail.sh"
mkdir -p "$work"
fails=0
check() {  # name, source text, suffix, expected: ok|fail, message
  local name=$1 text=$2 suffix=$3 want=$4 message=${5:-}
  printf '%s\n' "$text" > "$work/$name.$suffix"
  if out=$(bash "$driver" "$env" compile tiny "$work/$name.$suffix" "$work/$name.o" 2>&1); then got=ok; else got=fail; fi
  local why
  why=$(xfail_reason plant186 "$name")
  if [ "$got" != "$want" ] || { [ -n "$message" ] && ! grep -q -- "$message" <<<"$out"; }; then
    if [ -n "$why" ]; then
      echo "XFAIL $name: $why"
    else
      echo "FAIL $name: wanted $want${message:+ ($message)}, got $got: $(head -c 2000 <<<"$out")"
      fails=$((fails + 1))
    fi
  else
    echo "ok   $name: $got${why:+ (XPASS: listed in expected-failures.txt)}"
  fi
}
check plain_s   'f: shl $1, %ax
    ret' s ok
check push_imm  'f: push $1
    ret' s fail "Error: .*push"
check shl_imm   'f: shl $2, %ax
    ret' s fail "Error: .*shl"
check arch_386  '.arch i386
f: movzx %al, %ax
    ret' s fail "only 8086 code"
check plain_c   'int f(int a) { return a << 1; }' c ok
check inline_c  'int f(int a) { __asm__ volatile ("push $1\n\tpop %%ax" ::: "memory"); return a; }' c fail "Error: .*push"
check enter_c   'void f(void) { __asm__ volatile ("enter $4, $0\n\tleave"); }' c fail "Error: .*enter"
[ $fails -eq 0 ]
