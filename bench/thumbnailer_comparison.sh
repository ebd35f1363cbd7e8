#!/usr/bin/env bash
# Whole-process comparison of tessarine-thumbnailer with Debian's icoextract (a Python
# thumbnailer's extraction step; it writes the .ico and makes no PNG) on Wine's notepad.exe,
# winemine.exe and shell32.dll: times from one hyperfine run, then the peak memory of each
# command from /usr/bin/time -v (maximum resident set size over 5 runs).
# Usage: bash bench/thumbnailer_comparison.sh [BUILD_DIR]   (default: build)
# icoextract is optional (scripts/setup.sh does not install it): without it only
# tessarine-thumbnailer is measured.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
thumb=$(realpath "$build/bin/tessarine-thumbnailer")
wine=${TESS_WINE_MODULES:-/usr/lib/x86_64-linux-gnu/wine/x86_64-windows}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

modules=()
for m in notepad.exe winemine.exe shell32.dll; do
  [ -r "$wine/$m" ] && modules+=("$wine/$m")
done
if ((${#modules[@]} == 0)); then
  echo "Wine's modules are not installed in $wine" >&2
  exit 1
fi
peer=$(command -v icoextract || true)

commands=()
for m in "${modules[@]}"; do
  name=$(basename "$m")
  commands+=(-n "tessarine-thumbnailer -s 256 $name" "'$thumb' -s 256 '$m' '$work/$name.png'")
  if [ -n "$peer" ]; then
    commands+=(-n "icoextract $name" "'$peer' '$m' '$work/$name.ico'")
  fi
done
hyperfine -N --warmup 3 --runs 30 --export-markdown "$work/results.md" "${commands[@]}" >/dev/null
cat "$work/results.md"

echo
echo "| Command | Peak memory (KiB, max of 5 runs) |"
echo "|:---|---:|"
peak() {
  local max=0 kb
  for _ in 1 2 3 4 5; do
    kb=$( (/usr/bin/time -v "$@" 2>&1 >/dev/null) | awk -F': ' '/Maximum resident/ {print $2}')
    ((kb > max)) && max=$kb
  done
  echo "$max"
}
for m in "${modules[@]}"; do
  name=$(basename "$m")
  echo "| tessarine-thumbnailer -s 256 $name | $(peak "$thumb" -s 256 "$m" "$work/$name.png") |"
  if [ -n "$peer" ]; then
    echo "| icoextract $name | $(peak "$peer" "$m" "$work/$name.ico") |"
  fi
done
