#!/usr/bin/env bash
# End to end under a window manager, against a web server on 127.0.0.1 that
# the test starts (stream-server.py): a clip named by its web address plays,
# named by its address's last segment, with its length; a seek shows the
# picture there at once; while the server pauses, "Buffering N %" shows over
# the picture and goes once it goes on; a short drop is bridged; a server
# gone for good, a refused port and an unknown name give the error box; a
# close while the server is silent ends the player at once; the remembered
# folder stays as it was. MPRIS's OpenUri opens web addresses. While an open
# waits for a server that never answers or a name lookup that hangs, the
# window lives (its caption is the address, MPRIS answers) and a close or
# SIGTERM ends the player at once, the settings stored.
# Usage (under tests/with-xvfb.sh -w, which gives a session bus):
# stream.sh TARNVIEW BUILD_FOLDER (where libslow_name_lookup.so is)
set -euo pipefail
tarnview=$1
slow_lookup=$2/libslow_name_lookup.so
here=$(dirname "$0")
source "$here/lib.sh"

server=
stream_cleanup() {
    [[ -n "$server" ]] && kill "$server" 2>/dev/null
    e2e_cleanup
}
trap stream_cleanup EXIT

# Below the video panel: the seek bar and the control bar.
panel2=44

# 8 s, yellow, blue from 4.52 s on; the index first, as servers publish MP4.
make_clip "$work/raw.mp4" 320x240 8 yellow \
    "drawbox=x=0:y=0:w=iw:h=ih:color=blue:t=fill:enable='gte(t,4.52)'"
ffmpeg -v error -y -i "$work/raw.mp4" -c copy -movflags +faststart "$work/my clip.mp4" ||
    fail "ffmpeg could not move the index first"
size=$(stat -c %s "$work/my clip.mp4")
# Sent at twice the speed it plays, as a network would, so that a fault at a
# byte comes about when playing needs that byte.
rate=$((size / 4))
half=$((size / 2))

python3 "$here/stream-server.py" "$work" >"$work/server-port" 2>"$work/stderr-server" &
server=$!
wait_until 20 grep -q port "$work/server-port" || fail "the stream server did not start"
base="http://127.0.0.1:$(awk '{print $2}' "$work/server-port")"
clip="my%20clip.mp4"

mpris() { playerctl --player=tarnview "$@" 2>/dev/null; }
status_is() { [[ "$(mpris status)" == "$1" ]]; }
# The picture's pixel at (x, y) of a 320x240 picture at natural size.
picture_pixel() {
    geometry_of "$main"
    screen_pixel $((X + $1)) $((Y + HEIGHT - panel2 - 240 + $2))
}
picture_is() { looks_like "$(picture_pixel 160 200)" "$1"; }
# The on-screen text's box, black at 160 of 255, over the picture's top-left
# corner, yellow or blue.
text_shows() {
    local corner
    corner=$(picture_pixel 12 12)
    looks_like "$corner" 95,95,0 || looks_like "$corner" 0,0,95
}
no_text() { ! text_shows; }
# The player's one window other than the main window: its error box.
error_box() {
    local windows
    windows=$(player_windows)
    (($(grep -c . <<<"$windows") == 2)) || return 1
    grep -v "^$main\$" <<<"$windows"
}
quit_player() {
    kill -TERM "$player"
    wait_for_exit 15
    ((EXIT_CODE == 0)) || fail "exit code $EXIT_CODE"
}
# Waits until the server holds the Nth request for its silent address.
silent_requests() { (($(grep -c "silent on" "$work/stderr-server") >= $1)); }
# Milliseconds from STARTED (date +%s%N) until the player has ended.
ended_after() {
    while kill -0 "$player" 2>/dev/null && (($(date +%s%N) - $1 < 5000000000)); do
        sleep 0.01
    done
    echo $((($(date +%s%N) - $1) / 1000000))
}
# Asks for the end by the command given, and checks that the player ends at
# once (500 ms) and well; the first argument names the case.
ends_at_once() {
    local what=$1 started closed_ms
    shift
    started=$(date +%s%N)
    "$@"
    closed_ms=$(ended_after "$started")
    echo "$what, to the exit: $closed_ms ms"
    ((closed_ms <= 500)) || fail "the player ended $closed_ms ms after: $what"
    wait_for_exit 5
    ((EXIT_CODE == 0)) || fail "exit code $EXIT_CODE after: $what"
}
hive="$XDG_CONFIG_HOME/tarnview/current-user.hive"

# Plays from the start, named by its address, with the server's length.
open_clip "$base/files/$clip" 320
wait_until 10 status_is Playing || fail "status $(mpris status), not Playing"
[[ "$(mpris metadata xesam:title)" == "my clip.mp4" ]] ||
    fail "title $(mpris metadata xesam:title), not the address's last segment"
[[ "$(mpris metadata xesam:url)" == "$base/files/$clip" ]] || fail "url $(mpris metadata xesam:url)"
[[ "$(mpris metadata mpris:length)" == 8000000 ]] || fail "length $(mpris metadata mpris:length)"
wait_until 10 picture_is 255,255,0 || fail "the yellow start does not show"
# A seek past the colour change shows the blue at once, read from there.
mpris position 6
wait_until 2 picture_is 0,0,255 || fail "the seek to 6 s does not show the blue picture"
place=$(mpris position | cut -d. -f1)
((place >= 6)) || fail "the place is $place s after the seek to 6 s"
no_text || fail "a text shows over the picture while nothing waits"

