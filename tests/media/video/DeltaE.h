#pragma once

#include <QColor>

namespace tarnview::media::test {

// CIEDE2000 colour difference between two sRGB colours (D65): about 1 is
// the least a viewer tells apart side by side, 2 a difference only a close
// look finds.
double deltaE2000(QColor first, QColor second);

struct Lab {
    double lightness;
    double a;
    double b;
};
// CIE L*a*b* (D65) of an sRGB colour given as 0..1 per channel, unrounded.
Lab labOfSrgb(double red, double green, double blue);
double deltaE2000(const Lab& first, const Lab& second);

} // namespace tarnview::media::test
