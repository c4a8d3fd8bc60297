#!/usr/bin/env bash
# End to end under a window manager: SIGTERM ends a player that plays a file
# with sound, opened through File > Open, within 2 s and as a close does: the
# file's folder is stored as "Open Dir", and the place in the film, left at
# 40 %, is where the film starts again. Files named together on the command
# line play as a list (>), and > opens a folder's next episode.
# Usage (under tests/with-xvfb.sh -w): terminate-signal.sh TARNVIEW
set -euo pipefail
tarnview=$1
source "$(dirname "$0")/lib.sh"

folder="$work/clip folder"
mkdir -p "$folder"
# A place is kept only in a film of a minute or more.
make_clip "$folder/clip.mp4" 320x240 70

"$tarnview" 2>"$work/stderr" &
player=$!
main=$(wait_for_windows 1) || fail "no main window"
xdotool windowactivate --sync "$main" key --clearmodifiers alt+f
sleep 0.3
xdotool key o
wait_for_windows 2 >/dev/null || fail "File > Open showed no dialog"
sleep 0.3
xdotool type --delay 5 "$folder/clip.mp4"
submit_file_dialog || fail "the dialog stayed"
wait_for_width 320 || fail "the clip did not open: the window is $WIDTH wide"
mpris() { playerctl --player=tarnview "$@" 2>/dev/null; }
at_least() { [[ "$(mpris position | cut -d. -f1)" -ge "$1" ]]; }
mpris position 28 # 40 %
wait_until 10 at_least 28 || fail "the seek to 28 s reached $(mpris position) s"

hive="$XDG_CONFIG_HOME/tarnview/current-user.hive"
# The film's own key names its path too: the folder must be "Open Dir"'s.
open_dir_stored() { grep -F '"Open Dir"' "$hive" 2>/dev/null | grep -qF "$folder"; }
started=$(date +%s%N)
kill -TERM "$player"
# The player's own part, settings stored and windows gone, takes well under
# 2 s; a sanitizer build then spends seconds on its leak check before the
# process really ends, so that gets a longer deadline.
while (($(date +%s%N) - started < 2000000000)); do
    [[ -z "$(player_windows)" ]] && open_dir_stored && break
    sleep 0.02
done
closed=$(date +%s%N)
echo "SIGTERM to settings stored and windows gone: $(((closed - started) / 1000000)) ms"
[[ -z "$(player_windows)" ]] || fail "the windows are still shown 2 s after SIGTERM"
wait_for_exit 10
((EXIT_CODE == 0)) || fail "exit code $EXIT_CODE"
[[ -f "$hive" ]] || fail "no settings stored"
grep -q "Open Dir" "$hive" || fail "\"Open Dir\" not stored: $(cat "$hive")"
open_dir_stored || fail "the folder is not stored: $(cat "$hive")"
echo "signal checks passed"

# Named together, two files are a list: the first plays, where it was left,
# and > opens the second. The second, opened again by the desktop, is one
# episode of its folder: > opens the next in natural order, skipping others.
cp "$folder/clip.mp4" "$folder/second.mp4"
for name in "ep2.mp4" "ep10.mp4"; do cp "$folder/clip.mp4" "$folder/$name"; done
touch "$folder/ep3.txt"
"$tarnview" "$folder/clip.mp4" "$folder/second.mp4" 2>"$work/stderr" &
player=$!
wait_for_width 320 || fail "the list did not open: the window is $WIDTH wide"
title_is() { [[ "$(mpris metadata xesam:title)" == "$1" ]]; }
wait_until 10 title_is clip.mp4 || fail "the list plays $(mpris metadata xesam:title)"
place=$(mpris position | cut -d. -f1)
((place >= 28 && place < 40)) || fail "the film started at $place s, not where it was left"
press "$main" greater
wait_until 10 title_is second.mp4 || fail "> opened $(mpris metadata xesam:title)"
mpris open "file://$folder/ep2.mp4"
wait_until 10 title_is ep2.mp4 || fail "OpenUri opened $(mpris metadata xesam:title)"
wait_for_width 320 || fail "ep2.mp4 did not show: the window is $WIDTH wide"
press "$main" greater
wait_until 10 title_is ep10.mp4 || fail "> after ep2.mp4 opened $(mpris metadata xesam:title)"
echo "place and next-file checks passed"
