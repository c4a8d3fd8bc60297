#!/usr/bin/env bash
# Runs a command against a private Xvfb server on a free display number, so that
# tests that need a real X display can run in parallel and without one.
# Usage: tests/with-xvfb.sh [-s WIDTHxHEIGHT] command [args...]
set -euo pipefail

size=1280x1024
if [[ "${1:-}" == "-s" ]]; then
    size=$2
    shift 2
fi

fifo=$(mktemp -u)
mkfifo "$fifo"
exec 3<>"$fifo"
rm -f "$fifo"
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp +extension GLX >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true' EXIT

if ! read -r -t 20 display <&3; then
    echo "with-xvfb: Xvfb did not start" >&2
    exit 1
fi
exec 3<&-

export DISPLAY=":$display"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
"$@"
