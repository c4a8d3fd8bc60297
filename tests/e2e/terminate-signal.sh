#!/usr/bin/env bash
# End to end under a window manager: SIGTERM ends a player that plays a file
# with sound, opened through File > Open, within 2 s and as a close does: the
# file's folder is stored as "Open Dir".
# Usage (under tests/with-xvfb.sh -w): terminate-signal.sh TARNVIEW
set -euo pipefail
tarnview=$1
source "$(dirname "$0")/lib.sh"

folder="$work/clip folder"
mkdir -p "$folder"
make_clip "$folder/clip.mp4" 320x240 20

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
sleep 1

hive="$XDG_CONFIG_HOME/tarnview/current-user.hive"
started=$(date +%s%N)
kill -TERM "$player"
# The player's own part, settings stored and windows gone, takes well under
# 2 s; a sanitizer build then spends seconds on its leak check before the
# process really ends, so that gets a longer deadline.
while (($(date +%s%N) - started < 2000000000)); do
    [[ -z "$(player_windows)" ]] && grep -qF "$folder" "$hive" 2>/dev/null && break
    sleep 0.02
done
closed=$(date +%s%N)
echo "SIGTERM to settings stored and windows gone: $(((closed - started) / 1000000)) ms"
[[ -z "$(player_windows)" ]] || fail "the windows are still shown 2 s after SIGTERM"
wait_for_exit 10
((EXIT_CODE == 0)) || fail "exit code $EXIT_CODE"
[[ -f "$hive" ]] || fail "no settings stored"
grep -q "Open Dir" "$hive" || fail "\"Open Dir\" not stored: $(cat "$hive")"
grep -qF "$folder" "$hive" || fail "the folder is not stored: $(cat "$hive")"
echo "signal checks passed"
