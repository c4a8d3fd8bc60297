#!/usr/bin/env bash
# End to end under a window manager: when the settings cannot be stored (the
# configuration folder is a plain file), a window-manager close of the main
# window shows the error and the player still ends.
# Usage (under tests/with-xvfb.sh -w): close-unstorable.sh TARNVIEW
set -euo pipefail
tarnview=$1
source "$(dirname "$0")/lib.sh"

XDG_CONFIG_HOME=$work/config-is-a-file
echo "not a folder" >"$XDG_CONFIG_HOME"

"$tarnview" 2>"$work/stderr" &
player=$!
# A notice that the settings cannot be read may come first; the main window,
# 261 pixels wide without media, follows once it is answered.
main=
for _ in 1 2; do
    window=$(wait_for_windows 1) || fail "no window"
    geometry_of "$window"
    if ((WIDTH == 261)); then
        main=$window
        break
    fi
    xdotool windowactivate --sync "$window" key Return
    sleep 0.3
done
[[ -n "$main" ]] || fail "no main window"

wm_close "$main"
windows=$(wait_for_windows 2) || fail "no error box after the close"
box=$(grep -v "^$main\$" <<<"$windows")
[[ "$(xdotool getwindowname "$box")" == Tarnview ]] || fail "the error box is not captioned Tarnview"
kill -0 "$player" || fail "the player ended before the error was shown"
import -window root "$work/error-box.png"

xdotool windowactivate --sync "$box" key Return
wait_for_exit 15
((EXIT_CODE == 0)) || fail "exit code $EXIT_CODE"
echo "close checks passed"
