#!/usr/bin/env bash
# Whole-process figures on modules carrying a large appended payload: Wine's notepad.exe,
# bare and padded to 3 GB with `truncate -s` (sparse: no disk taken), and Wine's
# shell32.dll. `tessarine-cli stats`, `tessarine-cli save-group-icons` and
# `tessarine-thumbnailer -s 256` on each, against icoextract (Python + pefile) on the padded
# file: times from one hyperfine run, then the peak memory of each command from
# /usr/bin/time -v (maximum resident set size over 5 runs).
# Usage: bash bench/large_module_comparison.sh [BUILD_DIR]   (default: build)
# icoextract is optional (scripts/setup.sh does not install it).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cli=$(realpath "$build/bin/tessarine-cli")
thumb=$(realpath "$build/bin/tessarine-thumbnailer")
wine=${TESS_WINE_MODULES:-/usr/lib/x86_64-linux-gnu/wine/x86_64-windows}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ ! -r "$wine/notepad.exe" ]; then
  echo "Wine's modules are not installed in $wine" >&2
  exit 1
fi
mkdir -p "$work/bare" "$work/padded"
cp "$wine/notepad.exe" "$work/bare/notepad.exe"
cp "$wine/notepad.exe" "$work/padded/notepad.exe"
truncate -s 3G "$work/padded/notepad.exe"
modules=("$work/bare/notepad.exe" "$work/padded/notepad.exe")
[ -r "$wine/shell32.dll" ] && modules+=("$wine/shell32.dll")
peer=$(command -v icoextract || true)

label() { case "$1" in */padded/*) echo "notepad.exe padded to 3 GB" ;; */bare/*) echo "notepad.exe" ;; *) basename "$1" ;; esac; }
commands=()
for m in "${modules[@]}"; do
  name=$(label "$m")
  commands+=(-n "stats, $name" "'$cli' stats '$m'")
  commands+=(-n "save-group-icons, $name" "'$cli' save-group-icons '$m' --root '$work/out' --quiet")
  commands+=(-n "thumbnailer -s 256, $name" "'$thumb' -s 256 '$m' '$work/t.png'")
done
if [ -n "$peer" ]; then
  commands+=(-n "icoextract, notepad.exe padded to 3 GB" "'$peer' '$work/padded/notepad.exe' '$work/i.ico'")
fi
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
  name=$(label "$m")
  echo "| stats, $name | $(peak "$cli" stats "$m") |"
  echo "| save-group-icons, $name | $(peak "$cli" save-group-icons "$m" --root "$work/out" --quiet) |"
  echo "| thumbnailer -s 256, $name | $(peak "$thumb" -s 256 "$m" "$work/t.png") |"
done
if [ -n "$peer" ]; then
  echo "| icoextract, notepad.exe padded to 3 GB | $(peak "$peer" "$work/padded/notepad.exe" "$work/i.ico") |"
fi
