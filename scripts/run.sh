#!/usr/bin/env bash
# Starts the program from the build tree; without a display it runs under Xvfb.
set -euo pipefail
build_dir=${1:-build}
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$build_dir/ambrin"
fi

# Xvfb picks a free display number and writes it to the descriptor given.
exec 3< <(Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp 2>/dev/null)
xvfb_pid=$!
read -r display <&3
trap 'kill "$xvfb_pid" 2>/dev/null' EXIT
cat <<TEXT
No display found: Ambrin runs under the virtual display :$display (Xvfb).
  To see it, from another terminal: x11vnc -display :$display -localhost (Debian package
  x11vnc), then point a VNC viewer at localhost:5900.
  To stop it: press Ctrl+C here.
TEXT
DISPLAY=:$display "$build_dir/ambrin"
