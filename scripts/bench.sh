#!/usr/bin/env bash
# Prints the project's measurements; nothing here is asserted.
set -euo pipefail
build_dir=${1:-build}
cd "$(dirname "$0")/.."
echo "bench: nothing measured yet"
(cd gateway && npm run --silent bench)
