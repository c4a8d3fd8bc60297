#!/bin/sh
# Remakes the engine fuzzer's seeds: one tiny clip per container the player
# meets, a few frames of a 32x24 picture and a little sound, a few KB each.
set -eu
out=$(dirname "$0")/corpus
mkdir -p "$out"
picture="testsrc2=size=32x24:rate=25:duration=0.2"
sound="sine=frequency=440:sample_rate=8000:duration=0.2"
make() {
    name=$1
    shift
    ffmpeg -hide_banner -loglevel error -y -f lavfi -i "$picture" -f lavfi -i "$sound" \
        -g 3 -bitexact -map_metadata -1 "$@" "$out/$name"
}
make h264-aac.mp4 -c:v libx264 -preset ultrafast -c:a aac -b:a 16k
make mpeg4-mp3.avi -c:v mpeg4 -c:a libmp3lame -b:a 8k
make mpeg2-mp2.ts -c:v mpeg2video -c:a mp2 -b:a 32k
make mpeg1-mp2.mpg -c:v mpeg1video -c:a mp2 -b:a 32k
make vp8-vorbis.webm -c:v libvpx -deadline realtime -c:a libvorbis
make theora-vorbis.ogv -c:v libtheora -c:a libvorbis
make mjpeg-pcm.mkv -c:v mjpeg -c:a pcm_s16le
make ffv1-flac.nut -c:v ffv1 -c:a flac
make sound.wav -map 1 -c:a pcm_u8
make sound.flac -map 1 -c:a flac
make sound.mp3 -map 1 -c:a libmp3lame -b:a 8k
