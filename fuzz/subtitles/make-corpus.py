#!/usr/bin/env python3
"""Writes the subtitle fuzz target's seeds into corpus/.

The target reads its input with libFuzzer's FuzzedDataProvider: strings from
the front, numbers from the back (most significant byte first). Each seed is
laid out that way: a subtitle file's text with its mode and drawings after
it, or an embedded track's header and packets."""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


class Seed:
    def __init__(self):
        self.front = b""
        self.back = []  # bytes in the order they are taken from the end

    def number(self, value, size):
        self.back += list(value.to_bytes(size, "big", signed=False))

    def int64(self, value):
        self.number(value & (2**64 - 1), 8)

    def side(self, value):  # 1..2048: two bytes
        self.number(value - 1, 2)

    def string(self, text):  # ConsumeRandomLengthString
        self.front += text.replace(b"\\", b"\\\\") + b"\\x"

    def rest(self, text):
        self.front += text

    def bytes(self):
        return self.front + bytes(reversed(self.back))


def drawings(seed, times_ms):
    for ms in times_ms:
        seed.int64(ms * 1000)
        seed.side(640)
        seed.side(360)


SRT = ("1\n00:00:00,500 --> 00:00:01,200\n<i>Café</i> crème\n\n"
       "2\n00:00:02,000 --> 00:00:02,500\n{\\an8}À bientôt\n").encode()
ASS_HEADER = (
    "[Script Info]\nScriptType: v4.00+\nPlayResX: 320\nPlayResY: 240\n\n"
    "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, "
    "OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, "
    "Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
    "Style: Default,DejaVu Sans,24,&H00FFFFFF,&H00FFFFFF,&H00000000,&H00000000,0,0,0,0,"
    "100,100,0,0,1,2,0,2,10,10,10,1\n\n"
    "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n")
ASS = (ASS_HEADER +
       "Dialogue: 0,0:00:00.50,0:00:01.20,Default,,0,0,0,,{\\pos(160,120)\\fad(100,100)}Café\n"
       "Dialogue: 0,0:00:02.00,0:00:02.50,Default,,0,0,0,,{\\p1}m 0 0 l 100 0 100 100 0 100\n"
       ).encode()
VTT = ("WEBVTT\n\n00:00:00.500 --> 00:00:01.200 line:0\nCafé <b>crème</b>\n\n"
       "00:00:02.000 --> 00:00:02.500\nÀ bientôt\n").encode()
TIMES = [600, 1100, 2200, 3000]


def text_seed(format_index, text):
    seed = Seed()
    seed.number(1, 1)  # a file's text
    seed.number(format_index, 1)
    drawings(seed, TIMES)
    seed.side(320)
    seed.side(240)
    seed.rest(text)
    return seed.bytes()


CODECS = ["subrip", "ass", "webvtt", "mov_text", "dvd", "pgs", "dvb", "text"]


def track_seed(codec, header, packets):
    seed = Seed()
    seed.number(0, 1)  # an embedded track
    seed.number(1000 - 1, 3)  # time base 1/1000
    seed.number(CODECS.index(codec), 1)
    seed.number(320, 2)
    seed.number(240, 2)
    seed.string(header)
    drawings(seed, TIMES)
    seed.side(320)
    seed.side(240)
    for start_ms, duration_ms, data in packets:
        seed.int64(start_ms * 1000)
        seed.int64(duration_ms * 1000)
        seed.string(data)
    return seed.bytes()


def main():
    corpus = os.path.join(HERE, "corpus")
    os.makedirs(corpus, exist_ok=True)
    seeds = {
        "file.srt": text_seed(0, SRT),
        "file.ass": text_seed(1, ASS),
        "file.vtt": text_seed(2, VTT),
        "file-utf16.srt": text_seed(0, b"\xff\xfe" + SRT.decode().encode("utf-16-le")),
        "track-subrip": track_seed("subrip", b"", [
            (500, 700, "<i>Café</i> crème".encode()), (2000, 500, b"{\\an8}Bye")]),
        "track-ass": track_seed("ass", ASS_HEADER.encode(), [
            (500, 700, b"0,0,Default,,0,0,0,,{\\b1}Caf\\Ne"),
            (2000, 500, b"1,0,Default,,0,0,0,,{\\move(0,0,100,100)}Bye")]),
        "track-webvtt": track_seed("webvtt", b"", [(500, 700, b"Caf<i>e</i>")]),
        "track-mov_text": track_seed("mov_text", b"", [
            (500, 700, struct.pack(">H", 4) + b"Cafe"), (1200, 800, b"\x00\x00")]),
        "track-text": track_seed("text", b"", [(500, 700, b"plain text")]),
    }
    for name, data in seeds.items():
        with open(os.path.join(corpus, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
