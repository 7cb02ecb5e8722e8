#!/bin/bash
# The layers as the compiler sees them: each library compiles with the
# include roots of itself and what it links (build/include/<target>), so a
# header of its own folder or below is found and one from above, from a
# back end or from a sibling is not.
#   check-include-roots.sh CXX BUILD_INCLUDE_DIR
set -u
cxx=$1
roots=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0

# compiles LIBRARY-ROOTS HEADER: 0 when the header is found.
compiles() {
  local header=$1; shift
  local flags=()
  for r in "$@"; do flags+=("-I$roots/$r"); done
  printf '#include "%s"\n' "$header" > "$scratch/t.cpp"
  "$cxx" -std=c++20 -fsyntax-only "${flags[@]}" "$scratch/t.cpp" 2>/dev/null
}

# expect LIBRARY "ok|refused" HEADER ROOTS...
expect() {
  local library=$1 want=$2 header=$3; shift 3
  if compiles "$header" "$@"; then got=ok; else got=refused; fi
  if [ "$got" != "$want" ]; then
    echo "$library: \"$header\" is $got, should be $want"
    failed=1
  fi
}

base=(install_base platform_api)
ui=(install_ui "${base[@]}")
copy=(install_copy "${ui[@]}" dcl)
sysedit=(install_sysedit "${ui[@]}")
core=(install_core "${copy[@]}" install_sysedit)

expect install_base ok install/base/state.h "${base[@]}"
expect install_base refused install/ui/ui.h "${base[@]}"
expect install_base refused platform/pc/machine.h "${base[@]}"
expect install_ui ok install/ui/ui.h "${ui[@]}"
expect install_ui refused install/copy/expand.h "${ui[@]}"
expect install_ui refused install/core/reader.h "${ui[@]}"
expect install_copy ok install/copy/expand.h "${copy[@]}"
expect install_copy refused install/sysedit/config_sys.h "${copy[@]}"
expect install_sysedit ok install/sysedit/config_sys.h "${sysedit[@]}"
expect install_sysedit refused install/copy/expand.h "${sysedit[@]}"
expect install_core ok install/core/reader.h "${core[@]}"
expect install_core refused install/install_main.h "${core[@]}"
expect install_core refused platform/pc/dos/dos_state.h "${core[@]}"
expect vgaprobe_core ok vgaprobe/svga.h vgaprobe_core platform_api
expect vgaprobe_core refused platform/pc/vga/vga_card.h vgaprobe_core platform_api
expect dcl refused platform/dos.h dcl
exit $failed
