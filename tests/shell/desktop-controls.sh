#!/usr/bin/env bash
# End to end, on a private session bus and X display: the desktop's media
# controls (here playerctl and dbus-send) reach the player through the same
# handlers as a click, and the window shows it; the properties read back what
# the player does; the screen saver is held while a video plays and released
# on pause, for sound, and on quitting; without a session bus the player still
# starts and plays.
# Usage (under tests/with-xvfb.sh -w, which gives a session bus):
#   desktop-controls.sh TARNVIEW FAKE_SCREEN_SAVER OUTPUT_FOLDER
set -euo pipefail

tarnview=$1
# playerctl converts file names by the locale: a file name with "ä" needs UTF-8.
export LC_ALL=C.UTF-8
fake_screen_saver=$2
output=$3
mkdir -p "$output"
source "$(dirname "$0")/../private-home.sh"
source "$(dirname "$0")/../e2e/e2e-lib.sh"
work=$(mktemp -d)
private_home "$work/home"
player=
screen_saver=
follower=
cleanup() {
    [[ -n "$follower" ]] && kill "$follower" 2>/dev/null
    [[ -n "$player" ]] && kill "$player" 2>/dev/null
    [[ -n "$screen_saver" ]] && kill "$screen_saver" 2>/dev/null
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [[ -f "$work/screensaver.log" ]] && sed 's/^/  screen saver: /' "$work/screensaver.log" >&2
    exit 1
}

# Waits up to 20 s for a command to succeed; a guard against hangs.
eventually() {
    for _ in $(seq 1 400); do
        if eval "$1" >/dev/null 2>&1; then
            return 0
        fi
        sleep 0.05
    done
    return 1
}

mpris() {
    playerctl --player=tarnview "$@"
}

window_named() {
    xdotool search --onlyvisible --name "$1"
}

# The width of the player's main window, as the window system has it.
window_width() {
    local window
    window=$(xdotool search --onlyvisible --pid "$player" | head -n 1)
    xdotool getwindowgeometry --shell "$window" | sed -n 's/^WIDTH=//p'
}

inhibits() {
    grep -c '^Inhibit' "$work/screensaver.log" || true
}

# Whether the screen saver is held now: the last call was an Inhibit.
held() {
    [[ "$(tail -n 1 "$work/screensaver.log" | cut -d' ' -f1)" == Inhibit ]]
}

# A property of the player interface as D-Bus gives it: its last word.
property() {
    dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2.tarnview /org/mpris/MediaPlayer2 \
        org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2.Player "string:$1" |
        awk 'END { print $NF }'
}

# Seconds as playerctl prints them, compared as milliseconds.
position_ms() {
    mpris position | awk '{ printf "%d", $1 * 1000 }'
}

clip() { # name seconds size
    ffmpeg -loglevel error -y -f lavfi -i "testsrc2=size=$3:rate=25:duration=$2" \
        -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=$2" \
        -c:v mpeg4 -q:v 3 -c:a libmp3lame -b:a 96k "$work/$1"
}
clip "first clip.avi" 10 320x240
clip "zweiter Film ä.avi" 6 400x300
ffmpeg -loglevel error -y -f lavfi -i "sine=frequency=440:duration=4" "$work/tone.wav"

: >"$work/screensaver.log"
"$fake_screen_saver" "$work/screensaver.log" &
screen_saver=$!
eventually "dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.ScreenSaver | grep -q true" ||
    fail "the stand-in screen saver did not start"

# --- a video from the command line ------------------------------------------
"$tarnview" "$work/first clip.avi" 2>"$output/desktop-controls-stderr.txt" &
player=$!
eventually 'mpris status | grep -qx Playing' || fail "no player named tarnview on the bus"
mpris --follow status >"$work/status-changes" 2>/dev/null &
follower=$!
[[ "$(mpris metadata xesam:title)" == "first clip.avi" ]] || fail "title $(mpris metadata xesam:title)"
[[ "$(mpris metadata xesam:url)" == "file://$work/first%20clip.avi" ]] ||
    fail "url $(mpris metadata xesam:url)"
length=$(mpris metadata mpris:length)
((length >= 9900000 && length <= 10100000)) || fail "length $length µs, expected 10 s"
eventually held || fail "the screen saver was not held while the video played"

# PlayPause is the Pause menu item: the device pauses, the caption says so,
# the position stands and the screen may sleep again.
mpris play-pause
[[ "$(mpris status)" == Paused ]] || fail "status $(mpris status) after PlayPause"
eventually "window_named '^Paused$'" || fail "the caption did not say Paused"
eventually '! held' || fail "the screen saver was still held while paused"
paused_at=$(position_ms)
sleep 0.3
[[ "$(position_ms)" == "$paused_at" ]] || fail "the position moved while paused"
grep -qx Paused "$work/status-changes" || fail "no PropertiesChanged for the pause"

mpris play-pause
[[ "$(mpris status)" == Playing ]] || fail "status $(mpris status) after the second PlayPause"
eventually held || fail "the screen saver was not held again after playing on"

