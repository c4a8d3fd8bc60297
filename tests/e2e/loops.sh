#!/usr/bin/env bash
# End to end under a window manager: "l" in the red opening and "l" again in
# the blue middle loop that passage, so red comes back after blue and the
# green end never shows; "L" (MPRIS LoopStatus then reads Track) and
# a third "l" end the passage's loop: green shows, and after the end the red
# opening plays again.
# Usage (under tests/with-xvfb.sh -w, which gives a session bus): loops.sh TARNVIEW
set -euo pipefail
tarnview=$1
source "$(dirname "$0")/lib.sh"

make_red_blue_green "$work/clip.mp4" 1.5 2 1.5

open_clip "$work/clip.mp4" 320
picture_x=$((X + 160))
picture_y=$((Y + HEIGHT - 44 - 120))

# Waits up to 6 s for the picture to show COLOUR: 0 once it does, 2 when green
# shows first, 1 when neither does.
shows_before_green() {
    local deadline=$(($(date +%s%N) + 6000000000)) colour
    while (($(date +%s%N) < deadline)); do
        colour=$(screen_pixel "$picture_x" "$picture_y")
        looks_like "$colour" "$green" && [[ "$1" != "$green" ]] && return 2
        looks_like "$colour" "$1" && return 0
        sleep 0.05
    done
    return 1
}
loop_status() {
    dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2.tarnview /org/mpris/MediaPlayer2 \
        org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2.Player string:LoopStatus |
        awk 'END { gsub(/"/, "", $NF); print $NF }'
}

shows_before_green "$red" || fail "the red opening did not show"
press "$main" l
shows_before_green "$blue" || fail "blue did not follow red"
press "$main" l
shows_before_green "$red" || fail "the passage did not start again ($?)"
shows_before_green "$blue" || fail "the passage did not play on ($?)"
[[ "$(loop_status)" == None ]] || fail "LoopStatus reads $(loop_status) while a passage loops"

press "$main" L
wait_until 5 eval '[[ "$(loop_status)" == Track ]]' || fail "L left LoopStatus at $(loop_status)"
press "$main" l
shows_before_green "$green" || fail "the end did not show once the passage's loop was cleared"
shows() { looks_like "$(screen_pixel "$picture_x" "$picture_y")" "$1"; }
wait_until 6 shows "$red" || fail "the file did not play again after its end"

kill -TERM "$player"
wait_for_exit 15
((EXIT_CODE == 0)) || fail "exit code $EXIT_CODE"
echo "loop checks passed"
