#!/usr/bin/env bash
# End to end: finding a place in a film. A clip red for its first half and
# lime for the second, with a chapter at each: hovering the seek bar at three
# quarters shows a preview in lime over the bar while the main picture stays
# red; the preview goes when the pointer leaves; `@` lands on the first frame
# of the second chapter, and `s` saves it as a PNG of its size and colour into
# the pictures folder.
# Usage (under tests/with-xvfb.sh -w, which gives a session bus):
#   finding-places.sh TARNVIEW
set -euo pipefail
tarnview=$1
source "$(dirname "$0")/lib.sh"

red=255,0,0
lime=0,255,0

clip="$work/film with chapters.mkv"
cat >"$work/chapters" <<'CHAPTERS'
;FFMETADATA1
[CHAPTER]
TIMEBASE=1/1000
START=0
END=2000
title=Red
[CHAPTER]
TIMEBASE=1/1000
START=2000
END=4000
title=Lime
CHAPTERS
ffmpeg -v error -y -f lavfi -i "color=red:s=320x240:r=25:d=2" \
    -f lavfi -i "color=lime:s=320x240:r=25:d=2" -i "$work/chapters" \
    -filter_complex "[0][1]concat=n=2:v=1:a=0[v]" -map "[v]" -map_chapters 2 \
    -c:v libx264 -preset ultrafast -g 100 -pix_fmt yuv420p "$clip" ||
    fail "ffmpeg could not make $clip"

mpris() {
    playerctl --player=tarnview "$@" 2>/dev/null
}
position_ms() {
    mpris position | awk '{ printf "%d", $1 * 1000 + 0.5 }'
}
# Paused within a millisecond of the place (MPRIS counts microseconds).
paused_at() {
    local at
    at=$(position_ms)
    [[ "$(mpris status)" == Paused ]] && ((at >= $1 - 1 && at <= $1 + 1))
}
# The colour at a point of the window's client area (the menu bar included).
client_pixel() {
    screen_pixel $((X + $1)) $((Y + $2))
}
client_looks_like() {
    looks_like "$(client_pixel "$1" "$2")" "$3"
}
# Whether any point of the column x, from y0 up to y1, has the colour.
column_shows() {
    local x=$1 from=$2 to=$3 colour=$4 y
    for ((y = from; y >= to; y -= 8)); do
        looks_like "$(client_pixel "$x" "$y")" "$colour" && return 0
    done
    return 1
}

"$tarnview" "$clip" 2>"$work/stderr" &
player=$!
main=$(wait_for_windows 1) || fail "no main window"
# Paused near the start: the seek plays on until the pause arrives.
paused_near_start() {
    [[ "$(mpris status)" == Paused ]] && (($(position_ms) < 200))
}
mpris position 0
mpris pause
wait_until 20 paused_near_start ||
    fail "the film did not pause at its start ($(mpris status) at $(position_ms) ms)"
start_ms=$(position_ms)
geometry_of "$main"

# The seek bar lies 30 px above the window's bottom, 43 px in from each side;
# its handle is about 10 px wide. The picture starts below the menu bar.
bar_y=$((HEIGHT - 30))
from=$((43 + 5))
to=$((WIDTH - 43 - 5))
hover_x=$((from + (to - from) * 3 / 4))
wait_until 5 client_looks_like 30 40 $red || fail "the film does not show red at its start"

xdotool mousemove --window "$main" "$hover_x" "$bar_y"
wait_until 20 column_shows "$hover_x" $((bar_y - 25)) $((bar_y - 170)) $lime ||
    fail "no lime preview above the seek bar at three quarters"
client_looks_like 30 40 $red || fail "the main picture left red while the preview showed"
paused_at "$start_ms" || fail "hovering moved the player from $start_ms to $(position_ms) ms"
echo "the preview at three quarters shows the second colour; the picture stays red"

xdotool mousemove --window "$main" 30 40
not_lime() { ! column_shows "$hover_x" $((bar_y - 25)) $((bar_y - 170)) $lime; }
wait_until 5 not_lime || fail "the preview stayed after the pointer left the bar"

press "$main" at
wait_until 10 paused_at 2000 || fail "@ went to $(position_ms) ms, not the second chapter at 2000"
wait_until 5 client_looks_like 30 40 $lime || fail "@ did not show the second chapter's first frame"
echo "@ landed on the second chapter's first frame"

shot="$HOME/Pictures/film with chapters 0-00-02.000.png"
press "$main" s
saved() { [[ -s "$shot" ]]; }
wait_until 10 saved || fail "s wrote no $shot"
[[ "$(identify -format %wx%h "$shot")" == 320x240 ]] ||
    fail "the screenshot is $(identify -format %wx%h "$shot"), not 320x240"
looks_like "$(convert "$shot" -crop 1x1+160+120 -depth 8 -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:)" $lime ||
    fail "the screenshot is not lime"
echo "s saved $shot"

kill -TERM "$player"
wait_for_exit 15
((EXIT_CODE == 0)) || fail "exit code $EXIT_CODE"
echo "finding-places checks passed"
