#!/usr/bin/env bash
# Line coverage of the parsers by the fuzz corpora: builds the fuzz targets (with the
# sanitizers, whose runtime the coverage hooks of the libraries need) with clang's
# source-based coverage, runs each once over its committed corpus (fuzz/corpus/<target>),
# and prints llvm-cov's report for src/resources, src/iconfile, src/imaging and
# src/platform, then for the parsers among them (the files that read untrusted bytes).
# With --lines, also lists the parsers' lines left unreached.
#
# Usage: bash scripts/coverage.sh [--lines]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
profdata=$(command -v llvm-profdata-14 || command -v llvm-profdata)
cov=$(command -v llvm-cov-14 || command -v llvm-cov)

build=build-coverage
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESS_GUI=OFF \
  -DTESS_BENCH=OFF -DBUILD_TESTING=OFF -DTESS_SANITIZE=ON -DTESS_FUZZ=ON -DTESS_COVERAGE=ON >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

profiles="$build/profiles"
rm -rf "$profiles"
mkdir -p "$profiles"
objects=()
for target in "$build"/fuzz/fuzz_*; do
  name=$(basename "$target")
  LLVM_PROFILE_FILE="$profiles/$name.profraw" "$target" -runs=0 "fuzz/corpus/${name#fuzz_}" >/dev/null 2>&1
  objects+=(-object "$target")
done
"$profdata" merge -sparse "$profiles"/*.profraw -o "$profiles/all.profdata"

sources=(src/resources src/iconfile src/imaging src/platform)
echo "== every file of the four folders"
"$cov" report "${objects[@]:1}" -instr-profile="$profiles/all.profdata" "${sources[@]}"
# The files that read untrusted bytes (the codecs' writers share their files).
parsers=(src/resources/module_resources.cpp src/resources/pe_image.cpp
  src/resources/resource_directory.cpp src/resources/resource_statistics.cpp
  src/iconfile/icon_reader.cpp src/iconfile/icon_count.cpp src/imaging/bitmap_codec.cpp
  src/imaging/png_codec.cpp src/imaging/jpeg_codec.cpp src/imaging/image_io.cpp
  src/platform/ini_file.cpp src/platform/byte_reader.h)
echo
echo "== the parsers"
"$cov" report "${objects[@]:1}" -instr-profile="$profiles/all.profdata" "${parsers[@]}"
if [ "${1:-}" = "--lines" ]; then
  "$cov" show "${objects[@]:1}" -instr-profile="$profiles/all.profdata" "${parsers[@]}" \
    -show-line-counts-or-regions -format=text | grep -E '^/|^ +[0-9]+\| +0\|' || true
fi
