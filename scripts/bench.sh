#!/usr/bin/env bash
# Prints the project's measurements; nothing here is asserted.
set -euo pipefail
build_dir=${1:-build}
cd "$(dirname "$0")/.."
# Google Benchmark measurements; the figures with goals are printed again next to them.
results=$(mktemp)
trap 'rm -f "$results"' EXIT
"$build_dir/tests/ambrin_bench" --benchmark_out="$results" --benchmark_out_format=json
node scripts/bench_goals.mjs "$results"

# Bytes of each file of the web front end's build output, the files the asset table embeds.
if [ -d web/dist ]; then
  echo "web/dist: bytes per build file"
  (cd web/dist && find . -type f -printf '%s\t/%P\n' | sort -k2) | awk -F'\t' '{ printf "  %10d  %s\n", $1, $2; total += $1 } END { printf "  %10d  total (%d files)\n", total, NR }'
fi

# Start time and memory of the program on its first server page, next to the same pages and a
# one-line page in bare WebKitGTK windows with the program's engine settings.
echo "desktop shell:"
xvfb-run -a -s "-screen 0 1280x800x24" node scripts/bench_shell.mjs "$(realpath "$build_dir")"

# Server switch and search keystrokes with the built-in catalogue and with 1,000 entries.
echo "server page interactions:"
xvfb-run -a -s "-screen 0 1280x800x24" node scripts/bench_interactions.mjs "$(realpath "$build_dir")"

# Tool-call latency of the gateway and its peers; the peers install from the npm registry.
if ! (cd gateway && npm run --silent bench); then
  echo "gateway latency: not measured (its peers install from the npm registry; is it reachable?); going on"
fi

# The gateway with 100 and 1000 stand-in servers starting, and its memory with none, run by the
# delivered Node.js as the program runs it.
delivered_node=$(find "$(realpath "$build_dir")/resources/node" -path '*/bin/node' -type f 2>/dev/null | head -n 1 || true)
(cd gateway && npm run --silent bench:scale -- ${delivered_node:+"$delivered_node"})

# Gateway start: `reload` to /servers showing a fixture server "running" (goal <= 1.5 s).
echo "gateway reload:"
xvfb-run -a -s "-screen 0 1280x800x24" node scripts/bench_gateway.mjs "$(realpath "$build_dir")"
