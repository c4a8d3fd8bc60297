#pragma once

// A rectangle by its edges, as the platform's geometry calls pass it; for a
// rectangle at (0, 0), Right and Bottom are its width and height.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};
