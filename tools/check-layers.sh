#!/bin/bash
# The layering the build relies on, checked on the sources:
#  - the programs and their libraries (install/, vgaprobe/, dcl/, and
#    uninstall/ when present) include only the C and C++ standard headers,
#    the platform API (platform/*.h) and their own folders; never a back end
#    (platform/pc, platform/dos) or a host header (POSIX, Linux, ncurses);
#  - inside install/ each folder includes only itself and the folders of
#    the libraries it links.
# Prints each offending line and exits 1; quiet and 0 when all is well.
set -u
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2

# The standard headers a freestanding-minded DOS program may use.
standard='assert|ctype|errno|float|inttypes|limits|math|setjmp|stdarg|stdbool|stddef|stdint|stdio|stdlib|string|time|wchar'
standard+='|algorithm|array|cassert|cctype|cerrno|cinttypes|climits|cmath|cstdarg|cstddef|cstdint|cstdio|cstdlib|cstring'
standard+='|initializer_list|iterator|limits|memory|new|numeric|optional|string|string_view|type_traits|utility|vector'

# Which install folders each one may include (itself included): the
# folders of the libraries it links, directly or through others, as the
# target_link_libraries lines of install/ give them (docs/STYLE.md draws
# the order).
declare -A links=()
for list in install/CMakeLists.txt install/*/CMakeLists.txt; do
  while read -r target deps; do
    links[$target]=$deps
  done < <(sed -n 's/^target_link_libraries(install_\([a-z]*\) PUBLIC \(.*\))$/\1 \2/p' "$list")
done
folder_of() { [[ $1 == lib ]] && echo . || echo "$1"; }
declare -A allowed=()
for target in "${!links[@]}"; do
  seen=" $target " queue=($target)
  while ((${#queue[@]})); do
    next=${queue[0]} queue=("${queue[@]:1}")
    for dep in ${links[$next]:-}; do
      dep=${dep#install_}
      [[ -n ${links[$dep]+x} && $seen != *" $dep "* ]] && seen+="$dep " && queue+=("$dep")
    done
  done
  folders=
  for t in $seen; do folders+="$(folder_of "$t") "; done
  allowed[$(folder_of "$target")]=$folders
done

failed=0
complain() { echo "$1: $2"; failed=1; }

programs=()
for d in install vgaprobe dcl uninstall; do [ -d "$d" ] && programs+=("$d"); done

while IFS= read -r -d '' file; do
  while IFS= read -r line; do
    text=${line#*:}
    if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^>]+)\> ]]; then
      header=${BASH_REMATCH[1]}
      name=${header%.h}
      if [[ $header == */* || ! $name =~ ^($standard)$ ]]; then
        complain "$file:${line%%:*}" "host or non-standard header <$header>"
      fi
    elif [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
      header=${BASH_REMATCH[1]}
      case $header in
        # The real-DOS entry of a program is built by the DOS tool chain with
        # its back end; that file alone may name it.
        platform/dos/entry.h) [[ $file == */dos_main.cpp ]] || complain "$file:${line%%:*}" "back-end header \"$header\"" ;;
        platform/pc/*|platform/dos/*) complain "$file:${line%%:*}" "back-end header \"$header\"" ;;
        platform/*/*) complain "$file:${line%%:*}" "not a platform API header \"$header\"" ;;
        platform/*) ;;
        install/*)
          if [[ $file == install/* ]]; then
            from=$(dirname "${file#install/}"); from=${from%%/*}
            to=$(dirname "${header#install/}"); to=${to%%/*}
            if [[ " ${allowed[$from]:-} " != *" $to "* ]]; then
              complain "$file:${line%%:*}" "install/$from may not include \"$header\""
            fi
          elif [[ $file != uninstall/* ]]; then
            complain "$file:${line%%:*}" "\"$header\" is not part of this program"
          fi ;;
      esac
    fi
  done < <(grep -n '#[[:space:]]*include' "$file")
done < <(find "${programs[@]}" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0)
exit $failed
