#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the tools need, skipping those present.
# xvfb and xdotool run the program under a display of its own with real X events (the
# X11 tests, scripts/screenshots.sh). libwine brings the real modules the system tests read,
# icoutils the peer extractor they compare with, hyperfine the whole-process comparison in
# bench/peer_comparison.sh.
# The packaging tests use the desktop's validators (desktop-file-utils, appstream),
# bash-completion, man-db and dpkg-dev (dpkg-shlibdeps for cpack's dependencies).
# Safe to run again: it only calls apt-get when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev
  libpng-dev zlib1g-dev libjpeg-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
  clang libclang-rt-14-dev llvm-14
  imagemagick xvfb xauth xdotool
  libwine icoutils hyperfine
  nlohmann-json3-dev parallel icoextract
  desktop-file-utils appstream bash-completion man-db dpkg-dev file
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
