#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are
# missing and we are root (without root it only says what is missing), and
# the npm packages of tools/npm/package.json, pinned, into each build tree
# given as an argument (default: build), never globally.
set -u
builds=("$@")
[ ${#builds[@]} -eq 0 ] && builds=(build)
# The 16-bit toolchain's conformance suite: csmith and its headers, LLVM's
# interpreter, GCC's torture tests.
cc86_pkgs=(binutils csmith libcsmith-dev llvm-14-runtime gcc-12-source)
pkgs=(cmake ninja-build g++ clang libgtest-dev libncurses-dev tmux unzip lhasa
      dosbox g++-multilib libstorm-dev dynamite console-setup-linux
      libclang-rt-14-dev libpng-dev attr imagemagick netpbm mtools
      zip xvfb xdotool dosfstools nodejs
      clang-14 llvm-14-dev llvm-14-tools clang-format-14)
missing=()
for p in "${pkgs[@]}" "${cc86_pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Debian's npm, where the machine's nodejs does not bring its own.
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -ne 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing Debian packages (install them as root): ${missing[*]}" >&2
  else
    echo "installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq || true
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
fi

# DOSBox-X for the DOS tests: the package `emulators` in BUILD/npm.
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v npm >/dev/null; then
  echo "npm is missing: the DOSBox-X tests will fail" >&2
  exit 0
fi
for build in "${builds[@]}"; do
  npmdir="$build/npm"
  if ! cmp -s "$here/npm/package.json" "$npmdir/package.json" || [ ! -d "$npmdir/node_modules/emulators" ]; then
    mkdir -p "$npmdir"
    cp "$here/npm/package.json" "$npmdir/package.json"
    (cd "$npmdir" && npm install --no-audit --no-fund --no-package-lock --silent) ||
      echo "npm install in $npmdir failed: the DOSBox-X tests will fail" >&2
  fi
done
exit 0
