# Small helpers shared by the end-to-end scripts; sourcing this file only
# defines functions.

# Ends the script as failed. When the script keeps the player's standard error
# in "$work/stderr" (or "$work/stderr-SOMETHING" for several runs), the last
# lines of each are shown as well.
fail() {
    echo "FAIL: $*" >&2
    local kept
    for kept in "${work:-/nonexistent}"/stderr*; do
        [[ -s "$kept" ]] || continue
        echo "--- the player's standard error ($(basename "$kept")):" >&2
        tail -n 60 "$kept" >&2
    done
    exit 1
}

# Waits for a visible window whose name matches; prints its id. It waits up to
# window_timeout seconds (20 unless the script sets it).
wait_for_window() {
    local id
    for _ in $(seq 1 $((${window_timeout:-20} * 20))); do
        if id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) && [[ -n "$id" ]]; then
            echo "$id"
            return 0
        fi
        sleep 0.05
    done
    return 1
}

# Runs COMMAND until it succeeds, for up to SECONDS: wait_until SECONDS COMMAND...
# The screen is checked for what it should show, never once after a guess.
wait_until() {
    local deadline=$(($(date +%s%N) + $1 * 1000000000))
    shift
    until "$@"; do
        (($(date +%s%N) < deadline)) || return 1
        sleep 0.05
    done
}

# The colour of a pixel of a picture file: pixel FILE X Y.
pixel() {
    convert "$1" -format "%[pixel:p{$2,$3}]" info:
}

# Sets X, Y, WIDTH and HEIGHT to the window's place and size on the screen:
# the player's X window, which holds the menu bar above the client area. (The
# position xdotool reports for a framed window counts the frame's offset in
# twice, so xwininfo's absolute corner is used.) A window that has gone
# leaves them as they were.
geometry_of() {
    local info
    info=$(xwininfo -id "$1" 2>/dev/null) || return 0
    X=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
    Y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
    WIDTH=$(awk '/Width:/ {print $2}' <<<"$info")
    HEIGHT=$(awk '/Height:/ {print $2}' <<<"$info")
}

# Presses keys once the window has the keyboard, as a user's typing reaches
# only the active window: press WINDOW KEY...
press() {
    local window=$1
    shift
    is_active() { [[ "$(xdotool getactivewindow 2>/dev/null)" == "$1" ]]; }
    wait_until 10 is_active "$window" || fail "window $window never had the keyboard for $*"
    xdotool key --clearmodifiers "$@"
}

# Asks the window manager to close the window, as Alt+F4 or the close button
# of its frame do: the program gets the same request. An Alt+F4 typed with
# xdotool now and then reaches the program instead of openbox's key binding,
# which would fail a test for nothing the player did.
wm_close() {
    wmctrl -i -c "$1"
}
