/*
 * Asks Qt for the primary screen at each call; without a screen the sizes are zero.
 */
#include "ui/TScreen.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

TScreen primaryScreen;

QRect geometryOf(QRect (QScreen::*part)() const)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? (screen->*part)() : QRect();
}

} // namespace

TScreen* Screen = &primaryScreen;

int TScreen::Width() const
{
    return geometryOf(&QScreen::geometry).width();
}

int TScreen::Height() const
{
    return geometryOf(&QScreen::geometry).height();
}

TRect TScreen::WorkArea() const
{
    const QRect area = geometryOf(&QScreen::availableGeometry);
    // Right and Bottom lie one past the last pixel, unlike QRect::right(): 1920 pixels from 0 give
    // 1920, not 1919.
    return {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
}
