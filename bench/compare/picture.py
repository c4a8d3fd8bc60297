"""Pictures as packed 8-bit RGB rows: the rectangle a player's picture takes inside a grab,
references made by ffmpeg from the same decoded frame, PSNR and SSIM through ffmpeg's
filters, and CIEDE2000 colour differences (Python's standard library only)."""

import math
import os
import re
import subprocess
import tempfile
from dataclasses import dataclass

from .channel import BenchError

# Both players paint the bars around a picture in flat black; a bench picture keeps every
# row and column brighter than this somewhere.
BLACK_LIMIT = 24


@dataclass
class Picture:
    width: int
    height: int
    rgb: bytes

    def crop(self, left, top, width, height):
        rows = [self.rgb[(top + row) * self.width * 3 + left * 3:
                         (top + row) * self.width * 3 + (left + width) * 3]
                for row in range(height)]
        return Picture(width, height, b"".join(rows))

    def save(self, path):
        """Writes the picture as a binary PPM, which image viewers and ffmpeg read."""
        with open(path, "wb") as out:
            out.write(f"P6 {self.width} {self.height} 255\n".encode("ascii") + self.rgb)

    def pixel(self, x, y):
        offset = (y * self.width + x) * 3
        return tuple(self.rgb[offset:offset + 3])

    def row(self, y):
        return self.rgb[y * self.width * 3:(y + 1) * self.width * 3]


