#!/usr/bin/env bash
# Runs a command against a private Xvfb server on a free display number, so that
# tests that need a real X display can run in parallel and without one.
# With -w, openbox manages the display first, so that frames, maximising, full
# screen and window-manager closes behave as on a desktop.
# Usage: tests/with-xvfb.sh [-s WIDTHxHEIGHT] [-w] command [args...]
set -euo pipefail

# A desktop session has a session bus. Without one, libdbus (in Qt and in SDL)
# starts dbus-launch by forking the threaded program under test, and that
# child can hang for good in the sanitizers' allocator before it runs it.
if [[ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]]; then
    exec dbus-run-session -- "$0" "$@"
fi

size=1280x1024
window_manager=0
while (($#)); do
    case "$1" in
        -s) size=$2; shift 2 ;;
        -w) window_manager=1; shift ;;
        *) break ;;
    esac
done

fifo=$(mktemp -u)
mkfifo "$fifo"
exec 3<>"$fifo"
rm -f "$fifo"
server_log=$(mktemp)
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp +extension GLX >"$server_log" 2>&1 &
server=$!
manager=
manager_config=
# Ends with status 0 of its own: the command's status is the script's.
cleanup() {
    if [[ -n "$manager" ]]; then kill "$manager" 2>/dev/null || true; fi
    kill "$server" 2>/dev/null || true
    wait 2>/dev/null || true
    if [[ -n "$manager_config" ]]; then rm -rf "$manager_config"; fi
    rm -f "$server_log"
}
trap cleanup EXIT

if ! read -r -t 20 display <&3; then
    echo "with-xvfb: Xvfb did not start; its log:" >&2
    cat "$server_log" >&2 || true
    exit 1
fi
exec 3<&-

export DISPLAY=":$display"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

# The server has named its display; a client that cannot connect now would
# fail far from the cause, so say so here.
for _ in $(seq 1 100); do
    xprop -root >/dev/null 2>&1 && break
    sleep 0.05
done
if ! xprop -root >/dev/null 2>&1; then
    echo "with-xvfb: Xvfb on $DISPLAY takes no clients; its log:" >&2
    cat "$server_log" >&2 || true
    exit 1
fi

if ((window_manager)); then
    # A private configuration folder keeps the user's openbox settings out,
    # and holds the manager's log for when it fails.
    manager_config=$(mktemp -d)
    managed() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
    # A manager that exits before it manages the screen is started again; a
    # machine busy with parallel builds can take many seconds to start one.
    for attempt in 1 2 3; do
        XDG_CONFIG_HOME=$manager_config XDG_CACHE_HOME=$manager_config \
            openbox --sm-disable >>"$manager_config/log" 2>&1 &
        manager=$!
        for _ in $(seq 1 400); do
            managed && break
            kill -0 "$manager" 2>/dev/null || break
            sleep 0.05
        done
        managed && break
        echo "with-xvfb: openbox attempt $attempt failed" >&2
        kill "$manager" 2>/dev/null || true
        wait "$manager" 2>/dev/null || true
        manager=
    done
    if ! managed; then
        echo "with-xvfb: openbox did not start; its log:" >&2
        cat "$manager_config/log" >&2 || true
        exit 1
    fi
fi

"$@"
