#!/usr/bin/env bash
# Runs every test suite of the project; stops at the first failing one.
set -euo pipefail
build_dir=${1:-build}
cd "$(dirname "$0")/.."
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
