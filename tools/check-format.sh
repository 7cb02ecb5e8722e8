#!/usr/bin/env bash
# Fails when a C or C++ source of the tree differs from what clang-format
# makes of it with the tree's .clang-format (run `clang-format-14 -i` on
# the files it names).
set -u
root=$1
cd "$root" || exit 2
command -v clang-format-14 >/dev/null || { echo "check-format: clang-format-14 is missing (Debian package clang-format-14)" >&2; exit 1; }
if [ -d .git ] || git rev-parse --git-dir >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c')
else
  mapfile -t files < <(find . -path ./build\* -prune -o \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print)
fi
bad=$(clang-format-14 --dry-run "${files[@]}" 2>&1 | grep -o '^[^:]*:[0-9]*:[0-9]*: warning' | cut -d: -f1 | sort -u)
if [ -n "$bad" ]; then
  echo "not formatted:" >&2
  echo "$bad" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files formatted"
