#!/usr/bin/env bash
# Prints the project's measurements; nothing here is asserted.
set -euo pipefail
build_dir=${1:-build}
cd "$(dirname "$0")/.."
"$build_dir/tests/ambrin_bench"
