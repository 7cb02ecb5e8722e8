#!/usr/bin/env bash
# run.sh ENV WORK: what the medium model's link must get right, in one
# program under DOSBox: an inline function (a comdat group) that makes far
# calls, compiled into two sources so that the linker drops one copy; a
# static constructor; functions nothing calls, which the link leaves out.
set -u
env=$1 work=$2
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work/dos"
cat > "$work/shared.h" <<'SRC'
int twice(int v);
inline int via_inline(int v) { return twice(v) + twice(1); }
int from_a(int v);
int from_b(int v);
SRC
cat > "$work/a.cpp" <<'SRC'
#include "shared.h"
int from_a(int v) { return via_inline(v); }
int never_called_a(int v) { return twice(v) * 7 + 1234; }
SRC
cat > "$work/b.cpp" <<'SRC'
#include "shared.h"
int twice(int v) { return v * 2; }
int from_b(int v) { return via_inline(v + 1); }
int never_called_b(int v) { return twice(v) * 9 + 4321; }
SRC
cat > "$work/main.cpp" <<'SRC'
#include <stdio.h>
#include "shared.h"
struct Seeded {
  int value;
  Seeded() : value(from_b(20)) {}
};
Seeded seeded;
extern "C" int main(int, char**) {
  printf("a %d b %d seeded %d\n", from_a(10), from_b(10), seeded.value);
  return 0;
}
SRC
driver=$here/../../link/cc86.sh
for s in a b main; do
  bash "$driver" "$env" compile medium "$work/$s.cpp" "$work/$s.o" -I"$work" || exit 1
done
bash "$driver" "$env" link medium "$work/dos/LINK.EXE" "$work/a.o" "$work/b.o" "$work/main.o" || exit 1
if nm "$work/dos/LINK.elf" | grep -q never_called; then
  echo "FAIL: functions nothing calls are linked in"
  exit 1
fi
printf 'LINK.EXE > LINK.OUT\r\n' > "$work/dos/RUN.BAT"
bash "$here/../dosbox-run.sh" "$work/dos" || exit 1
got=$(tr -d '\r' < "$work/dos/LINK.OUT")
want="a 22 b 24 seeded 44"
echo "DOS: $got, expected: $want"
[ "$got" = "$want" ]
