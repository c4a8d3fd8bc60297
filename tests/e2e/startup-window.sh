#!/usr/bin/env bash
# End to end, on a real X display: the player started without a file shows
# its small window with the menus and the context menu, and Close in that
# menu ends it with exit code 0; started with a file the media device refuses,
# it shows one error box captioned with the file's name and ends after OK
# without showing its window, with a non-zero exit code.
# Usage (under tests/with-xvfb.sh): startup-window.sh TARNVIEW OUTPUT_FOLDER
set -euo pipefail

tarnview=$1
output=$2
mkdir -p "$output"
source "$(dirname "$0")/../private-home.sh"
source "$(dirname "$0")/e2e-lib.sh"
work=$(mktemp -d)
private_home "$work/home"
trap 'rm -rf "$work"' EXIT

wait_for_exit() {
    for _ in $(seq 1 200); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.05
    done
    kill -0 "$1" 2>/dev/null && fail "the player did not end"
    wait "$1"
}

# --- without a file --------------------------------------------------------
started=$(date +%s%N)
"$tarnview" 2>"$work/stderr-empty" &
player=$!
window=$(wait_for_window '^Tarnview$') || fail "no window captioned Tarnview"
mapped=$(date +%s%N)
echo "start-up to window mapped: $(((mapped - started) / 1000000)) ms"

eval "$(xdotool getwindowgeometry --shell "$window")"
# Without media the client area is the small bar: 261 pixels wide.
[[ "$WIDTH" == 261 ]] || fail "window is $WIDTH wide, expected 261"
sleep 0.5
import -window root "$output/startup-window.png"

# Below the window the screen is bare until the context menu opens there.
below_x=$((X + 40))
below_y=$((Y + HEIGHT + 40))
before=$(pixel "$output/startup-window.png" "$below_x" "$below_y")
context_menu_shown() {
    import -window root "$output/startup-context-menu.png"
    [[ "$(pixel "$output/startup-context-menu.png" "$below_x" "$below_y")" != "$before" ]]
}
xdotool mousemove "$((X + 20))" "$((Y + HEIGHT - 30))" click 3
wait_until 10 context_menu_shown || fail "no context menu opened on a right click"

# "&Close" in the context menu closes the window and ends the program.
xdotool key c
wait_for_exit "$player" || fail "exit code $? after Close"
[[ -f "$XDG_CONFIG_HOME/tarnview/current-user.hive" ]] || fail "closing stored no settings"

# --- a file the device refuses --------------------------------------------
bad="$work/not a \"video\".avi"
echo "these bytes are no media" >"$bad"
"$tarnview" "$bad" 2>"$work/stderr-bad" &
player=$!
box=$(wait_for_window '^not a "video".avi$') || fail "no error box captioned with the file's name"
sleep 0.3
import -window root "$output/startup-error-box.png"
if xdotool search --onlyvisible --name '^Tarnview$' >/dev/null 2>&1; then
    fail "the main window showed although start-up failed"
fi
# The box comes first: the player is still running while it shows.
kill -0 "$player" 2>/dev/null || fail "the player ended before its error box was answered"
xdotool windowactivate --sync "$box" key Return 2>/dev/null || xdotool key Return
status=0
wait_for_exit "$player" || status=$?
((status == 1)) || fail "exit code $status after the error box of a failed start-up, expected 1"
echo "start-up checks passed"
