#!/usr/bin/env bash
# Runs the record readers under libFuzzer (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer) for a bounded time: FUZZ_SECONDS, default 60.
# Builds in its own folder; not part of `make test`.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(clang-14 libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "fuzz: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" = 0 ] || SUDO=sudo
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

build_dir=${FUZZ_BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}
target="$build_dir/records_fuzz"
sources=(tests/fuzz/records_fuzz.cpp src/core/*.cpp src/util/utf8.cpp)
mkdir -p "$build_dir/corpus"

if [ ! -x "$target" ] || [ -n "$(find src/core src/util tests/fuzz -newer "$target" -print -quit)" ]; then
  echo "fuzz: building $target"
  clang++-14 -std=c++20 -O1 -g -fno-omit-frame-pointer \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -Isrc "${sources[@]}" -o "$target"
fi

echo "fuzz: running for ${seconds}s"
"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=65536 \
  -artifact_prefix="$build_dir/" "$build_dir/corpus" tests/fuzz/corpus
