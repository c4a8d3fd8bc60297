#!/usr/bin/env bash
# End to end under a window manager on a 1920x1080 screen: the picture keeps
# its shape between black bars. A 160x120 video shows at its natural size in
# a window as wide as the control bar, and at twice that size after X 2; X 2
# on a 768x576 video gives the largest window of its shape inside the work
# area, and full screen shows it between bars; a 16:9 video keeps its shape
# in a window resized by hand.
# Usage (under tests/with-xvfb.sh -w -s 1920x1080): picture-shape.sh TARNVIEW
set -euo pipefail
tarnview=$1
source "$(dirname "$0")/lib.sh"

red=254,0,0
black=0,0,0
screen_width=1920
screen_height=1080
# Below the video panel: the seek bar and the control bar.
panel2=44

# Waits until the screen shows the colour at each "x,y" given: up to 30 s, as
# each look grabs the whole screen, which a busy machine makes slow.
wait_for_colour() {
    local colour=$1 point deadline=$((SECONDS + 30))
    shift
    while ((SECONDS < deadline)); do
        for point in "$@"; do
            looks_like "$(screen_pixel "${point%,*}" "${point#*,}")" "$colour" || continue 2
        done
        return 0
    done
    return 1
}

# The video panel of the main window after geometry_of: the client area
# below the menu bar (menu lines high) and above the bottom panel.
panel_of_main() {
    panel_left=$X panel_top=$((Y + menu))
    panel_right=$((X + WIDTH)) panel_bottom=$((Y + HEIGHT - panel2))
}

# expect_picture WHAT LEFT TOP WIDTH HEIGHT: red inside the rectangle (screen
# coordinates) and black just outside each edge that lies inside the panel
# (panel_left, panel_top, panel_right, panel_bottom).
expect_picture() {
    local what=$1 left=$2 top=$3 width=$4 height=$5
    local middle_x=$((left + width / 2)) middle_y=$((top + height / 2))
    local inside=("$((left + 3)),$middle_y" "$((left + width - 4)),$middle_y"
                  "$middle_x,$((top + 3))" "$middle_x,$((top + height - 4))")
    local shown=() point
    wait_for_colour "$red" "${inside[@]}" || {
        for point in "${inside[@]}"; do shown+=("$point=$(screen_pixel "${point%,*}" "${point#*,}")"); done
        fail "$what: no red picture filling $width x $height at $left,$top: ${shown[*]}"
    }
    local bars=()
    ((left - 3 >= panel_left)) && bars+=("$((left - 3)),$middle_y")
    ((left + width + 3 < panel_right)) && bars+=("$((left + width + 3)),$middle_y")
    ((top - 3 >= panel_top)) && bars+=("$middle_x,$((top - 3))")
    ((top + height + 3 < panel_bottom)) && bars+=("$middle_x,$((top + height + 3))")
    ((${#bars[@]} > 0)) || return 0
    shown=()
    wait_for_colour "$black" "${bars[@]}" || {
        for point in "${bars[@]}"; do shown+=("$point=$(screen_pixel "${point%,*}" "${point#*,}")"); done
        fail "$what: no black bars around the picture: ${shown[*]} (window $WIDTH x $HEIGHT at $X,$Y)"
    }
}

# Opens the context menu on the picture and chooses an item by its access key.
choose() {
    xdotool mousemove "$((X + WIDTH / 2))" "$((Y + menu + 10))" click 3
    wait_for_windows 2 >/dev/null || fail "no context menu on the picture"
    xdotool key "$1"
}

# Waits up to 10 s until the main window, frame included, lies inside the
# screen, reaches its full height and stands in the middle across it; sets X,
# Y, WIDTH and HEIGHT. A busy window manager may carry out the new size before
# the move that centres it: the picture is looked for only where it ends up.
wait_for_full_height() {
    local deadline=$((SECONDS + 10)) left_room right_room
    while ((SECONDS < deadline)); do
        geometry_of "$main"
        if on_screen "$main" "$screen_width" "$screen_height" &&
            ((Y - FRAME_TOP == 0 && Y + HEIGHT + FRAME_BOTTOM == screen_height)); then
            left_room=$((X - FRAME_LEFT)) right_room=$((screen_width - X - WIDTH - FRAME_RIGHT))
            ((left_room - right_room <= 1 && right_room - left_room <= 1)) && return 0
        fi
        sleep 0.05
    done
    return 1
}

# Ends the player as the desktop would and expects a clean exit.
quit_player() {
    kill -TERM "$player"
    wait_for_exit 15
    ((EXIT_CODE == 0)) || fail "exit code $EXIT_CODE"
}

make_clip "$work/small.mp4" 160x120 20 red
open_clip "$work/small.mp4" 261
# The X window holds the menu bar above the client area of 120 + 44 lines.
menu=$((HEIGHT - 120 - panel2))
panel_of_main
expect_picture "160x120 at natural size" $((X + 50)) "$panel_top" 160 120

choose 2
wait_for_width 320 || fail "X 2 on 160x120 gave a window $WIDTH wide, not 320"
((HEIGHT - menu == 312)) || fail "X 2 on 160x120 gave a client area $((HEIGHT - menu)) high, not 312"
panel_of_main
expect_picture "160x120 at X 2" "$X" $((panel_top + 14)) 320 240
quit_player

make_clip "$work/pal.mp4" 768x576 20 red
open_clip "$work/pal.mp4" 768
choose 2
# Twice 768x576 does not fit: the window grows to the largest of its shape
# that does, which on a wide screen takes the work area's whole height.
wait_for_full_height ||
    fail "X 2 on 768x576 gave a window ${WIDTH}x${HEIGHT} at $X,$Y, frame $FRAME_LEFT,$FRAME_RIGHT,$FRAME_TOP,$FRAME_BOTTOM"
echo "X 2 on 768x576: window ${WIDTH}x${HEIGHT} at $X,$Y"
((WIDTH > 768)) || fail "X 2 on 768x576 left the window $WIDTH wide"
# X 2 adds 72 lines below the doubled picture; the rest is the picture's.
picture_height=$((HEIGHT - menu - 72))
((WIDTH * 3 / 4 - picture_height <= 1 && picture_height - WIDTH * 3 / 4 <= 1)) ||
    fail "X 2 on 768x576 gave $WIDTH x $picture_height, not 4:3"
panel_of_main
expect_picture "768x576 at X 2" "$X" $(((panel_top + panel_bottom - WIDTH * 3 / 4) / 2)) \
    "$WIDTH" $((WIDTH * 3 / 4))

# Full screen: 1440x1080 in the middle of the 1920x1080 screen.
xdotool mousemove "$((X + WIDTH / 2))" "$((panel_top + 200))" click --repeat 2 --delay 80 1
panel_left=0 panel_top=0 panel_right=$screen_width panel_bottom=$screen_height
expect_picture "4:3 in full screen" 240 0 1440 1080
quit_player

make_clip "$work/wide.mp4" 640x360 20 red
open_clip "$work/wide.mp4" 640
# Resized by hand to a client area of 1000x500: its 456-line panel holds a
# 810x456 picture (16:9), bars left and right.
xdotool windowsize "$main" 1000 $((menu + 500))
wait_for_width 1000 || fail "the window did not take the width of 1000"
((HEIGHT - menu == 500)) || fail "the window took the height $((HEIGHT - menu)), not 500"
panel_of_main
expect_picture "16:9 in a 1000x500 window" $((X + 95)) "$panel_top" 810 456

quit_player
echo "picture-shape checks passed"
