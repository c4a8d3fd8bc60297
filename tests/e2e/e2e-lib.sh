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