# The server pauses for 4 s at the middle: the text shows and goes again.
mpris open "$base/pause/$half/4000/$clip?rate=$rate" || fail "OpenUri refused a web address"
wait_until 20 text_shows || fail "no buffering text while the server pauses"
geometry_of "$main"
import -window root -crop "320x40+$X+$((Y + HEIGHT - panel2 - 240))" "$work/buffering.png"
wait_until 20 no_text || fail "the buffering text stays after the server went on"
status_is Playing || fail "status $(mpris status) after the wait"

# A connection dropped in the middle is taken up again: playing reaches the end.
mpris open "$base/drop/$half/$clip?rate=$rate"
ended() { [[ "$(mpris position | cut -d. -f1)" == 8 ]] && ! status_is Playing; }
wait_until 30 ended || fail "a short drop stopped playing at $(mpris position) s"
[[ -z "$(error_box)" ]] || fail "an error box after a short drop"

# A server gone for good in the middle: the error box, once reconnecting failed.
mpris open "$base/gone/$half/$clip?rate=$rate"
wait_until 30 error_box >/dev/null || fail "no error box for a server gone for good"
xdotool windowactivate --sync "$(error_box)" key Return
wait_until 10 eval '[[ -z "$(error_box)" ]]' || fail "the error box stays"

# A server that never answers: the window lives while the open waits, and
# its close ends the player at once, the settings stored.
mpris volume 0.45
mpris open "$base/silent/$clip" &
wait_until 10 silent_requests 1 || fail "the player did not ask the silent server"
wait_until 5 eval '[[ "$(xdotool getwindowname "$main")" == "$base/silent/$clip" ]]' ||
    fail "the caption is $(xdotool getwindowname "$main") while the open waits"
[[ "$(mpris volume)" == 0.45* ]] || fail "MPRIS does not answer while the open waits"
ends_at_once "close while an open waits for a silent server" wm_close "$main"
grep -q "Volume.*45\|Volume.*2[dD]" "$hive" || fail "the volume was not stored: $(cat "$hive")"

# Named on the command line: the window shows while the start-up waits, and
# SIGTERM ends the wait at once.
"$tarnview" "$base/silent/$clip" 2>"$work/stderr" &
player=$!
wait_until 20 silent_requests 2 || fail "the start-up did not ask the silent server"
waiting=$(wait_for_windows 1) || fail "no window while the start-up waits"
[[ "$(xdotool getwindowname "$waiting")" == "$base/silent/$clip" ]] ||
    fail "the window waiting at start-up is captioned $(xdotool getwindowname "$waiting")"
ends_at_once "SIGTERM while the start-up waits for a silent server" kill -TERM "$player"
grep -q "Volume.*45\|Volume.*2[dD]" "$hive" || fail "the stored volume was lost: $(cat "$hive")"

# Refused and unknown: the error box at start, and the exit status says so.
closed=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
for address in "http://127.0.0.1:$closed/a.mp4" "http://tarnview-test.invalid/a.mp4"; do
    "$tarnview" "$address" 2>"$work/stderr" &
    player=$!
    box=$(wait_for_windows 1) || fail "no error box for $address"
    [[ "$(xdotool getwindowname "$box")" == a.mp4 ]] ||
        fail "the box for $address is captioned $(xdotool getwindowname "$box")"
    xdotool windowactivate --sync "$box" key Return
    wait_for_exit 15
    ((EXIT_CODE == 1)) || fail "exit code $EXIT_CODE for $address"
done

# A name whose lookup hangs, which nothing can break off: the window shows
# the address meanwhile, and its close still ends the player at once.
ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0" LD_PRELOAD="$slow_lookup" \
    "$tarnview" "http://media.slow/$clip" 2>"$work/stderr" &
player=$!
waiting=$(wait_for_windows 1) || fail "no window while the name is looked up"
[[ "$(xdotool getwindowname "$waiting")" == "http://media.slow/$clip" ]] ||
    fail "the window waiting for the name is captioned $(xdotool getwindowname "$waiting")"
ends_at_once "close while the name is looked up" wm_close "$waiting"

# The server falls silent in the middle: a close ends the player at once.
open_clip "$base/stall/$half/$clip?rate=$rate" 320
wait_until 20 text_shows || fail "no buffering text while the server is silent"
started=$(date +%s%N)
wm_close "$main"
while [[ -n "$(player_windows)" ]] && (($(date +%s%N) - started < 5000000000)); do
    sleep 0.01
done
closed_ms=$((($(date +%s%N) - started) / 1000000))
echo "close while the server is silent, to the windows gone: $closed_ms ms"
((closed_ms <= 500)) || fail "the windows went $closed_ms ms after the close"
wait_for_exit 10
((EXIT_CODE == 0)) || fail "exit code $EXIT_CODE"
grep -q "Open Dir" "$hive" || fail "the settings were not stored"
! grep -q "http" "$hive" || fail "a web address became the remembered folder: $(cat "$hive")"
echo "stream checks passed"
