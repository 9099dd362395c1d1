#pragma once

// Width and height of a measured text run, in pixels.
struct MarkupSize
{
    int Width = 0;
    int Height = 0;
    bool operator==(const MarkupSize&) const = default;
};
