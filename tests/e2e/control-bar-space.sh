#!/usr/bin/env bash
# End to end under a window manager: after a click on the control bar's Play
# button (disabled once it plays), the space key does nothing: playing goes
# on from where it is, with no jump to the end and no pause.
# Usage (under tests/with-xvfb.sh -w): control-bar-space.sh TARNVIEW
set -euo pipefail
tarnview=$1
source "$(dirname "$0")/lib.sh"

# Red for 3 s, blue for long enough that a slow machine sees it, then green
# for the last seconds.
make_red_blue_green "$work/clip.mp4" 3 27 4

open_clip "$work/clip.mp4" 320
picture_x=$((X + 160))
picture_y=$((Y + HEIGHT - 44 - 120))
# The control bar's seven buttons share the client width, below the seek bar.
bar_y=$((Y + HEIGHT - 11))
play_x=$((X + 2 + 320 / 14))
pause_x=$((X + 2 + 3 * 320 / 14))

for _ in $(seq 1 100); do
    looks_like "$(screen_pixel "$picture_x" "$picture_y")" "$red" && break
    sleep 0.05
done
xdotool mousemove "$pause_x" "$bar_y" click 1
sleep 0.3
xdotool mousemove "$play_x" "$bar_y" click 1
sleep 0.3
xdotool key space
sleep 0.2
xdotool key space

# Playing on, the picture turns blue after 3 s of media; a jump to the end
# would show green at once, a pause or a step would stay red.
for _ in $(seq 1 300); do
    colour=$(screen_pixel "$picture_x" "$picture_y")
    looks_like "$colour" "$green" && fail "space jumped to the end"
    looks_like "$colour" "$blue" && break
    sleep 0.05
done
looks_like "$colour" "$blue" || fail "playing did not go on after space: $colour"

kill -TERM "$player"
wait_for_exit 15
((EXIT_CODE == 0)) || fail "exit code $EXIT_CODE"
echo "control-bar checks passed"
