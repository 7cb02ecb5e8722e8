#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are
# missing and we are root. Without root it only says what is missing.
set -u
# The 16-bit toolchain's conformance suite: csmith and its headers, LLVM's
# interpreter, GCC's torture tests.
cc86_pkgs=(binutils csmith libcsmith-dev llvm-14-runtime gcc-12-source)
pkgs=(cmake ninja-build g++ clang libgtest-dev libncurses-dev tmux unzip lhasa
      dosbox g++-multilib libstorm-dev dynamite console-setup-linux
      libclang-rt-14-dev libpng-dev attr imagemagick netpbm newlib-source mtools
      zip xvfb xdotool
      clang-14 llvm-14-dev llvm-14-tools)
missing=()
for p in "${pkgs[@]}" "${cc86_pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "missing Debian packages (install them as root): ${missing[*]}" >&2
  exit 0
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq || true
apt-get install -y -qq --no-install-recommends "${missing[@]}"
