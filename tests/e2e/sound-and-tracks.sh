#!/usr/bin/env bash
# End to end, on a real X display with a window manager and a private session
# bus, listening to what the player writes (SDL's disk audio driver): a film
# with an English and a Japanese audio track starts on the default one; "#"
# switches to the other; "9" and the mouse wheel over the picture change the
# volume; MPRIS Volume 0.5 lowers the sound; "]" five times plays at 1.61x
# (MPRIS Rate), faster and at the same pitch, and Backspace goes back to 1x;
# the next start reads the volume 0.5 back.
# Usage (under tests/with-xvfb.sh -w, which gives a session bus):
#   sound-and-tracks.sh TARNVIEW
set -euo pipefail

tarnview=$1
here=$(dirname "$0")
source "$here/lib.sh"

rate=48000
# Tones of one level on both tracks: 440 Hz in English (the default), 880 Hz
# in Japanese.
ffmpeg -loglevel error -y -f lavfi -i "testsrc2=size=320x240:rate=25:duration=60" \
    -f lavfi -i "sine=frequency=440:sample_rate=$rate:duration=60" \
    -f lavfi -i "sine=frequency=880:sample_rate=$rate:duration=60" \
    -map 0:v -map 1:a -map 2:a -c:v mpeg4 -q:v 5 -c:a flac -ac 2 \
    -metadata:s:a:0 language=eng -metadata:s:a:1 language=jpn \
    -disposition:a:0 default -disposition:a:1 0 "$work/two tracks.mkv"

export SDL_AUDIODRIVER=disk
start_player() {
    rm -f "$work/sound.raw"
    SDL_DISKAUDIOFILE="$work/sound.raw" "$tarnview" "$work/two tracks.mkv" \
        2>>"$work/stderr" &
    player=$!
    main_window=$(wait_for_window "two tracks.mkv|Playing") || fail "no player window"
}

# The last 0.3 s the player wrote: sets LEVEL (RMS, in thousandths) and PITCH (Hz).
listen() {
    [[ -s "$work/sound.raw" ]] || return 1
    read -r rms hz < <("$here/sound-level.py" "$work/sound.raw" 2 "$rate" 0.3)
    LEVEL=$(awk -v r="$rms" 'BEGIN { printf "%d", r * 1000 }')
    PITCH=$hz
}
pitch_near() { listen && ((PITCH > $1 * 95 / 100 && PITCH < $1 * 105 / 100)); }
level_below() { listen && ((LEVEL > 0 && LEVEL < $1)); }
level_above() { listen && ((LEVEL > $1)); }

player_property() {
    dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2.tarnview /org/mpris/MediaPlayer2 \
        org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2.Player string:"$1" |
        awk 'END { print $NF }'
}
volume() { player_property Volume; }

start_player
wait_until 20 pitch_near 440 || fail "the default (English, 440 Hz) track did not play: ${PITCH:-nothing} Hz"
wait_until 5 level_above 50 || fail "the sound was too low at full volume: $LEVEL"
full=$LEVEL

press "$main_window" numbersign
wait_until 5 pitch_near 880 || fail "# did not switch to the Japanese (880 Hz) track: $PITCH Hz"

# 80 % gives (0.8)^3 of the full amplitude, about half.
press "$main_window" 9 9 9 9
wait_until 5 level_below $((full * 70 / 100)) || fail "9 did not lower the sound: $LEVEL of $full"
lowered=$LEVEL

geometry_of "$main_window"
xdotool mousemove --window "$main_window" 100 100 click 4 click 4 click 4 click 4
wait_until 5 level_above $((lowered * 130 / 100)) || fail "the wheel did not raise the sound: $LEVEL"

dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2.tarnview /org/mpris/MediaPlayer2 \
    org.freedesktop.DBus.Properties.Set string:org.mpris.MediaPlayer2.Player string:Volume \
    variant:double:0.5 >/dev/null || fail "Volume could not be set"
wait_until 5 level_below $((full * 25 / 100)) || fail "MPRIS Volume 0.5 did not lower the sound: $LEVEL of $full"
[[ "$(volume)" == 0.5 ]] || fail "Volume reads $(volume) after setting 0.5"

# Faster, with the pitch kept: the place runs at about 1.6 times real time.
press "$main_window" bracketright bracketright bracketright bracketright bracketright
wait_until 5 eval '[[ "$(player_property Rate)" == 1.61 ]]' ||
    fail "Rate reads $(player_property Rate) after ] five times, not 1.61"
sleep 0.5 # the sound made for 1x has left the device
wait_until 5 pitch_near 880 || fail "the sound at 1.61x lost its pitch: $PITCH Hz"
from=$(player_property Position)
sleep 1
advanced=$((($(player_property Position) - from) / 1000))
((advanced > 1300 && advanced < 1900)) || fail "at 1.61x the place moved $advanced ms in a second"
press "$main_window" BackSpace
wait_until 5 eval '[[ "$(player_property Rate)" == 1 ]]' || fail "Backspace left Rate at $(player_property Rate)"

# The next start keeps the volume.
press "$main_window" ctrl+q
wait_until 10 eval '! kill -0 "$player" 2>/dev/null' || fail "Ctrl+Q did not close the player"
wait "$player" || fail "the player ended with status $? after Ctrl+Q"
player=
start_player
wait_until 10 eval '[[ "$(volume)" == 0.5 ]]' || fail "the next start read Volume $(volume), not 0.5"
wait_until 20 level_below $((full * 25 / 100)) || fail "the next start played at $LEVEL of $full"
echo "sound and track checks passed"
