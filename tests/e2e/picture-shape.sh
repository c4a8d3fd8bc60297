#!/usr/bin/env bash
# End to end under a window manager on a 1920x1080 screen: the picture keeps
# its shape between black bars. A 160x120 video shows at its natural size in
# a window as wide as the control bar, and at twice that size after X 2; a
# 768x576 video after X 2 gets a window inside the work area, keeps its shape
# in a window resized by hand and in full screen.
# Usage (under tests/with-xvfb.sh -w -s 1920x1080): picture-shape.sh TARNVIEW
set -euo pipefail
tarnview=$1
source "$(dirname "$0")/lib.sh"

red=254,0,0
black=0,0,0

# Waits until the screen shows the colour at each "x,y" given.
wait_for_colour() {
    local colour=$1 point
    shift
    for _ in $(seq 1 100); do
        for point in "$@"; do
            looks_like "$(screen_pixel "${point%,*}" "${point#*,}")" "$colour" || continue 2
        done
        return 0
    done
    return 1
}

# expect_picture WHAT LEFT TOP WIDTH HEIGHT: red inside the rectangle (screen
# coordinates), black just outside each edge that lies inside the video panel
# (X, Y, WIDTH, HEIGHT - 44 of the main window, or the whole screen).
expect_picture() {
    local what=$1 left=$2 top=$3 width=$4 height=$5 panel_right=$6 panel_bottom=$7
    local middle_x=$((left + width / 2)) middle_y=$((top + height / 2))
    wait_for_colour "$red" "$((left + 3)),$middle_y" "$((left + width - 4)),$middle_y" \
        "$middle_x,$((top + 3))" "$middle_x,$((top + height - 4))" ||
        fail "$what: no red picture filling $width x $height at $left,$top"
    local bars=()
    ((left - 3 > panel_left)) && bars+=("$((left - 3)),$middle_y")
    ((left + width + 3 < panel_right)) && bars+=("$((left + width + 3)),$middle_y")
    ((top - 3 > panel_top)) && bars+=("$middle_x,$((top - 3))")
    ((top + height + 3 < panel_bottom)) && bars+=("$middle_x,$((top + height + 3))")
    ((${#bars[@]} > 0)) || return 0
    local shown=() point
    wait_for_colour "$black" "${bars[@]}" || {
        for point in "${bars[@]}"; do shown+=("$point=$(screen_pixel "${point%,*}" "${point#*,}")"); done
        fail "$what: no black bars around the picture: ${shown[*]} (client $WIDTH x $HEIGHT at $X,$Y)"
    }
}

# Opens the context menu on the picture and chooses an item by its access key.
choose() {
    xdotool mousemove "$((X + WIDTH / 2))" "$((Y + 10))" click 3
    sleep 0.3
    xdotool key "$1"
}

make_clip "$work/small.mp4" 160x120 20 red
open_clip "$work/small.mp4" 261
# The window's X geometry counts the menu bar's height in as well; the video
# panel starts at its top.
menu=$((HEIGHT - 164))
panel_left=$X panel_top=$Y
expect_picture "160x120 at natural size" $((X + 50)) "$Y" 160 120 $((X + 261)) $((Y + 120))

choose 2
wait_for_width 320 || fail "X 2 on 160x120 gave a window $WIDTH wide, not 320"
((HEIGHT == menu + 312)) || fail "X 2 on 160x120 gave a window $((HEIGHT - menu)) high, not 312"
panel_left=$X panel_top=$Y
expect_picture "160x120 at X 2" "$X" $((Y + 14)) 320 240 $((X + 320)) $((Y + 268))
kill -TERM "$player"
wait_for_exit 15

make_clip "$work/pal.mp4" 768x576 20 red
open_clip "$work/pal.mp4" 768
choose 2
# The window grows, but no further than the work area lets it.
for _ in $(seq 1 100); do
    geometry_of "$main"
    ((WIDTH > 768)) && break
    sleep 0.05
done
((WIDTH > 768)) || fail "X 2 on 768x576 left the window $WIDTH wide"
sleep 0.5
geometry_of "$main"
read -r left right top bottom < <(xprop -id "$main" _NET_FRAME_EXTENTS |
    sed -n 's/.*= *\([0-9]*\), *\([0-9]*\), *\([0-9]*\), *\([0-9]*\).*/\1 \2 \3 \4/p')
: "${left:=0}" "${right:=0}" "${top:=0}" "${bottom:=0}"
echo "X 2 on 768x576: client area ${WIDTH}x${HEIGHT} at $X,$Y"
((X - left >= 0 && Y - top >= 0)) || fail "after X 2 the frame starts off the screen"
((X + WIDTH + right <= 1920)) || fail "after X 2 the window reaches past the right edge"
((Y + HEIGHT + bottom <= 1080)) || fail "after X 2 the window reaches past the bottom edge"

# Resized by hand to 1000x500: a 456-line panel holds a 608x456 picture.
xdotool windowsize "$main" 1000 $((menu + 500))
wait_for_width 1000 || fail "the window did not take the width of 1000"
((HEIGHT == menu + 500)) || fail "the window took the height $((HEIGHT - menu)), not 500"
panel_left=$X panel_top=$Y
expect_picture "4:3 in a 1000x500 window" $((X + 196)) "$Y" 608 456 $((X + 1000)) $((Y + 456))

# Full screen: 1440x1080 in the middle of the 1920x1080 screen.
xdotool mousemove "$((X + 500))" "$((Y + 200))" click --repeat 2 --delay 80 1
panel_left=0 panel_top=0
expect_picture "4:3 in full screen" 240 0 1440 1080 1920 1080

kill -TERM "$player"
wait_for_exit 15
((EXIT_CODE == 0)) || fail "exit code $EXIT_CODE"
echo "picture-shape checks passed"
