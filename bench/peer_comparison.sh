#!/usr/bin/env bash
# Whole-process comparison with icoutils on Wine's shell32.dll, in one hyperfine run:
#   save-group-icons  against  wrestool -x -t14 (one .ico per group icon)
#   save-all          against  wrestool -x -t14, then icotool -x on every .ico
# Usage: bash bench/peer_comparison.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cli=$(realpath "$build/bin/tessarine-cli")
module=${TESS_PEER_MODULE:-/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/shell32.dll}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The peer pipeline for Save All: group icons, then every frame of each as its own file.
cat > "$work/peer_all.sh" <<SCRIPT
set -e
mkdir -p "$work/peer" "$work/peer/frames"
wrestool -x -t14 -o "$work/peer" "$module"
for f in "$work"/peer/*.ico; do icotool -x -o "$work/peer/frames" "\$f"; done
SCRIPT

hyperfine --warmup 1 --runs 10 --export-markdown "$work/results.md" \
  --prepare "rm -rf '$work/ours' '$work/peer'; mkdir -p '$work/peer'" \
  -n "tessarine-cli save-group-icons" "$cli save-group-icons '$module' --root '$work/ours' --quiet" \
  -n "wrestool -x -t14" "wrestool -x -t14 -o '$work/peer' '$module'" \
  -n "tessarine-cli save-all" "$cli save-all '$module' --root '$work/ours' --quiet" \
  -n "wrestool -x -t14 + icotool -x" "bash '$work/peer_all.sh'"
cat "$work/results.md"
