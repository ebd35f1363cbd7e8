#!/usr/bin/env bash
# Time, peak memory and bytes written of tessarine-cli and the thumbnailer on hostile
# modules (written by make_hostile_modules), each command a whole process under
# /usr/bin/time, stopped after TIMEOUT seconds ("timeout" in the exit column).
# Usage: bash bench/hostile_modules.sh [BUILD_DIR [TIMEOUT [PROGRAM_DIR]]]
#   BUILD_DIR    where make_hostile_modules is (default: build)
#   TIMEOUT      seconds per command (default: 120)
#   PROGRAM_DIR  where the measured tessarine-cli and tessarine-thumbnailer are
#                (default: BUILD_DIR/bin; another build's bin compares before and after)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
limit=${2:-120}
programs=${3:-$build/bin}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/make_hostile_modules" "$work/modules"

cli="$programs/tessarine-cli"
thumbnailer="$programs/tessarine-thumbnailer"
printf '%-20s %-34s %8s %10s %14s %s\n' input command seconds "peak KB" "bytes written" exit

# measure INPUT LABEL PROGRAM ARGS...: runs the program with its output below $work/out.
measure() {
  local input=$1 label=$2
  shift 2
  rm -rf "$work/out"
  mkdir -p "$work/out"
  set +e
  /usr/bin/time -f '%e %M' -o "$work/time" timeout "$limit" "$@" >/dev/null 2>"$work/err"
  local status=$?
  set -e
  [ "$status" = 124 ] && status=timeout
  local seconds kb
  read -r seconds kb < <(tail -n 1 "$work/time")
  local bytes
  bytes=$(du -sb "$work/out" | cut -f1)
  printf '%-20s %-34s %8s %10s %14s %s\n' "$input" "$label" "$seconds" "$kb" "$bytes" "$status"
}

m="$work/modules"
for name in many_groups.dll wide_bitmap.dll many_types.dll sparse_2gib.dll; do
  for command in stats tree; do
    measure "$name" "tessarine-cli $command" "$cli" "$command" "$m/$name"
  done
  measure "$name" "tessarine-cli save-all" "$cli" save-all "$m/$name" --root "$work/out" --quiet
done

measure cut_png_2048.dll "tessarine-thumbnailer -s 256" "$thumbnailer" -s 256 "$m/cut_png_2048.dll" "$work/out/t.png"
measure cut_png_8192.dll "tessarine-cli save-group-icons" "$cli" save-group-icons "$m/cut_png_8192.dll" --root "$work/out" --quiet
measure one_frame_8192.ico "tessarine-cli frames" "$cli" frames "$m/one_frame_8192.ico"
measure shared_dir.dll "tessarine-cli save-group-icons -j2" "$cli" save-group-icons "$m/shared_dir.dll" --root "$work/out" --quiet --jobs 2
for jobs in 1 2; do
  measure big_first.dll "tessarine-cli save-all -j$jobs" "$cli" save-all "$m/big_first.dll" --root "$work/out" --jobs "$jobs"
  echo "    files on disk: $(find "$work/out" -type f | wc -l); $(grep -o '[0-9]* files\? written[^;]*' "$work/err" || true)"
done
for jobs in 1 4; do
  measure four_8192.dll "tessarine-cli save-icons -j$jobs" "$cli" save-icons "$m/four_8192.dll" --root "$work/out" --quiet --jobs "$jobs"
done
# Past the output bound, with the memory bound alone in the way (programs without
# --max-output exit 2 at once here).
for jobs in 1 4; do
  measure four_8192.dll "save-icons -j$jobs --max-output 2048" "$cli" save-icons "$m/four_8192.dll" --root "$work/out" --quiet --jobs "$jobs" --max-output 2048
done
