#!/usr/bin/env bash
# Runs the record readers under libFuzzer (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer) for a bounded time: FUZZ_SECONDS, default 60. With
# FUZZ_SECONDS=0 it builds the target and runs each corpus input once, which is how
# `make test` keeps the target building. Builds in its own folder: FUZZ_BUILD_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."

compiler=clang++-14
if ! command -v "$compiler" >/dev/null; then
  echo "fuzz: $compiler is missing; run make setup" >&2
  exit 1
fi

build_dir=${FUZZ_BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}
target="$build_dir/records_fuzz"
# The record readers and everything they call.
source_dirs=(src/core src/util tests/fuzz)
sources=(tests/fuzz/records_fuzz.cpp src/core/*.cpp src/util/*.cpp src/platform/file_read.cpp)
mkdir -p "$build_dir/corpus"

if [ ! -x "$target" ] || [ -n "$(find "${source_dirs[@]}" src/platform/file_read.* -newer "$target" -print -quit)" ]; then
  echo "fuzz: building $target"
  "$compiler" -std=c++20 -O1 -g -fno-omit-frame-pointer \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -Isrc "${sources[@]}" -o "$target.tmp"
  mv "$target.tmp" "$target"
fi

if [ "$seconds" = 0 ]; then
  echo "fuzz: running the corpus once"
  "$target" -runs=0 -timeout=10 -rss_limit_mb=4096 -max_len=65536 tests/fuzz/corpus
  exit
fi
echo "fuzz: running for ${seconds}s"
"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=65536 \
  -artifact_prefix="$build_dir/" "$build_dir/corpus" tests/fuzz/corpus
