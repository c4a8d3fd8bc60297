#!/usr/bin/env bash
# End to end under a window manager: a 1920x1080 video on a 1280x1024 screen
# gives a window inside the work area, frame and control bar included.
# Usage (under tests/with-xvfb.sh -w, 1280x1024): large-video.sh TARNVIEW
set -euo pipefail
tarnview=$1
source "$(dirname "$0")/lib.sh"

make_clip "$work/full hd.mp4" 1920x1080 2 teal
"$tarnview" "$work/full hd.mp4" 2>"$work/stderr" &
player=$!
main=$(wait_for_windows 1) || fail "no main window"
# Let the window manager place and frame it.
previous=
for _ in $(seq 1 40); do
    geometry_of "$main"
    current="$X $Y $WIDTH $HEIGHT"
    [[ "$current" == "$previous" ]] && break
    previous=$current
    sleep 0.25
done
echo "window: ${WIDTH}x${HEIGHT} at $X,$Y"
on_screen "$main" 1280 1024 ||
    fail "the window, frame $FRAME_LEFT,$FRAME_RIGHT,$FRAME_TOP,$FRAME_BOTTOM included, is off the screen"
((WIDTH > 261)) || fail "the video was laid out as sound only"

# The control bar's row shows buttons, not the picture.
bar=$(screen_pixel $((X + 20)) $((Y + HEIGHT - 11)))
looks_like "$bar" 0,128,128 && fail "the bottom row shows the picture, not the control bar"

kill -TERM "$player"
wait_for_exit 15
((EXIT_CODE == 0)) || fail "exit code $EXIT_CODE"
echo "large-video checks passed"
