# Helpers for the end-to-end scripts: the real player on a private X display
# with a window manager (tests/with-xvfb.sh -w), driven with X events.
# Source it after `set -euo pipefail`; it makes a work folder with a private
# home in it, removed at exit.

source "$(dirname "${BASH_SOURCE[0]}")/../private-home.sh"
source "$(dirname "${BASH_SOURCE[0]}")/e2e-lib.sh"

work=$(mktemp -d)
private_home "$work/home"
player=
e2e_cleanup() {
    [[ -n "$player" ]] && kill -KILL "$player" 2>/dev/null
    rm -rf "$work"
}
trap e2e_cleanup EXIT

# Makes a clip with the ffmpeg tool, with a 440 Hz tone:
# make_clip PATH WIDTHxHEIGHT SECONDS [COLOUR [FILTER]]
# The picture is the colour (teal when not given), changed by the lavfi FILTER
# when one is given.
make_clip() {
    local path=$1 size=$2 seconds=$3 colour=${4:-teal} filter=${5:-}
    local video="color=c=$colour:s=$size:r=25:d=$seconds"
    [[ -n "$filter" ]] && video+=",$filter"
    ffmpeg -v error -y -f lavfi -i "$video" -f lavfi -i "sine=frequency=440:duration=$seconds" \
        -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest "$path" ||
        fail "ffmpeg could not make $path"
}

# A silent 320x240 clip that is red, then blue, then green, for the seconds
# given, and the colours as screen_pixel reads them:
# make_red_blue_green PATH RED_SECONDS BLUE_SECONDS GREEN_SECONDS
red=254,0,0
blue=0,0,254
green=0,254,0
make_red_blue_green() {
    local path=$1
    ffmpeg -v error -y -filter_complex \
        "color=c=red:s=320x240:r=25:d=$2[a];color=c=blue:s=320x240:r=25:d=$3[b];
         color=c=lime:s=320x240:r=25:d=$4[c];[a][b][c]concat=n=3" \
        -c:v libx264 -preset ultrafast -pix_fmt yuv420p "$path" || fail "ffmpeg could not make $path"
}

# Visible windows of the player, one id a line.
player_windows() {
    xdotool search --onlyvisible --pid "$player" 2>/dev/null || true
}

# Waits up to 20 s for COUNT visible windows of the player; prints the ids.
wait_for_windows() {
    local count=$1 ids
    for _ in $(seq 1 400); do
        ids=$(player_windows)
        if (($(grep -c . <<<"$ids") == count)); then
            echo "$ids"
            return 0
        fi
        sleep 0.05
    done
    return 1
}

# Presses Return in the file dialog until it goes and the player shows its one
# window again: a completion list that opened after the name was typed takes
# the first Return for itself, as it would from a user.
submit_file_dialog() {
    for _ in 1 2 3; do
        xdotool key Return
        for _ in $(seq 1 60); do
            (($(player_windows | grep -c .) == 1)) && return 0
            sleep 0.05
        done
    done
    return 1
}

# Sets FRAME_LEFT, FRAME_RIGHT, FRAME_TOP and FRAME_BOTTOM to the window
# manager's frame around the window (0 where it reports none).
frame_of() {
    read -r FRAME_LEFT FRAME_RIGHT FRAME_TOP FRAME_BOTTOM < <(xprop -id "$1" _NET_FRAME_EXTENTS |
        sed -n 's/.*= *\([0-9]*\), *\([0-9]*\), *\([0-9]*\), *\([0-9]*\).*/\1 \2 \3 \4/p') || true
    : "${FRAME_LEFT:=0}" "${FRAME_RIGHT:=0}" "${FRAME_TOP:=0}" "${FRAME_BOTTOM:=0}"
}

# Whether the window of the last geometry_of, frame included, lies inside a
# screen of the given size: on_screen WINDOW SCREEN_WIDTH SCREEN_HEIGHT.
on_screen() {
    frame_of "$1"
    ((X - FRAME_LEFT >= 0 && Y - FRAME_TOP >= 0 && X + WIDTH + FRAME_RIGHT <= $2 &&
        Y + HEIGHT + FRAME_BOTTOM <= $3))
}

# Waits until the player shows one window whose client area has the given
# width (the window manager answers a little later than the program asks, and
# a change of border style makes a new window); sets main to it and X, Y,
# WIDTH and HEIGHT to its client area.
wait_for_width() {
    local width=$1 ids
    for _ in $(seq 1 200); do
        ids=$(player_windows)
        if (($(grep -c . <<<"$ids") == 1)); then
            main=$ids
            geometry_of "$main"
            ((WIDTH == width)) && return 0
        fi
        sleep 0.05
    done
    return 1
}

# Starts the player on a clip and waits for its one window to show it at the
# given width: open_clip PATH WIDTH. Sets player, main, X, Y, WIDTH and HEIGHT.
open_clip() {
    local width=$2
    "$tarnview" "$1" 2>"$work/stderr" &
    player=$!
    main=$(wait_for_windows 1) || fail "no main window"
    wait_for_width "$width" || fail "the main window is $WIDTH wide, not $width"
}

# The colour of a pixel of the screen as "r,g,b" (0-255).
screen_pixel() {
    import -window root -crop "1x1+$1+$2" -depth 8 txt:- |
        sed -n 's/.*(\([0-9.]*\),\([0-9.]*\),\([0-9.]*\).*/\1,\2,\3/p' |
        awk -F, '{printf "%d,%d,%d\n", $1, $2, $3}'
}

# Whether "r,g,b" is within 40 of each channel of the expected colour.
looks_like() {
    local actual=$1 expected=$2
    awk -v a="$actual" -v e="$expected" 'BEGIN {
        split(a, x, ","); split(e, y, ",")
        for (i = 1; i <= 3; ++i) { d = x[i] - y[i]; if (d < -40 || d > 40) exit 1 }
    }'
}

# Waits up to the given seconds for the player to end; fails otherwise.
# Sets EXIT_CODE.
wait_for_exit() {
    local seconds=$1 deadline
    deadline=$(($(date +%s%N) + seconds * 1000000000))
    while (($(date +%s%N) < deadline)); do
        kill -0 "$player" 2>/dev/null || break
        sleep 0.02
    done
    kill -0 "$player" 2>/dev/null && fail "the player did not end within $seconds s"
    EXIT_CODE=0
    wait "$player" || EXIT_CODE=$?
    player=
}
