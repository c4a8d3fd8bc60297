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

unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

work=$(mktemp -d)
server=
manager=
# Ends with status 0 of its own: the command's status is the script's.
stop_display() {
    if [[ -n "$manager" ]]; then kill "$manager" 2>/dev/null || true; fi
    if [[ -n "$server" ]]; then kill "$server" 2>/dev/null || true; fi
    wait 2>/dev/null || true
    manager=
    server=
}
cleanup() {
    stop_display
    rm -rf "$work"
}
trap cleanup EXIT

# A busy machine (parallel builds, other servers starting) can take many
# seconds to start either program: up to 20 s each.
wait_for() {
    local pid=$1
    shift
    for _ in $(seq 1 400); do
        "$@" && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.05
    done
    "$@"
}

# Whether the display answers, served by our Xvfb and no other: another
# server may hold the number, and a client would then reach that one. The
# server's lock file names its process.
ours_answers() {
    local owner=
    { read -r owner <"/tmp/.X${DISPLAY#:}-lock"; } 2>/dev/null || return 1
    [[ "$owner" == "$server" ]] && xprop -root >/dev/null 2>&1
}

# Whether our openbox, not another manager, manages the display.
managed() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' &&
        [[ "$(xprop -root _OPENBOX_PID 2>/dev/null)" == *" = $manager" ]]
}

# A display number no server holds now, away from the low ones that servers
# started without one take.
free_display() {
    local number
    while :; do
        number=$((100 + RANDOM % 9900))
        if [[ ! -e "/tmp/.X$number-lock" && ! -e "/tmp/.X11-unix/X$number" ]]; then
            echo "$number"
            return
        fi
    done
}

# Starts the server, and the manager when asked for, each once it can; fails,
# leaving their logs in $work, when either does not come up.
start_display() {
    export DISPLAY=":$(free_display)"
    # Without -noreset the server starts over whenever its last client goes,
    # and refuses connections meanwhile: the check below is such a client.
    Xvfb "$DISPLAY" -screen 0 "${size}x24" -nolisten tcp -noreset +extension GLX \
        >"$work/server.log" 2>&1 &
    server=$!
    if ! wait_for "$server" ours_answers; then
        echo "with-xvfb: Xvfb on $DISPLAY did not start or took no clients" >&2
        return 1
    fi
    ((window_manager)) || return 0
    # A private configuration folder keeps the user's openbox settings out.
    XDG_CONFIG_HOME=$work XDG_CACHE_HOME=$work openbox --sm-disable >"$work/manager.log" 2>&1 &
    manager=$!
    if ! wait_for "$manager" managed; then
        echo "with-xvfb: openbox did not manage $DISPLAY" >&2
        return 1
    fi
}

# A failed start of either program may be the display's fault (a number
# another server took meanwhile, a server that went wrong): both go, and
# both start again on another number.
attempts=4
for attempt in $(seq 1 "$attempts"); do
    start_display && break
    echo "with-xvfb: attempt $attempt of $attempts failed; the logs:" >&2
    cat "$work"/*.log >&2 2>/dev/null || true
    stop_display
    if ((attempt == attempts)); then exit 1; fi
done

"$@"
