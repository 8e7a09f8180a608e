#!/usr/bin/env bash
# Starts the program from the build tree; without a display it runs under Xvfb.
set -euo pipefail
build_dir=${1:-build}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$build_dir/ambrin"
fi
exec "$build_dir/ambrin"
