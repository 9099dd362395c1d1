#pragma once
#include "markup/Canvas.h"

// Fills rect with steps bands going from one colour to another, left to right (horizontal) or
// top to bottom; band i takes from + i * (to - from) / steps per channel, rounded. With
// roundedBands the band length is size / steps rounded, otherwise truncated, plus one pixel
// either way. A border colour other than none outlines the rectangle.
void DrawMarkupGradient(Canvas& canvas, const MarkupRect& rect, const MarkupColor& from, const MarkupColor& to,
                        bool horizontal, int steps, const MarkupColor& border = {}, bool roundedBands = false);
