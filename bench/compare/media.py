"""The test files, generated with ffmpeg once and reused while their recipe is unchanged."""

import json
import os
import subprocess
from dataclasses import dataclass

from .channel import BenchError
from .frames import FrameTimes


@dataclass(frozen=True)
class Recipe:
    name: str
    ffmpeg_args: tuple  # everything between `ffmpeg` and the output file


def _lavfi_sources(size, seconds, tone_hz, rate_hz):
    video = f"testsrc2=size={size}:rate=25:duration={seconds}"
    audio = f"sine=frequency={tone_hz}:sample_rate={rate_hz}:duration={seconds}"
    return ("-f", "lavfi", "-i", video, "-f", "lavfi", "-i", audio, "-map", "0:v", "-map", "1:a")


# 30 s of moving 1080p H.264 with a keyframe every 250 frames (10 s), so that a
# seek in the middle of a GOP costs a decoder working from the keyframe.
HD = Recipe("hd-1080p25-h264-aac.mp4", _lavfi_sources("1920x1080", 30, 440, 48000) + (
    "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "250", "-keyint_min", "250",
    "-sc_threshold", "0", "-c:a", "aac", "-b:a", "128k"))

# 10 s of 320x240 MPEG-4 in AVI with MP3. The MP3 encoder's priming samples
# would otherwise shift the video by a frame and leave a gap after the first one.
SMALL_AVI = Recipe("sd-240p25-mpeg4-mp3.avi", _lavfi_sources("320x240", 10, 660, 44100) + (
    "-c:v", "mpeg4", "-q:v", "4", "-c:a", "libmp3lame", "-b:a", "128k",
    "-avoid_negative_ts", "disabled"))


# 20 s of 1080p in the shapes a user's files have: an MPEG-2 program stream (.mpg) and
# an H.264 transport stream (.ts), each with a keyframe every 250 frames (10 s). Their
# demuxers seek to any packet, not to a keyframe, and the streams start after 0.
MPG = Recipe("hd-1080p25-mpeg2-mp2.mpg", _lavfi_sources("1920x1080", 20, 440, 48000) + (
    "-c:v", "mpeg2video", "-b:v", "8M", "-g", "250", "-bf", "2", "-sc_threshold", "1000000000",
    "-c:a", "mp2", "-f", "mpeg"))
TS = Recipe("hd-1080p25-h264-aac.ts", _lavfi_sources("1920x1080", 20, 440, 48000) + (
    "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-g", "250",
    "-keyint_min", "250", "-sc_threshold", "0", "-c:a", "aac", "-f", "mpegts"))

# 8 s of 3840x2160 H.264 with a keyframe every 100 frames (at 0, 4 and 8 s), for steps
# back through a long group of 4K pictures.
UHD = Recipe("uhd-2160p25-h264.mp4", (
    "-f", "lavfi", "-i", "testsrc2=size=3840x2160:rate=25:duration=8",
    "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "100",
    "-keyint_min", "100", "-sc_threshold", "0"))

# 20 s of 3840x2160 H.264 with a keyframe every 250 frames (at 0, 10 and 20 s), the
# shape of downloaded films: a seek late in a GOP decodes seconds of 4K pictures.
# `veryfast` keeps CABAC and B-frames, which the decoders pay for as in such films.
UHD_LONG_GOP = Recipe("uhd-2160p25-h264-g250.mp4", (
    "-f", "lavfi", "-i", "testsrc2=size=3840x2160:rate=25:duration=20",
    "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-g", "250",
    "-keyint_min", "250", "-sc_threshold", "0"))


@dataclass
class Media:
    path: str
    frames: FrameTimes
    duration: float


def prepare(recipe, folder, log):
    """The file of `recipe` in `folder` with its frame times, made when missing or stale."""
    path = os.path.join(folder, recipe.name)
    sidecar = path + ".json"
    known = _read_json(sidecar)
    if (known and known.get("ffmpeg_args") == list(recipe.ffmpeg_args)
            and os.path.isfile(path) and os.path.getsize(path) == known.get("size")):
        return Media(path, FrameTimes(known["frames"]), known["duration"])

    log(f"generating {path} with ffmpeg")
    os.makedirs(folder, exist_ok=True)
    partial = path + ".part" + os.path.splitext(path)[1]
    _run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
          *recipe.ffmpeg_args, partial])
    # Both players count time from the file's start time.
    start, duration = _probe_format(partial)
    frames = [round(time - start, 6) for time in _probe_frame_times(partial)]
    os.replace(partial, path)
    with open(sidecar, "w", encoding="utf-8") as out:
        json.dump({"ffmpeg_args": list(recipe.ffmpeg_args), "size": os.path.getsize(path),
                   "duration": duration, "frames": frames}, out)
    return Media(path, FrameTimes(frames), duration)


def warm_page_cache(path):
    """Reads a file once so that no player pays for the first read from disk."""
    with open(path, "rb") as source:
        while source.read(1 << 20):
            pass


def _probe_format(path):
    text = _run(["ffprobe", "-v", "error", "-show_entries", "format=start_time,duration",
                 "-of", "json", path])
    fmt = json.loads(text)["format"]
    return float(fmt["start_time"]), float(fmt["duration"])


def _probe_frame_times(path):
    """Every video packet's time in presentation order: with one frame per packet,
    these are the frame times, found without decoding. Where some packets carry no
    time (program streams), the decoded frames' times instead."""
    text = _run(["ffprobe", "-v", "error", "-select_streams", "v:0",
                 "-show_entries", "packet=pts_time", "-of", "csv=p=0", path])
    fields = [line.split(",")[0].strip() for line in text.splitlines()]
    if "N/A" in fields:
        text = _run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                     "frame=best_effort_timestamp_time", "-of", "csv=p=0", path])
        fields = [line.split(",")[0].strip() for line in text.splitlines()]
    times = sorted({float(field) for field in fields if field not in ("", "N/A")})
    if not times:
        raise BenchError(f"ffprobe found no video packet times in {path}")
    return times


def _run(command):
    result = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True)
    if result.returncode != 0:
        raise BenchError(f"{command[0]} failed ({result.returncode}): {result.stderr.strip()}")
    return result.stdout


def _read_json(path):
    try:
        with open(path, encoding="utf-8") as source:
            return json.load(source)
    except (OSError, ValueError):
        return None
