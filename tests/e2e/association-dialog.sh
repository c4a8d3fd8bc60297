#!/usr/bin/env bash
# End to end, under a window manager: Options > Associate shows the dialog
# centred, captioned, without title-bar buttons; Escape closes it and the rows
# and the desktop's MIME defaults are written; a write refused during the close
# keeps the dialog open with the error shown, and Cancel works once the cause
# is gone.
# Usage (under tests/with-xvfb.sh -w -s 1024x768): association-dialog.sh TARNVIEW OUTPUT_FOLDER
set -euo pipefail

tarnview=$1
output=$2
mkdir -p "$output"
source "$(dirname "$0")/../private-home.sh"
home=$(mktemp -d)
private_home "$home"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID
player=
cleanup() {
    [[ -n "$player" ]] && kill "$player" 2>/dev/null
    rm -rf "$home"
}
trap cleanup EXIT

source "$(dirname "$0")/e2e-lib.sh"

wait_until_hidden() {
    for _ in $(seq 1 200); do
        xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
        sleep 0.05
    done
    return 1
}

visible_count() {
    xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l
}

hive=$XDG_CONFIG_HOME/tarnview/classes-root.hive
caption='^   Tarnview Opens:$'

"$tarnview" 2>"$home/stderr" &
player=$!
main=$(wait_for_window '^Tarnview$') || fail "no main window"
xdotool windowactivate --sync "$main"

open_dialog() {
    xdotool windowactivate --sync "$main" key alt+o
    sleep 0.3
    xdotool key a
    wait_for_window "$caption"
}

# --- shown centred, captioned, without title-bar buttons ------------------
dialog=$(open_dialog) || fail "Options > Associate showed no dialog"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$dialog")"
# 181 x 113 of client area below its own 20-pixel caption, centred on 1024 x 768.
[[ "$WIDTH x $HEIGHT" == "181 x 133" ]] || fail "dialog is $WIDTH x $HEIGHT"
[[ "$X,$Y" == "421,317" ]] || fail "dialog at $X,$Y, expected 421,317"
extents=$(xprop -id "$dialog" _NET_FRAME_EXTENTS)
# No title bar from the window manager, hence no minimise, maximise or close.
[[ "$extents" == *"= 0, 0, 0, 0" ]] || fail "the window manager framed the dialog: $extents"
import -window root "$output/association-dialog.png"
strip=$(pixel "$output/association-dialog.png" $((X + 170)) $((Y + 10)))
body=$(pixel "$output/association-dialog.png" $((X + 170)) $((Y + 110)))
[[ "$strip" != "$body" ]] || fail "no caption strip drawn ($strip)"

# --- tick AVI, Escape: rows and desktop written ----------------------------
xdotool mousemove $((X + 25)) $((Y + 20 + 18)) click 1
sleep 0.2
xdotool key Escape
wait_until_hidden "$caption" || fail "Escape did not close the dialog"
grep -q 'c:\\\\windows\\\\Tarnview.exe %1' "$hive" || fail "no open command in the hive"
grep -q '"MIDfile"' "$hive" || fail ".MID was not given back"
answer=$(xdg-mime query default video/x-msvideo)
[[ "$answer" == tarnview.desktop ]] || fail "xdg-mime answers '$answer' for AVI"
[[ -s "$XDG_DATA_HOME/icons/hicolor/256x256/apps/tarnview.png" ]] || fail "no icon for the entry"

# --- a refused write keeps the dialog open --------------------------------
dialog=$(open_dialog) || fail "the dialog did not show again"
sleep 0.3
# Writers lock the hive first: a folder in the lock's place refuses every
# write, also to root.
rm -f "$hive.lock"
mkdir "$hive.lock"
before=$(cat "$hive")
xdotool key Escape
for _ in $(seq 1 100); do
    (($(visible_count '^Tarnview$') == 2)) && break
    sleep 0.05
done
(($(visible_count '^Tarnview$') == 2)) || fail "no error box for the refused write"
import -window root "$output/association-refused-write.png"
xdotool key Return
sleep 0.3
xdotool search --onlyvisible --name "$caption" >/dev/null || fail "the dialog closed despite the error"
[[ "$(cat "$hive")" == "$before" ]] || fail "the hive changed"

rmdir "$hive.lock"
eval "$(xdotool getwindowgeometry --shell "$dialog")"
xdotool mousemove $((X + 108 + 30)) $((Y + 20 + 56 + 12)) click 1
wait_until_hidden "$caption" || fail "Cancel did not close the dialog"
grep -q '"avifile"' "$hive" && fail "AVI was not kept associated"
answer=$(xdg-mime query default video/x-msvideo)
[[ "$answer" == tarnview.desktop ]] || fail "xdg-mime answers '$answer' after Cancel"

wm_close "$main"
for _ in $(seq 1 100); do
    kill -0 "$player" 2>/dev/null || break
    sleep 0.05
done
kill -0 "$player" 2>/dev/null && fail "the player did not end"
player=
echo "association checks passed"
