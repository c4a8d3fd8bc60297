#!/usr/bin/env bash
# End to end under a window manager: a double click on the picture shows it as
# large as the screen allows in its shape (a 4:3 picture on a 5:4 screen
# between black bars above and below), above everything, and a double click there brings it
# back into the main window; a window-manager close (as Alt+F4 asks for) of the
# full-screen window brings the picture back as well, and so do the keys f,
# F11 (both ways) and Esc.
# Usage (under tests/with-xvfb.sh -w, 1280x1024): full-screen.sh TARNVIEW
set -euo pipefail
tarnview=$1
source "$(dirname "$0")/lib.sh"

red=254,0,0
make_clip "$work/red clip.mp4" 320x240 20 red

open_clip "$work/red clip.mp4" 320
picture_x=$((X + 160))
picture_y=$((Y + HEIGHT - 44 - 120))

# Waits until the picture shows red at a point of the screen.
wait_for_red() {
    for _ in $(seq 1 100); do
        looks_like "$(screen_pixel "$1" "$2")" "$red" && return 0
        sleep 0.1
    done
    return 1
}

# Sets `full` to the visible window that covers the whole screen.
find_full_screen_window() {
    full=
    for _ in $(seq 1 200); do
        for id in $(player_windows); do
            geometry_of "$id"
            if ((X == 0 && Y == 0 && WIDTH == 1280 && HEIGHT == 1024)); then
                full=$id
                return 0
            fi
        done
        sleep 0.05
    done
    return 1
}

# By a double click on the picture: the picture fills the screen in its shape.
enter_full_screen() {
    xdotool mousemove "$picture_x" "$picture_y" click --repeat 2 --delay 80 1
    find_full_screen_window || fail "no window covers the 1280x1024 screen"
    # 1280x960 from line 32.
    for point in "20 52" "1260 972" "640 512" "1270 40" "10 984"; do
        # shellcheck disable=SC2086
        wait_for_red $point || fail "the full screen is not red at $point: $(screen_pixel $point)"
    done
    for point in "640 10" "640 1014"; do
        # shellcheck disable=SC2086
        looks_like "$(screen_pixel $point)" 0,0,0 || fail "no black bar at $point: $(screen_pixel $point)"
    done
}

# By a key, into the same full-screen window.
key_to_full_screen() {
    press "$main" "$1"
    find_full_screen_window || fail "$1 made no window that covers the 1280x1024 screen"
    wait_for_red 640 512 || fail "the full screen after $1 is not red: $(screen_pixel 640 512)"
}

back_in_main_window() {
    wait_for_windows 1 >/dev/null || fail "the full-screen window stayed after $1"
    geometry_of "$main"
    ((WIDTH == 320)) || fail "after $1 the main window is $WIDTH wide, not 320"
    wait_for_red "$picture_x" "$picture_y" ||
        fail "after $1 the main window shows no picture: $(screen_pixel "$picture_x" "$picture_y")"
}

wait_for_red "$picture_x" "$picture_y" || fail "the main window shows no red picture"

enter_full_screen
xdotool mousemove 640 512 click --repeat 2 --delay 80 1
back_in_main_window "a double click"

enter_full_screen
wm_close "$full"
back_in_main_window "a window-manager close"

# The keys users of other players try: f and F11 go both ways, Esc comes back.
key_to_full_screen f
press "$full" Escape
back_in_main_window "Esc"

key_to_full_screen F11
press "$full" f
back_in_main_window "f"

kill -TERM "$player"
wait_for_exit 15
((EXIT_CODE == 0)) || fail "exit code $EXIT_CODE"
echo "full-screen checks passed"
