#!/usr/bin/env bash
# End to end, on a real X display with a window manager: a MIDI file named on
# the command line plays in the sound-only bar with its length in Label1 (the
# same pixels as a WAV of the same whole seconds) and an elapsed time that
# moves; File > Open with the "Sounds" filter lists a .mid file among others
# it hides, and opens it.
# Usage (under tests/with-xvfb.sh -w): midi-playback.sh TARNVIEW OUTPUT_FOLDER
set -euo pipefail

tarnview=$1
output=$2
mkdir -p "$output"
source "$(dirname "$0")/../private-home.sh"
work=$(mktemp -d)
private_home "$work/home"
player=
cleanup() {
    local status=$?
    if [[ -n "$player" ]]; then
        kill "$player" 2>/dev/null
        wait "$player" 2>/dev/null || true
    fi
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT

source "$(dirname "$0")/e2e-lib.sh"

# The first MIDI file loads a soundfont: its window may take up to 30 s.
window_timeout=30

# Waits until the window is the 261 wide bar of a sound.
wait_for_bar() {
    for _ in $(seq 1 200); do
        geometry_of "$1"
        [[ "$WIDTH" == 261 ]] && return 0
        sleep 0.05
    done
    return 1
}

# The clock labels sit in the top row of the bottom panel (44 pixels high):
# Label2 (elapsed) at its left end, Label1 (length) at its right end.
crop_label() { # SHOT left|right OUT
    local x=$((X + 2))
    [[ "$2" == right ]] && x=$((X + WIDTH - 41))
    convert "$1" -crop "39x18+$x+$((Y + HEIGHT - 43))" +repage "$3"
}

differing_pixels() {
    compare -metric AE "$1" "$2" null: 2>&1 || true
}

colours() {
    convert "$1" -format "%k" info:
}

# Whether Label1 shows the same pixels as the WAV file's: length_like_wav SHOT.
length_like_wav() {
    import -window root "$1"
    crop_label "$1" right "$work/midi-length.png"
    [[ $(differing_pixels "$work/midi-length.png" "$work/wav-length.png") == 0 ]]
}

# Whether Label2 has moved since SHOT_1 was taken: elapsed_moved SHOT_1 SHOT_2.
elapsed_moved() {
    import -window root "$2"
    crop_label "$1" left "$work/elapsed-1.png"
    crop_label "$2" left "$work/elapsed-2.png"
    [[ $(differing_pixels "$work/elapsed-1.png" "$work/elapsed-2.png") != 0 ]]
}

# Whether the length label of the WAV file is drawn: wav_length_drawn SHOT.
wav_length_drawn() {
    import -window root "$1"
    crop_label "$1" right "$work/wav-length.png"
    [[ $(colours "$work/wav-length.png") -gt 1 ]]
}

python3 - "$work/my song.mid" <<'PYTHON'
# 24 piano notes, one every half second: 12 s at the default 120 bpm.
import struct, sys
def quantity(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)
events = [(0, [0xC0, 0])]
for i in range(24):
    events += [(0 if i == 0 else 96, [0x90, 60 + i % 12, 100]), (384, [0x80, 60 + i % 12, 0])]
events.append((96, [0xFF, 0x2F, 0]))
body = b"".join(quantity(delta) + bytes(data) for delta, data in events)
with open(sys.argv[1], "wb") as song:
    song.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(body)) + body)
PYTHON
ffmpeg -loglevel error -f lavfi -i "sine=frequency=440:duration=12.4" "$work/tone.wav"

# --- a WAV of 12 s: the bar and Label1 to compare with ----------------------
"$tarnview" "$work/tone.wav" 2>"$work/stderr-wav" &
player=$!
window=$(wait_for_window '^tone.wav$') || fail "no window for the WAV file"
wait_for_bar "$window" || fail "the WAV file's window is $WIDTH wide, not 261"
wav_height=$HEIGHT
wait_until 10 wav_length_drawn "$output/midi-wav-reference.png" || fail "the WAV file's Label1 is blank"
kill "$player"
wait "$player" 2>/dev/null || true
player=

# --- the MIDI file on the command line -------------------------------------
started=$(date +%s%N)
"$tarnview" "$work/my song.mid" 2>"$work/stderr-midi" &
player=$!
window=$(wait_for_window '^my song.mid$') || fail "no window captioned with the MIDI file's name"
wait_for_bar "$window" || fail "the MIDI file's window is $WIDTH wide, not 261"
echo "start-up to the MIDI bar: $((($(date +%s%N) - started) / 1000000)) ms"
geometry_of "$window"
[[ "$HEIGHT" == "$wav_height" ]] || fail "the MIDI bar is $HEIGHT high, the WAV bar $wav_height"
wait_until 10 length_like_wav "$output/midi-playing-1.png" ||
    fail "Label1 does not show the 12 s length (see midi-playing-1.png)"
wait_until 10 elapsed_moved "$output/midi-playing-1.png" "$output/midi-playing-2.png" ||
    fail "the elapsed time did not move in 10 s"
kill "$player"
wait "$player" 2>/dev/null || true
player=

# --- File > Open with the Sounds filter ------------------------------------
mkdir "$work/music"
cp "$work/my song.mid" "$work/music/"
echo "not a sound" >"$work/music/a-notes.txt"
"$tarnview" 2>"$work/stderr-open" &
player=$!
main=$(wait_for_window '^Tarnview$') || fail "no window captioned Tarnview"
sleep 0.5
xdotool windowactivate --sync "$main" key alt+f
sleep 0.3
xdotool key o
dialog=$(wait_for_window '^Open$') || fail "File > Open showed no dialog"
sleep 0.5
# The file name box has the focus: going to the folder there, then "Files of
# type" at the bottom of the dialog, where Sounds follows Movies.
xdotool type --delay 10 "$work/music/"
xdotool key Return
sleep 0.5
geometry_of "$dialog"
xdotool mousemove "$((X + 300))" "$((Y + HEIGHT - 24))" click 1
sleep 0.5
xdotool key Down Return
sleep 0.7
import -window root "$output/midi-open-dialog.png"
# Rows of the file list: the first holds the song, the second (the notes,
# hidden by the filter) is empty.
row_x=$((X + 110))
row_y=$((Y + 63))
convert "$output/midi-open-dialog.png" -crop "200x16+$row_x+$row_y" +repage "$work/row-1.png"
convert "$output/midi-open-dialog.png" -crop "200x16+$row_x+$((row_y + 22))" +repage "$work/row-2.png"
[[ $(colours "$work/row-1.png") -gt 2 ]] || fail "the Sounds filter lists no file (see midi-open-dialog.png)"
[[ $(colours "$work/row-2.png") == 1 ]] || fail "the Sounds filter lists more than the .mid file"
xdotool mousemove "$((row_x + 60))" "$((row_y + 8))" click --repeat 2 --delay 80 1
window=$(wait_for_window '^my song.mid$') || fail "opening the listed file gave no window named after it"
wait_for_bar "$window" || fail "the opened MIDI file's window is $WIDTH wide, not 261"
geometry_of "$window"
import -window root "$output/midi-opened-1.png"
wait_until 10 elapsed_moved "$output/midi-opened-1.png" "$output/midi-opened-2.png" ||
    fail "the opened MIDI file does not play"
echo "MIDI checks passed"
