#!/usr/bin/env bash
# Prints the project's measurements; nothing here is asserted.
set -euo pipefail
build_dir=${1:-build}
cd "$(dirname "$0")/.."
# Google Benchmark measurements; the figures with goals are printed again next to them.
results=$(mktemp)
display_file=$(mktemp)
xvfb_pid=
trap 'rm -f "$results" "$display_file"; [ -z "$xvfb_pid" ] || kill "$xvfb_pid"' EXIT
"$build_dir/tests/ambrin_bench" --benchmark_out="$results" --benchmark_out_format=json
node scripts/bench_goals.mjs "$results"

# Bytes of each file of the web front end's build output, the files the asset table embeds.
if [ -d web/dist ]; then
  echo "web/dist: bytes per build file"
  (cd web/dist && find . -type f -printf '%s\t/%P\n' | sort -k2) | awk -F'\t' '{ printf "  %10d  %s\n", $1, $2; total += $1 } END { printf "  %10d  total (%d files)\n", total, NR }'
fi

# One virtual display for the benches that open windows. Xvfb writes the display's number once it
# takes connections (xvfb-run's own wait for that can miss a quick server and wait for ever).
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$display_file" ] && break
  sleep 0.1
done
[ -s "$display_file" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$display_file")"

# Start time and memory of the program on its first server page, next to the same pages and a
# one-line page in bare WebKitGTK windows with the program's engine settings.
echo "desktop shell:"
node scripts/bench_shell.mjs "$(realpath "$build_dir")"

# Server switch and search keystrokes with the built-in catalogue and with 1,000 entries.
echo "server page interactions:"
node scripts/bench_interactions.mjs "$(realpath "$build_dir")"

# Tool-call latency of the gateway and its peers; the peers install from the npm registry.
if ! (cd gateway && npm run --silent bench); then
  echo "gateway latency: not measured (its peers install from the npm registry; is it reachable?); going on"
fi

# The gateway with 100 and 1000 stand-in servers starting, and its memory with none, run by the
# delivered Node.js as the program runs it.
delivered_node=$(find "$(realpath "$build_dir")/resources/node" -path '*/bin/node' -type f 2>/dev/null | head -n 1 || true)
(cd gateway && npm run --silent bench:scale -- ${delivered_node:+"$delivered_node"})

# The own-account check of each new connection with 20,000 other loopback sockets, next to none.
(cd gateway && npm run --silent bench:own-account -- ${delivered_node:+"$delivered_node"})

# Gateway start: `reload` to /servers showing a fixture server "running" (goal <= 1.5 s).
echo "gateway reload:"
node scripts/bench_gateway.mjs "$(realpath "$build_dir")"
