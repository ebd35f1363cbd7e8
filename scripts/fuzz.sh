#!/usr/bin/env bash
# A fuzzing campaign: every libFuzzer target for SECONDS (default 600) from its committed
# seed corpus, two targets at a time (one per core), under AddressSanitizer and
# UndefinedBehaviorSanitizer. Inputs that add coverage are merged into fuzz/corpus/<target>;
# findings are kept in build-fuzz/findings/<target>/. Prints per target: inputs run, inputs
# per second, peak memory, corpus size and findings.
#
# Usage: bash scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
bash scripts/setup.sh

build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESS_GUI=OFF -DTESS_BENCH=OFF -DBUILD_TESTING=OFF -DTESS_SANITIZE=ON -DTESS_FUZZ=ON >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

work="$build/campaign"
rm -rf "$work"
mkdir -p "$work" "$build/findings"

run_target() {
  local target=$1 seconds=$2 work=$3 build=$4
  local name=${target#fuzz_}
  local corpus="$work/$name/corpus" findings="$build/findings/$name"
  mkdir -p "$corpus" "$findings"
  cp -r "fuzz/corpus/$name/." "$corpus/" 2>/dev/null || true
  ASAN_OPTIONS=detect_leaks=1 "$build/fuzz/$target" -max_total_time="$seconds" -rss_limit_mb=2048 \
    -timeout=10 -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" \
    >"$work/$name/log" 2>&1 || true
}
export -f run_target

targets=$(cd "$build/fuzz" && ls fuzz_* | sort)
printf '%s\n' $targets | xargs -P "$(nproc)" -I{} bash -c 'run_target "$@"' _ {} "$seconds" "$work" "$build"

printf '%-18s %12s %10s %10s %8s %9s\n' target inputs "inputs/s" "peak MB" corpus findings
for target in $targets; do
  name=${target#fuzz_}
  log="$work/$name/log"
  stat() { grep -o "stat::$1: *[0-9]*" "$log" | grep -o '[0-9]*$' | tail -1; }
  # Add to the committed corpus only the inputs that reach new coverage (the merge keeps
  # the committed seeds, named regression inputs among them, and adds a minimal set).
  mkdir -p "fuzz/corpus/$name"
  "$build/fuzz/$target" -merge=1 "fuzz/corpus/$name" "$work/$name/corpus" >/dev/null 2>&1 || true
  findings=$(ls "$build/findings/$name" 2>/dev/null | wc -l)
  printf '%-18s %12s %10s %10s %8s %9s\n' "$target" "$(stat number_of_executed_units)" \
    "$(stat average_exec_per_sec)" "$(stat peak_rss_mb)" "$(ls "fuzz/corpus/$name" | wc -l)" "$findings"
done