def picture_area(grab):
    """(left, top, width, height) of the picture inside a grab of a player's picture panel:
    the rows and columns that are not the black bars around it."""
    rows = [y for y in range(grab.height) if max(grab.row(y)) > BLACK_LIMIT]
    if not rows:
        raise BenchError("the grab shows no picture, only black")
    top, bottom = rows[0], rows[-1]
    columns = bytearray(grab.width)
    for y in range(top, bottom + 1, max((bottom - top) // 64, 1)):
        line = grab.row(y)
        for x in range(grab.width):
            if columns[x] == 0 and max(line[3 * x:3 * x + 3]) > BLACK_LIMIT:
                columns[x] = 1
    left = columns.index(1)
    right = grab.width - 1 - columns[::-1].index(1)
    return left, top, right - left + 1, bottom - top + 1


def reference(path, width, height, filters="", seek=0.0):
    """The frame of `path` at `seek` seconds as ffmpeg decodes it, taken through the lavfi
    `filters` (which end at the size asked for) into full-range 8-bit RGB."""
    chain = ",".join(part for part in (filters, "format=rgb24") if part)
    command = ["ffmpeg", "-nostdin", "-v", "error", "-ss", f"{seek:.3f}", "-i", path,
               "-frames:v", "1", "-vf", chain, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"]
    result = subprocess.run(command, capture_output=True)
    if result.returncode != 0:
        raise BenchError(f"ffmpeg could not make a reference of {path}: "
                         f"{result.stderr.decode(errors='replace').strip()}")
    if len(result.stdout) != width * height * 3:
        raise BenchError(f"ffmpeg's reference of {path} is {len(result.stdout)} bytes, not "
                         f"{width}x{height} RGB")
    return Picture(width, height, result.stdout)


def scaled_reference(path, width, height, scaler):
    """The first frame scaled by zimg (through ffmpeg's zscale) with `scaler`, converted with
    the stream's own matrix and range."""
    return reference(path, width, height,
                     f"zscale=w={width}:h={height}:filter={scaler}:dither=none")


def psnr_ssim(shown, wanted):
    """(PSNR in dB over the RGB planes, SSIM over luma) of `shown` against `wanted`."""
    if (shown.width, shown.height) != (wanted.width, wanted.height):
        raise BenchError("pictures of different sizes cannot be compared")
    with tempfile.TemporaryDirectory(prefix="picture-") as folder:
        names = []
        for index, picture in enumerate((shown, wanted)):
            names.append(os.path.join(folder, f"{index}.rgb"))
            with open(names[-1], "wb") as out:
                out.write(picture.rgb)
        raw = ["-f", "rawvideo", "-pix_fmt", "rgb24", "-s", f"{shown.width}x{shown.height}"]
        command = ["ffmpeg", "-nostdin", "-hide_banner", "-nostats", *raw, "-i", names[0],
                   *raw, "-i", names[1], "-lavfi",
                   "[0]split[a0][a1];[1]split[b0][b1];[a0][b0]psnr;"
                   "[a1]format=gray[ay];[b1]format=gray[by];[ay][by]ssim", "-f", "null", "-"]
        text = subprocess.run(command, capture_output=True, text=True).stderr
    psnr = re.search(r"PSNR .*average:(\S+)", text)
    ssim = re.search(r"SSIM .*All:(\S+)", text)
    if not psnr or not ssim:
        raise BenchError(f"ffmpeg gave no PSNR or SSIM: {text.strip()[-400:]}")
    value = psnr.group(1)
    return (math.inf if value == "inf" else float(value)), float(ssim.group(1))


def mean_rgb(picture, left, top, width, height):
    total = [0, 0, 0]
    for y in range(top, top + height):
        line = picture.row(y)[3 * left:3 * (left + width)]
        for channel in range(3):
            total[channel] += sum(line[channel::3])
    count = width * height
    return tuple(value / count for value in total)


def mean_delta_e(shown, wanted, left, top, width, height, step=2):
    """Mean CIEDE2000 between two pictures over a rectangle, every `step`-th pixel."""
    total, count = 0.0, 0
    cache = {}
    for y in range(top, top + height, step):
        for x in range(left, left + width, step):
            pair = shown.pixel(x, y), wanted.pixel(x, y)
            if pair not in cache:
                cache[pair] = delta_e2000(lab(pair[0]), lab(pair[1]))
            total += cache[pair]
            count += 1
    return total / count


def _linear(code):
    """The sRGB transfer (IEC 61966-2-1), from an 8-bit code to linear light."""
    value = code / 255.0
    return value / 12.92 if value <= 0.04045 else ((value + 0.055) / 1.055) ** 2.4


def lab(rgb):
    """CIELAB (D65) of an 8-bit RGB colour on a display with BT.709 primaries."""
    r, g, b = (_linear(code) for code in rgb)
    x = 0.4124 * r + 0.3576 * g + 0.1805 * b
    y = 0.2126 * r + 0.7152 * g + 0.0722 * b
    z = 0.0193 * r + 0.1192 * g + 0.9505 * b

    def f(t):
        return t ** (1 / 3) if t > (6 / 29) ** 3 else t / (3 * (6 / 29) ** 2) + 4 / 29
    fx, fy, fz = f(x / 0.95047), f(y / 1.0), f(z / 1.08883)
    return 116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)


def delta_e2000(first, second):
    """CIEDE2000 colour difference of two CIELAB colours (Sharma, Wu and Dalal, 2005)."""
    l1, a1, b1 = first
    l2, a2, b2 = second
    c_mean = (math.hypot(a1, b1) + math.hypot(a2, b2)) / 2
    g = 0.5 * (1 - math.sqrt(c_mean ** 7 / (c_mean ** 7 + 25 ** 7)))
    a1p, a2p = (1 + g) * a1, (1 + g) * a2
    c1p, c2p = math.hypot(a1p, b1), math.hypot(a2p, b2)
    h1p = math.degrees(math.atan2(b1, a1p)) % 360 if c1p else 0.0
    h2p = math.degrees(math.atan2(b2, a2p)) % 360 if c2p else 0.0
    dl, dc = l2 - l1, c2p - c1p
    if c1p * c2p == 0:
        dh = 0.0
    elif abs(h2p - h1p) <= 180:
        dh = h2p - h1p
    else:
        dh = h2p - h1p - 360 if h2p > h1p else h2p - h1p + 360
    dH = 2 * math.sqrt(c1p * c2p) * math.sin(math.radians(dh / 2))
    l_mean, cp_mean = (l1 + l2) / 2, (c1p + c2p) / 2
    if c1p * c2p == 0:
        h_mean = h1p + h2p
    elif abs(h1p - h2p) <= 180:
        h_mean = (h1p + h2p) / 2
    else:
        h_mean = (h1p + h2p + 360) / 2 if h1p + h2p < 360 else (h1p + h2p - 360) / 2
    t = (1 - 0.17 * math.cos(math.radians(h_mean - 30)) + 0.24 * math.cos(math.radians(2 * h_mean))
         + 0.32 * math.cos(math.radians(3 * h_mean + 6))
         - 0.20 * math.cos(math.radians(4 * h_mean - 63)))
    d_theta = 30 * math.exp(-(((h_mean - 275) / 25) ** 2))
    r_c = 2 * math.sqrt(cp_mean ** 7 / (cp_mean ** 7 + 25 ** 7))
    s_l = 1 + 0.015 * (l_mean - 50) ** 2 / math.sqrt(20 + (l_mean - 50) ** 2)
    s_c = 1 + 0.045 * cp_mean
    s_h = 1 + 0.015 * cp_mean * t
    r_t = -math.sin(math.radians(2 * d_theta)) * r_c
    return math.sqrt((dl / s_l) ** 2 + (dc / s_c) ** 2 + (dH / s_h) ** 2
                     + r_t * (dc / s_c) * (dH / s_h))
