#pragma once

// A rectangle in canvas pixels; right and bottom lie just outside it.
struct MarkupRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const MarkupRect&) const = default;
};
