"""Checks of the picture figures' own arithmetic, which every colour and scaling figure
rests on: CIEDE2000 against published values, CIELAB of known colours, and where a
picture sits between black bars."""

import sys
import unittest
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

from compare.picture import Picture, delta_e2000, lab, picture_area  # noqa: E402

# Pairs and differences from Sharma, Wu and Dalal's CIEDE2000 test data (2005): hue
# angles either side of 0 and 180 degrees, grey against near-grey, a large difference.
SHARMA = (
    ((50.0, 2.6772, -79.7751), (50.0, 0.0, -82.7485), 2.0425),
    ((50.0, 0.0, 0.0), (50.0, -1.0, 2.0), 2.3669),
    ((50.0, 2.49, -0.001), (50.0, -2.49, 0.0009), 7.1792),
    ((50.0, 2.49, -0.001), (50.0, -2.49, 0.0011), 7.2195),
    ((50.0, -0.001, 2.49), (50.0, 0.0009, -2.49), 4.8045),
    ((50.0, 2.5, 0.0), (73.0, 25.0, -18.0), 27.1492),
    ((50.0, 2.5, 0.0), (50.0, 3.1736, 0.5854), 1.0),
    ((60.2574, -34.0099, 36.2677), (60.4626, -34.1751, 39.4387), 1.2644),
    ((2.0776, 0.0795, -1.135), (0.9033, -0.0636, -0.5514), 0.9082),
)


class ColourDifference(unittest.TestCase):
    def test_published_pairs(self):
        for first, second, expected in SHARMA:
            with self.subTest(first=first, second=second):
                self.assertAlmostEqual(delta_e2000(first, second), expected, places=4)
                self.assertAlmostEqual(delta_e2000(second, first), expected, places=4)

    def test_lab_of_known_colours(self):
        for rgb, expected in (((255, 255, 255), (100.0, 0.0, 0.0)),
                              ((0, 0, 0), (0.0, 0.0, 0.0)),
                              ((255, 0, 0), (53.24, 80.09, 67.20))):
            with self.subTest(rgb=rgb):
                for got, wanted in zip(lab(rgb), expected):
                    self.assertAlmostEqual(got, wanted, delta=0.05)


class PictureArea(unittest.TestCase):
    def test_picture_between_bars(self):
        # A 6x3 picture at 2,1 inside a black 10x6 grab, whose first column is dark but
        # not black: it still counts as picture.
        width, height = 10, 6
        rgb = bytearray(width * height * 3)
        for y in range(1, 4):
            for x in range(2, 8):
                value = 30 if x == 2 else 200
                rgb[(y * width + x) * 3:(y * width + x) * 3 + 3] = bytes((value, 0, 0))
        self.assertEqual(picture_area(Picture(width, height, bytes(rgb))), (2, 1, 6, 3))


if __name__ == "__main__":
    unittest.main()
