#!/usr/bin/env bash
# Whole-process comparisons of tessarine-cli scan and icon with peer tools, in one hyperfine
# run:
#   - `scan --recursive` over Wine's x86_64-windows folder (about 660 modules) against a
#     shell loop of icoutils' `wrestool -l` over the same module files (a listing of each
#     module's resources, the nearest peer of a scan);
#   - `icon notepad.exe -o n.png --size 48` against tessarine-thumbnailer -s 48 and against
#     icoextract (Debian's Python extractor, writing the .ico) followed by ImageMagick's
#     conversion of its 48-pixel frame to PNG.
# Usage: bash bench/icon_scan_comparison.sh [BUILD_DIR]   (default: build)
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
for tool in hyperfine wrestool icoextract convert; do
  command -v "$tool" >/dev/null || { echo "$tool not found (bash scripts/setup.sh installs it)" >&2; exit 1; }
done

# The same files for both sides of the scan comparison: what the scan takes from the folder.
"$cli" scan --recursive "$wine" | python3 -c '
import json, sys
for line in sys.stdin:
    print(json.loads(line)["path"])' > "$work/modules.txt"
echo "scan: $(wc -l < "$work/modules.txt") files" >&2

cat > "$work/wrestool_loop.sh" <<LOOP
while IFS= read -r m; do wrestool -l "\$m"; done < "$work/modules.txt" > /dev/null 2>&1
LOOP
# icoextract writes the application icon as .ico; ImageMagick converts its first 48-pixel
# frame (found once here, so the peer's timed run does no search of its own).
icoextract "$wine/notepad.exe" "$work/peer.ico"
frame=$(identify -format '%w %p\n' "$work/peer.ico" | awk '$1 == 48 {print $2; exit}')
cat > "$work/icoextract_convert.sh" <<PEER
icoextract "$wine/notepad.exe" "$work/peer.ico" && convert "$work/peer.ico[$frame]" "$work/peer.png"
PEER

hyperfine --warmup 2 --runs 10 --export-markdown "$work/results.md" \
  -n "tessarine-cli scan --recursive (wine x86_64-windows)" "'$cli' scan --recursive '$wine' > /dev/null" \
  -n "wrestool -l loop (same files)" "bash '$work/wrestool_loop.sh'" \
  -n "tessarine-cli icon notepad.exe -o n.png --size 48" "'$cli' icon '$wine/notepad.exe' -o '$work/n.png' --size 48" \
  -n "tessarine-thumbnailer -s 48 notepad.exe" "'$thumb' -s 48 '$wine/notepad.exe' '$work/t.png'" \
  -n "icoextract + convert to PNG (notepad.exe, 48)" "bash '$work/icoextract_convert.sh'" \
  >/dev/null
cat "$work/results.md"
file "$work/n.png" "$work/t.png" "$work/peer.png" >&2
