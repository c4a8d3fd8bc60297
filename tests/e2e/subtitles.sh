#!/usr/bin/env bash
# End to end under a window manager: subtitles show over the picture without
# being asked for. A Matroska file with a default SubRip track shows its text
# over the bottom of the picture (v hides it, j turns tracks off and on), as
# does a .srt file beside an .mp4; the same clip without either shows none.
# Usage (under tests/with-xvfb.sh -w): subtitles.sh TARNVIEW
set -euo pipefail
tarnview=$1
source "$(dirname "$0")/lib.sh"

# Below the video panel: the seek bar and the control bar.
panel2=44

# Bright pixels (the subtitles' white over the black clip) in the lower
# third of the 320x240 picture at natural size, after geometry_of.
bright_pixels_low() {
    local menu=$((HEIGHT - 240 - panel2))
    import -window root -crop "320x80+$X+$((Y + menu + 160))" png:- |
        convert png:- -colorspace gray -threshold 62% -format "%[fx:round(mean*w*h)]" info:
}

has_text() {
    (($(bright_pixels_low) > 40))
}

quit_player() {
    kill -TERM "$player"
    wait_for_exit 15
    ((EXIT_CODE == 0)) || fail "exit code $EXIT_CODE"
}

make_clip "$work/plain.mp4" 320x240 20 black
printf '1\n00:00:00,000 --> 00:00:20,000\nSUBTITLES SHOW HERE\n' >"$work/events.srt"

# Without subtitles: the black picture alone, once it is on the screen.
open_clip "$work/plain.mp4" 320
picture_black() {
    looks_like "$(screen_pixel $((X + 160)) $((Y + HEIGHT - panel2 - 120)))" 0,0,0
}
wait_until 20 picture_black || fail "the black picture does not show"
count=$(bright_pixels_low)
((count == 0)) || fail "$count bright pixels without subtitles"
quit_player

ffmpeg -v error -y -i "$work/plain.mp4" -i "$work/events.srt" -map 0 -map 1 -c copy -c:s srt \
    -disposition:s:0 default "$work/film.mkv" || fail "ffmpeg could not make film.mkv"
open_clip "$work/film.mkv" 320
wait_until 20 has_text || fail "no subtitle text over the Matroska file's picture"
# v hides and shows them; j goes through the tracks and "off".
no_text() { ! has_text; }
press "$main" v
wait_until 5 no_text || fail "v did not hide the subtitles"
press "$main" v
wait_until 5 has_text || fail "a second v did not show the subtitles again"
press "$main" j
wait_until 5 no_text || fail "j past the only track did not turn the subtitles off"
press "$main" j
wait_until 5 has_text || fail "j did not come back to the track"
quit_player

mkdir "$work/beside"
cp "$work/plain.mp4" "$work/beside/film.mp4"
cp "$work/events.srt" "$work/beside/film.srt"
open_clip "$work/beside/film.mp4" 320
wait_until 20 has_text || fail "no subtitle text from the .srt beside the .mp4"
quit_player
echo "subtitle checks passed"
