/*
 * Fills a rectangle with a stepped gradient between two colours and can outline it. Both colours
 * are resolved to RGB through the canvas, then each band's colour is interpolated per channel.
 * Each band starts at its rounded exact position and runs one pixel longer than its share, clipped
 * at the far edge.
 */
#include "markup/MarkupGradient.h"

#include <cmath>

void DrawMarkupGradient(Canvas& canvas, const MarkupRect& rect, const MarkupColor& from, const MarkupColor& to,
                        bool horizontal, int steps, const MarkupColor& border, bool roundedBands)
{
    // Nothing is drawn, not even the border, when there are no steps or the rectangle is empty.
    if (steps < 1 || rect.Width() <= 0 || rect.Height() <= 0)
        return;
    // Colours are resolved first so that system colours have channels to interpolate.
    const MarkupColor a = canvas.Resolve(from);
    const MarkupColor b = canvas.Resolve(to);
    const int size = horizontal ? rect.Width() : rect.Height();
    const double exact = static_cast<double>(size) / steps;
    // Width 100 with 3 steps: exact 33.33, band 33+1 = 34; starts 0, 33, 67 give 0–34, 33–67 and
    // 67–100, overlapping by a pixel so no gap is left.
    const int bandLength = (roundedBands ? static_cast<int>(std::lround(exact)) : size / steps) + 1;
    auto channel = [steps](int first, int second, int i) {
        // Band i never reaches the end colour: 0 to 255 in 3 steps gives 0, 85, 170.
        return first + static_cast<int>(std::lround(static_cast<double>(i) * (second - first) / steps));
    };
    const int end = horizontal ? rect.Right : rect.Bottom;
    for (int i = 0; i < steps; ++i) {
        const MarkupColor c =
            MarkupColor::FromRgb(channel(a.Red, b.Red, i), channel(a.Green, b.Green, i), channel(a.Blue, b.Blue, i));
        const int start = (horizontal ? rect.Left : rect.Top) + static_cast<int>(std::lround(i * exact));
        const int stop = std::min(start + bandLength, end);
        if (stop <= start)
            continue;
        if (horizontal)
            canvas.FillRect({start, rect.Top, stop, rect.Bottom}, c);
        else
            canvas.FillRect({rect.Left, start, rect.Right, stop}, c);
    }
    if (!border.IsNone()) {
        canvas.SetPenColor(border);
        // The lines run along Right-1 and Bottom-1, so the border stays inside the filled area.
        canvas.DrawLine(rect.Left, rect.Top, rect.Right - 1, rect.Top);
        canvas.DrawLine(rect.Right - 1, rect.Top, rect.Right - 1, rect.Bottom - 1);
        canvas.DrawLine(rect.Right - 1, rect.Bottom - 1, rect.Left, rect.Bottom - 1);
        canvas.DrawLine(rect.Left, rect.Bottom - 1, rect.Left, rect.Top);
    }
}
