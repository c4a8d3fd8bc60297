#!/usr/bin/env python3
"""The sound a player has just written: the level (RMS) and the pitch (from
zero crossings) of the last SECONDS of a raw file of interleaved 32-bit float
samples, as SDL's disk audio driver writes it. Prints "RMS HZ".
Usage: sound-level.py FILE CHANNELS RATE SECONDS"""
import array
import math
import os
import sys

path, channels, rate, seconds = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
frame_bytes = 4 * channels
wanted = int(rate * seconds)
size = os.path.getsize(path) // frame_bytes * frame_bytes
start = max(0, size - wanted * frame_bytes)
with open(path, "rb") as f:
    f.seek(start)
    samples = array.array("f")
    samples.frombytes(f.read(size - start))
first = samples[::channels]  # the first channel
if not first:
    print("0 0")
    sys.exit(0)
rms = math.sqrt(sum(s * s for s in first) / len(first))
crossings = sum(1 for a, b in zip(first, first[1:]) if (a < 0) != (b < 0))
print(f"{rms:.5f} {crossings / 2 / (len(first) / rate):.0f}")
