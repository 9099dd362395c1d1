#pragma once
#include "markup/MarkupColor.h"

#include <string>

// The canvas font as the engine sees it.
struct MarkupFont
{
    std::string Face = "Tahoma";
    int Size = 8; // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    MarkupColor Color = MarkupColor::FromRgb(0, 0, 0);
    int Orientation = 0; // degrees, counter-clockwise

    bool operator==(const MarkupFont&) const = default;
};
