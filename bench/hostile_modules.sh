#!/usr/bin/env bash
# Time and peak memory of tessarine-cli and the thumbnailer on hostile modules (written by
# make_hostile_modules), each command a whole process under /usr/bin/time.
# Usage: bash bench/hostile_modules.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/make_hostile_modules" "$work/modules"

cli="$build/bin/tessarine-cli"
printf '%-18s %-26s %8s %10s %s\n' module command seconds "peak KB" exit
for module in "$work"/modules/*.dll; do
  name=$(basename "$module")
  for command in stats tree save-all; do
    args=("$command" "$module")
    [ "$command" = save-all ] && args+=(--root "$work/out" --quiet)
    set +e
    /usr/bin/time -f '%e %M' -o "$work/time" "$cli" "${args[@]}" >/dev/null 2>&1
    status=$?
    set -e
    read -r seconds kb < <(tail -n 1 "$work/time")
    printf '%-18s %-26s %8s %10s %s\n' "$name" "tessarine-cli $command" "$seconds" "$kb" "$status"
    rm -rf "$work/out"
  done
done
