#!/usr/bin/env bash
# End to end on a private session bus and X display: the seek bar dragged
# across a 4K film with a keyframe every 10 s, where a picture far from its
# keyframe takes seconds to decode. The player answers its media controls on
# the bus within 250 ms all along, and plays on from where the drag let go.
# Usage (under tests/with-xvfb.sh -w, which gives a session bus):
#   seek-drag.sh TARNVIEW BUS_LATENCY
set -euo pipefail
tarnview=$1
bus_latency=$2
source "$(dirname "$0")/lib.sh"

# 12 s of 3840x2160 with keyframes at 0 and 10 s. Small and quick to make:
# a quarter-size picture scaled up, at a low bitrate; decoding it still costs
# what any 4K picture does.
clip="$work/film 4k.mp4"
ffmpeg -v error -y -f lavfi \
    -i "testsrc2=size=960x540:rate=25:duration=12,scale=3840:2160:flags=fast_bilinear" \
    -f lavfi -i "sine=frequency=440:duration=12" -c:v libx264 -preset ultrafast \
    -g 250 -keyint_min 250 -sc_threshold 0 -b:v 1M -pix_fmt yuv420p -c:a aac -shortest \
    "$clip" || fail "ffmpeg could not make $clip"

mpris() {
    playerctl --player=tarnview "$@" 2>/dev/null
}
# The player's place in milliseconds.
position_ms() {
    mpris position | awk '{ printf "%d", $1 * 1000 }'
}
playing_past() {
    [[ "$(mpris status)" == Playing ]] && (($(position_ms) > $1))
}
paused_at_start() {
    [[ "$(mpris status)" == Paused ]] && (($(position_ms) < 200))
}

"$tarnview" "$clip" 2>"$work/stderr" &
player=$!
main=$(wait_for_windows 1) || fail "no main window"
wait_until 20 playing_past 300 || fail "the film did not start playing"
geometry_of "$main"

# The seek bar runs between the two clocks, 43 px in from each side of the
# window, 30 px above its bottom. Paused at the start, its handle (about
# 10 px wide) stands still at the bar's left end.
mpris position 0
mpris pause
wait_until 5 paused_at_start || fail "the film did not pause at its start"
bar_y=$((HEIGHT - 30))
from=$((43 + 5))
to=$((from + (WIDTH - 2 * 43 - 10) * 3 / 4))
# Sixteen moves over about a second, to three quarters of the bar (9 s), in
# one xdotool so that starting it does not stretch the drag.
drag=(mousemove --window "$main" "$from" "$bar_y" mousedown 1)
for step in $(seq 1 16); do
    drag+=(sleep 0.06 mousemove --window "$main"
        $((from + (to - from) * step / 16)) "$bar_y")
done
drag+=(mouseup 1)
"$bus_latency" 5 >"$work/latency" &
pinger=$!
xdotool "${drag[@]}"
# The place reads back the last target at once, while its picture decodes.
landed=$(position_ms)
echo "the drag let go at $landed ms"
((landed >= 8000 && landed <= 10000)) || fail "the drag ended at $landed ms, not near 9 s"
wait_until 10 playing_past $((landed + 500)) || fail "playing did not go on from $landed ms"
wait "$pinger" || fail "the bus could not be asked"
read -r _ calls _ failed _ slowest <"$work/latency"
echo "bus: $calls calls, $failed failed, slowest answer $slowest ms"
((failed == 0 && calls > 0)) || fail "the player did not answer on the bus"
((slowest <= 250)) || fail "the player kept the bus waiting $slowest ms"

kill -TERM "$player"
wait_for_exit 15
((EXIT_CODE == 0)) || fail "exit code $EXIT_CODE"
echo "seek-drag checks passed"
