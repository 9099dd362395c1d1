#pragma once
#include "markup/MarkupColor.h"
#include "markup/MarkupImageList.h"
#include "markup/PictureCache.h"
#include "markup/PictureContainer.h"

#include <climits>

// The inputs of one DrawMarkup call besides canvas, text and rectangle.
struct MarkupOptions
{
    static constexpr int NoMouse = INT_MIN / 4;

    const MarkupImageList* Images = nullptr; // source of "idx:" images
    int MouseX = NoMouse;                    // point to hit-test, canvas coordinates
    int MouseY = NoMouse;
    int FocusLink = -1;       // anchor with the keyboard focus is number FocusLink + 1; -1 none
    int HoverLink = -1;       // number of the hovered anchor (from 1); -1 none
    bool HoverStyle = false;  // only the hovered anchor is underlined and takes the hover colours
    bool MeasureOnly = false; // layout only, nothing drawn
    bool HitTestOnly = false; // the second pass hit-tests instead of drawing
    bool Selected = false;    // on a selection background: markup colours and backgrounds suppressed
    bool BlinkVisible = true;
    bool WordWrap = false; // break between words; otherwise one line per line-end tag, cut with "..."
    MarkupColor URLColor = MarkupColor::FromRgb(0, 0, 255);
    MarkupColor HoverColor;     // fill of the hovered anchor, or none
    MarkupColor HoverFontColor; // text colour of the hovered anchor, or none
    MarkupColor ShadowColor = MarkupColor::FromRgb(128, 128, 128);
    int ShadowOffset = 1;
    PictureCache* Pictures = nullptr;                // pictures named by address
    const PictureContainer* NamedPictures = nullptr; // pictures named by name
    int LineSpacing = 0;

    bool operator==(const MarkupOptions&) const = default;
};