# SetPosition is a move of the seek bar: the device goes there and plays.
mpris position 6
[[ "$(mpris status)" == Playing ]] || fail "status $(mpris status) after SetPosition"
at=$(position_ms)
((at >= 6000 && at < 10000)) || fail "position $at ms after SetPosition to 6 s"
# Seek moves from where the player is (to the seek bar's 100 ms steps), and
# the player goes on playing from there.
before=$(position_ms)
mpris position 4-
at=$(position_ms)
((at >= before - 4100 && at < before)) || fail "position $at ms after seeking 4 s back from $before"

# Stop is the control bar's Stop button.
mpris stop
[[ "$(mpris status)" == Stopped ]] || fail "status $(mpris status) after Stop"
eventually '! held' || fail "the screen saver was still held after Stop"
mpris play
[[ "$(mpris status)" == Playing ]] || fail "status $(mpris status) after Play"

# Slow motion (Speed > Slow from the context menu) is a quarter of the speed.
main_window=$(xdotool search --onlyvisible --pid "$player" | head -n 1)
windows_shown() {
    xdotool search --onlyvisible --pid "$player" | wc -l
}
# Chooses Speed > Slow (s) or Normal (n), typing into each menu once it shows.
speed() {
    local before
    before=$(windows_shown)
    xdotool key --window "$main_window" Menu
    eventually "(( \$(windows_shown) > $before ))" || fail "no context menu"
    xdotool key s
    eventually "(( \$(windows_shown) > $before + 1 ))" || fail "no Speed menu"
    xdotool key "$1"
}
speed s
eventually '[[ "$(property Rate)" == 0.25 ]]' || fail "Rate $(property Rate) in slow motion"
speed n
eventually '[[ "$(property Rate)" == 1 ]]' || fail "Rate $(property Rate) back at normal speed"

# Played to the end, the last frame and the place stay: desktops are told
# "paused" there, so that they show the place rather than none.
mpris position 9.5
eventually '[[ "$(mpris status)" == Paused ]]' || fail "status $(mpris status) at the end"
at=$(position_ms)
((at >= 9900)) || fail "position $at ms at the end of a 10 s clip"
mpris play
[[ "$(mpris status)" == Playing ]] || fail "status $(mpris status) after Play at the end"

# OpenUri opens the file as File > Open does: the window takes the new
# video's width (the caption goes on to show the mode, as after File > Open).
mpris open "$work/zweiter Film ä.avi"
eventually '[[ "$(window_width)" == 400 ]]' || fail "the window is $(window_width) wide, not the video's 400"
[[ "$(mpris metadata xesam:title)" == "zweiter Film ä.avi" ]] ||
    fail "title $(mpris metadata xesam:title) after OpenUri"
[[ "$(mpris status)" == Playing ]] || fail "status $(mpris status) after OpenUri"
eventually held || fail "the screen saver was not held for the second video"

# Sound alone never holds the screen saver.
before=$(inhibits)
mpris open "$work/tone.wav"
eventually '[[ "$(window_width)" == 261 ]]' || fail "the window is $(window_width) wide, not the sound bar"
[[ "$(mpris status)" == Playing ]] || fail "status $(mpris status) for the sound file"
eventually '! held' || fail "the screen saver was still held for a sound file"
sleep 0.5
[[ "$(inhibits)" == "$before" ]] || fail "the screen saver was held for a sound file"

# Local files and web addresses open; any other scheme is refused and
# changes nothing.
if dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2.tarnview /org/mpris/MediaPlayer2 \
    org.mpris.MediaPlayer2.Player.OpenUri string:ftp://127.0.0.1/clip.avi >/dev/null 2>&1; then
    fail "an ftp address was accepted"
fi
[[ "$(mpris metadata xesam:title)" == tone.wav ]] || fail "a refused address changed the track"

# Quit closes the window as Close does, and the screen saver goes free.
mpris open "$work/first clip.avi"
eventually held || fail "the screen saver was not held for the video opened last"
dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2.tarnview /org/mpris/MediaPlayer2 \
    org.mpris.MediaPlayer2.Quit >/dev/null || fail "Quit was refused"
eventually "! kill -0 $player" || fail "the player did not end after Quit"
wait "$player" || fail "exit code $? after Quit"
player=
kill "$follower" 2>/dev/null || true
follower=
held && fail "the screen saver was still held after quitting"
[[ -f "$XDG_CONFIG_HOME/tarnview/current-user.hive" ]] || fail "quitting stored no settings"

# --- no session bus ---------------------------------------------------------
DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus \
    "$tarnview" "$work/first clip.avi" 2>"$output/no-bus-stderr.txt" &
player=$!
eventually "window_named '^first clip.avi320 X 240::'" || fail "no window without a session bus"
window=$(window_named '^first clip.avi320 X 240::' | head -n 1)
import -window "$window" "$work/frame-1.png"
sleep 0.5
import -window "$window" "$work/frame-2.png"
difference=$(compare -metric AE "$work/frame-1.png" "$work/frame-2.png" null: 2>&1 || true)
((${difference%%.*} > 0)) || fail "the picture did not move without a session bus"
wm_close "$window"
eventually "! kill -0 $player" || fail "the player did not end without a session bus"
wait "$player" || fail "exit code $? without a session bus"
player=
echo "desktop controls checks passed"
